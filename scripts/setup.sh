#!/usr/bin/env bash
# Installs the Debian packages that building and testing need (idempotent).
set -euo pipefail
packages=(g++ cmake make libgtest-dev libbenchmark-dev liblapack-dev
  gemmi-dev tao-pegtl-dev zlib1g-dev nlohmann-json3-dev libcairo2-dev
  python3-dev pybind11-dev python3-numpy python3-scipy python3-pytest python3-matplotlib python3-jsonschema
  snakemake dpkg-dev man-db clang-format "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  if [ -n "$SUDO" ] && ! command -v sudo >/dev/null 2>&1; then
    # Neither root nor sudo: say what to run instead of failing on a missing sudo.
    echo "setup.sh: these Debian packages are missing: ${missing[*]}" >&2
    echo "setup.sh: run this as root, then run this script again:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
