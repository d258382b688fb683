#!/usr/bin/env bash
# Builds KAVO and runs it on the bundled ubiquitin example: steric prediction
# in bicelles, compared with the couplings measured in a bicelle medium.
# Installs only what building the program needs (scripts/test.sh the rest).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target kavo -j"$(nproc)"
./build/kavo -Aexamples/bicelle.params -Dexamples/2MJB.tensor501.Nflip.kavo-dc \
  examples/2MJB.model1.kavo-pdb
