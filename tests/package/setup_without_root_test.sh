#!/usr/bin/env bash
# scripts/setup.sh run by a user who is neither root nor has sudo prints the
# apt-get line to run as root and stops; it never calls a missing sudo.
# usage: setup_without_root_test.sh SOURCE_DIR
set -euo pipefail
src=$1
bin=$(mktemp -d "${TMPDIR:-/tmp}/kavo_setup.XXXXXX")
trap 'rm -rf "$bin"' EXIT
# A PATH with dpkg and the basic tools, a non-root id and no sudo.
for tool in dpkg dpkg-query cat dirname; do ln -s "$(command -v $tool)" "$bin/$tool"; done
printf '#!%s\necho 1000\n' "$(command -v bash)" >"$bin/id"
chmod +x "$bin/id"
set +e
PATH=$bin "$(command -v bash)" "$src/scripts/setup.sh" kavo-no-such-package >"$bin/out" 2>"$bin/err"
status=$?
set -e
fail() { echo "FAIL: $*" >&2; cat "$bin/err" >&2; exit 1; }
[ "$status" -ne 0 ] || fail "exit status 0 although a package is missing"
grep -qx '  apt-get update && apt-get install -y kavo-no-such-package' "$bin/err" ||
  fail "no apt-get line for the missing package"
! grep -q 'command not found' "$bin/err" || fail "a command was not found"
[ ! -s "$bin/out" ] || fail "standard output not empty"
echo "setup.sh without root or sudo prints: $(tail -1 "$bin/err")"
