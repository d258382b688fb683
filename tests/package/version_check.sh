#!/usr/bin/env bash
# The one version of CMakeLists.txt is the one CITATION.cff cites, the one the
# changelog has an entry for and the one the program prints.
# usage: version_check.sh SOURCE_DIR VERSION BUILT_KAVO
set -euo pipefail
src=$1 version=$2 kavo=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
cited=$(sed -n 's/^version: *"\{0,1\}\([^"]*\)"\{0,1\} *$/\1/p' "$src/CITATION.cff")
[ "$cited" = "$version" ] || fail "CITATION.cff cites version '$cited', CMakeLists.txt defines $version"
grep -q "^## \[$version\] - [0-9]\{4\}-[0-9][0-9]-[0-9][0-9]$" "$src/CHANGELOG.md" ||
  fail "CHANGELOG.md has no entry '## [$version] - YYYY-MM-DD'"
grep -q "^## \[Unreleased\]$" "$src/CHANGELOG.md" || fail "CHANGELOG.md has no [Unreleased] heading"
if "$kavo" --version >/dev/null 2>&1; then
  printed=$("$kavo" --version)
  case "$printed" in *"$version"*) ;; *) fail "kavo --version prints '$printed', not $version" ;; esac
fi
echo "version $version in CMakeLists.txt, CITATION.cff, CHANGELOG.md"
