#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into fuzz/build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh clang-14 libclang-rt-14-dev
CC=clang-14 CXX=clang++-14 cmake -S . -B fuzz/build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVO_FUZZ=ON -DBUILD_TESTING=OFF -DKAVO_BENCHMARKS=OFF >/dev/null
cmake --build fuzz/build -j"$(nproc)" --target fuzz_pdb fuzz_dc fuzz_params fuzz_prompts fuzz_run \
  fuzz_run_outputs fuzz_batch_list fuzz_xplor fuzz_nmrpipe fuzz_nmrstar fuzz_gzip fuzz_mmcif \
  fuzz_structure_scans
