#!/usr/bin/env bash
# The program opens Cairo only for a plot and LAPACK only for a fit: neither
# is among its needed libraries, a run without them loads neither, and a run
# that plots and fits loads both.
# usage: startup_libraries.sh KAVO
set -euo pipefail
kavo=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kavo_startup.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

needed=$(readelf -d "$kavo" | grep NEEDED || true)
if grep -Eq 'cairo|lapack|blas' <<<"$needed"; then fail "needed at start: $needed"; fi

# The libraries the dynamic loader opened for a command that must succeed (a
# run that ended early would load nothing and pass the checks below).
loaded() {
  local trace
  trace=$(LD_DEBUG=libs "$@" 2>&1 >/dev/null </dev/null) || fail "exit status $? of: $*"
  grep -Eo 'calling init: [^ ]+' <<<"$trace" | sort -u || true
}
version=$(loaded "$kavo" --version)
if grep -Eq 'cairo|lapack' <<<"$version"; then fail "--version loads: $version"; fi
plain=$(loaded "$kavo" --threads=1 examples/2MJB.model1.kavo-pdb)
grep -q 'calling init: .*libc\.so' <<<"$plain" || fail "no libraries seen: $plain"
if grep -Eq 'cairo|lapack' <<<"$plain"; then fail "a run without plot and fit loads: $plain"; fi
both=$(loaded "$kavo" --threads=1 -Dexamples/2MJB.tensor501.Nflip.kavo-dc \
  --plot="$scratch/p.svg" examples/2MJB.model1.kavo-pdb)
grep -q cairo <<<"$both" || fail "a plot run did not load Cairo: $both"
grep -q lapack <<<"$both" || fail "a fit run did not load LAPACK: $both"
[ -s "$scratch/p.svg" ] || fail "no plot written"
echo "startup libraries: ok"
