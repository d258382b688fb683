#!/usr/bin/env bash
# scripts/setup.sh on a PATH of stand-ins:
# - a user who is neither root nor has sudo gets the apt-get line to run as
#   root, and nothing is called on a missing sudo;
# - `setup.sh build` asks for no package that only the tests need;
# - as root, apt's output goes to a log file that is named when a step fails.
# usage: setup_test.sh SOURCE_DIR
set -euo pipefail
src=$1
bin=$(mktemp -d "${TMPDIR:-/tmp}/kavo_setup.XXXXXX")
trap 'rm -rf "$bin"' EXIT
fail() { echo "FAIL: $*" >&2; cat "$bin/err" >&2; exit 1; }
tool() { printf '#!%s\n%s\n' "$(command -v bash)" "$2" >"$bin/$1"; chmod +x "$bin/$1"; }
run_setup() {
  set +e
  PATH=$bin TMPDIR=$bin "$(command -v bash)" "$src/scripts/setup.sh" "$@" >"$bin/out" 2>"$bin/err"
  status=$?
  set -e
}
# A PATH with dpkg and the basic tools, a non-root id and no sudo.
for t in dpkg dpkg-query cat dirname mktemp rm env; do ln -s "$(command -v $t)" "$bin/$t"; done
tool id 'echo 1000'

run_setup kavo-no-such-package
[ "$status" -ne 0 ] || fail "exit status 0 although a package is missing"
grep -qx '  apt-get update && apt-get install -y kavo-no-such-package' "$bin/err" ||
  fail "no apt-get line for the missing package"
! grep -q 'command not found' "$bin/err" || fail "a command was not found"
[ ! -s "$bin/out" ] || fail "standard output not empty"
echo "setup.sh without root or sudo prints: $(tail -1 "$bin/err")"

# Nothing installed: the build set is the compiler and the program's libraries only.
rm "$bin/dpkg" && tool dpkg 'exit 1'
only_tests="libgtest-dev libbenchmark-dev python3-dev pybind11-dev python3-numpy python3-scipy
  python3-pytest python3-matplotlib python3-jsonschema snakemake dpkg-dev man-db clang-format"
run_setup build
line=$(grep '^  apt-get update && apt-get install -y ' "$bin/err") || fail "no apt-get line"
for p in g++ cmake liblapack-dev libcairo2-dev; do
  [[ " $line " == *" $p "* ]] || fail "setup.sh build does not install $p"
done
for p in $only_tests; do
  [[ " $line " != *" $p "* ]] || fail "setup.sh build installs $p, which only the tests need"
done
run_setup test
line=$(grep '^  apt-get update && apt-get install -y ' "$bin/err") || fail "no apt-get line"
for p in g++ $only_tests; do
  [[ " $line " == *" $p "* ]] || fail "setup.sh test does not install $p"
done

# Root, and an apt-get that talks a lot and then fails.
tool id 'echo 0'
tool apt-get 'for i in $(seq 1 50); do echo "Get:$i noise"; done; [ "$1" = update ]'
ln -s "$(command -v seq)" "$bin/seq"
run_setup build
[ "$status" -eq 1 ] || fail "exit status $status when apt-get install fails"
! grep -q noise "$bin/out" "$bin/err" || fail "apt's output reached the terminal"
[ "$(wc -l <"$bin/out")" -eq 2 ] || fail "not one line per step: $(cat "$bin/out")"
log=$(sed -n 's/.*full output is in //p' "$bin/err")
[ -n "$log" ] && [ "$(grep -c noise "$log")" -eq 100 ] || fail "the log does not hold apt's output"
