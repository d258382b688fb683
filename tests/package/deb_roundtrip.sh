#!/usr/bin/env bash
# Builds the Debian package and the tarball, unpacks the .deb into a scratch
# root (dpkg -x, no installation) and runs the bundled example with the
# installed program: its output must equal the build tree's, byte for byte.
# usage: deb_roundtrip.sh BUILD_DIR SOURCE_DIR BUILT_KAVO VERSION [IMPORT_PYTHON]
# IMPORT_PYTHON 1: the installed Python module is imported too (not for
# sanitizer builds, whose module needs the sanitizer runtime preloaded).
set -euo pipefail
build=$1 src=$2 built=$3 version=$4 import_python=${5:-0}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kavo_package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G "DEB;TGZ" -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$scratch"/pkg/kavo_*.deb)
tgz=$(ls "$scratch"/pkg/kavo-*.tar.gz)

# Control fields: the one version, and only runtime libraries as dependencies.
[ "$(dpkg-deb -f "$deb" Package)" = kavo ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "package version $(dpkg-deb -f "$deb" Version), project $version"
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *liblapack3*) ;; *) fail "Depends lacks liblapack3: $depends" ;; esac
case "$depends" in *libcairo2*) ;; *) fail "Depends lacks libcairo2: $depends" ;; esac
case "$depends" in *-dev*) fail "Depends names a development package: $depends" ;; esac

root=$scratch/root
dpkg -x "$deb" "$root"
kavo=$root/usr/bin/kavo
man_page=$root/usr/share/man/man1/kavo.1.gz
doc=$root/usr/share/doc/kavo
for f in "$kavo" "$man_page" "$doc/README.md" "$doc/LICENSE" "$doc/THIRD_PARTY.md" \
         "$doc/CHANGELOG.md" "$doc/CITATION.cff" "$doc/copyright" "$doc/examples/bicelle.params" \
         "$doc/docs/kavo-report.schema.json" "$doc/docs/electrostatics.md" \
         "$doc/docs/validation.md" "$doc/examples/python/ubiquitin_ensemble.py"; do
  [ -e "$f" ] || fail "not in the package: ${f#"$root"}"
done
# As Debian keeps them: the manual page gzipped only, the copyright file in its
# machine-readable format with the licence of LICENSE.
[ ! -e "${man_page%.gz}" ] || fail "the manual page is installed uncompressed too"
gzip -t "$man_page" || fail "the manual page is no gzip file"
head -1 "$doc/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in Debian's machine-readable format"
sed -n 's/^ \.$//;s/^ //p' "$doc/copyright" | grep -qF "$(sed -n 3p "$src/LICENSE")" ||
  fail "copyright lacks the licence text"
# Every document the README links to is there.
for link in $(grep -o '](docs/[^)#]*' "$src/README.md" | sed 's/^](//' | sort -u); do
  [ -e "$doc/$link" ] || fail "README links to $link, which is not in the package"
done

# The tarball holds the same files under its own top folder.
(cd "$root/usr" && find . -type f | sed 's|^\./||' | sort) >"$scratch/deb.files"
tar -tzf "$tgz" | grep -v '/$' | sed 's|^[^/]*/||' | sort >"$scratch/tgz.files"
diff "$scratch/deb.files" "$scratch/tgz.files" >&2 || fail "tarball and .deb hold different files"

# The man page renders without warnings and shows its sections.
gzip -dc "$man_page" | groff -man -Tutf8 -ww -z 2>"$scratch/groff.err"
[ ! -s "$scratch/groff.err" ] || { cat "$scratch/groff.err" >&2; fail "man page warnings"; }
MANPAGER=cat MANWIDTH=80 man -l "$man_page" >"$scratch/man.txt" 2>/dev/null || fail "man -l"
for section in NAME SYNOPSIS OPTIONS "PARAMETER FILE" "EXIT STATUS"; do
  grep -q "^$section" "$scratch/man.txt" || fail "rendered man page lacks $section"
done
grep -qF "kavo $version" "$scratch/man.txt" || fail "man page does not show version $version"

if "$built" --version >/dev/null 2>&1; then
  "$kavo" --version >"$scratch/version.txt"
  grep -qF "$version" "$scratch/version.txt" || fail "kavo --version: $(cat "$scratch/version.txt")"
fi

# The Python module, where the package carries one, reports the same version.
package=$(find "$root/usr/lib" -path '*/kavo/__init__.py' 2>/dev/null | head -1)
if [ -n "$package" ]; then
  ls "$(dirname "$package")"/_kavo*.so >/dev/null 2>&1 || fail "the package lacks its module"
  [ -x "$root/usr/bin/kavo-trajectory" ] || fail "the package lacks kavo-trajectory"
fi
if [ -n "$package" ] && [ "$import_python" = 1 ]; then
  printed=$(cd "$scratch" && PYTHONPATH=$(dirname "$(dirname "$package")") /usr/bin/python3 -c \
    'import kavo, sys; sys.stdout.write(kavo.__file__ + " " + kavo.__version__)')
  case "$printed" in "$root"*" $version") ;; *) fail "installed Python module: $printed" ;; esac
fi

# The JSON report, once the program writes one, names the same version.
if (cd "$src/examples" && "$built" --json=- -Abicelle.params 2MJB.model1.kavo-pdb \
      >"$scratch/run.json" 2>/dev/null); then
  json_version=$(/usr/bin/python3 -c \
    'import json, sys; print(json.load(open(sys.argv[1]))["kavo_version"])' "$scratch/run.json")
  [ "$json_version" = "$version" ] || fail "JSON kavo_version $json_version, project $version"
fi

# The bundled example, once from the build tree and once installed.
run() {  # run KAVO EXAMPLES_DIR TAG
  (cd "$2" && set +e
   "$1" -Abicelle.params -D2MJB.tensor501.Nflip.kavo-dc 2MJB.model1.kavo-pdb \
     </dev/null >"$scratch/$3.out" 2>"$scratch/$3.err"
   echo $? >"$scratch/$3.status")
}
run "$built" "$src/examples" built
run "$kavo" "$doc/examples" installed
[ "$(cat "$scratch/built.status")" = 0 ] || fail "build-tree example ended with $(cat "$scratch/built.status")"
grep -q "^SVD$" "$scratch/built.out" || fail "build-tree example printed no SVD section"
for s in out err status; do
  cmp "$scratch/built.$s" "$scratch/installed.$s" || fail "installed example differs on $s"
done
echo "package $(basename "$deb") and $(basename "$tgz"): installed example identical"
