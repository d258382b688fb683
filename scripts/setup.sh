#!/usr/bin/env bash
# Installs the Debian packages KAVO needs, those that are missing (idempotent).
#   setup.sh build [PACKAGE...]   what building the kavo program needs
#   setup.sh test [PACKAGE...]    that, and what the tests, benchmarks, Python
#                                 module, workflow and plots need
#   setup.sh [PACKAGE...]         the same as test
# One line per step; apt's own output goes to a log file, named when it fails.
set -euo pipefail
build=(g++ cmake make pkg-config liblapack-dev gemmi-dev tao-pegtl-dev zlib1g-dev
  nlohmann-json3-dev libcairo2-dev)
tests=(libgtest-dev libbenchmark-dev python3-dev pybind11-dev python3-numpy python3-scipy
  python3-pytest python3-matplotlib python3-jsonschema snakemake dpkg-dev man-db clang-format
  python3-venv python3-build mypy python3-pandas jupyter-nbconvert python3-nbconvert
  python3-ipykernel python3-mdanalysis)
# The views in the programs that show them: PyMOL renders the --pymol script,
# headless Chromium and Firefox (on a virtual display) open the --html page.
tests+=(pymol chromium chromium-driver python3-selenium firefox-esr xvfb)
case "${1:-}" in
  build) shift; packages=("${build[@]}"); extra_flags=(--no-install-recommends) ;;
  test) shift; packages=("${build[@]}" "${tests[@]}"); extra_flags=() ;;
  *) packages=("${build[@]}" "${tests[@]}"); extra_flags=() ;;
esac
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
if [ -n "$SUDO" ] && ! command -v sudo >/dev/null 2>&1; then
  # Neither root nor sudo: say what to run instead of failing on a missing sudo.
  echo "setup.sh: these Debian packages are missing: ${missing[*]}" >&2
  echo "setup.sh: run this as root, then run this script again:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
log=$(mktemp "${TMPDIR:-/tmp}/kavo-setup.XXXXXX.log")
step() {
  echo "setup.sh: $1"
  shift
  if ! "$@" >>"$log" 2>&1; then
    echo "setup.sh: that step failed; apt's full output is in $log" >&2
    exit 1
  fi
}
step "updating the package lists" $SUDO apt-get update
step "installing ${#missing[@]} packages: ${missing[*]}" \
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y "${extra_flags[@]}" "${missing[@]}"
rm -f "$log"
