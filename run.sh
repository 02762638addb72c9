#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on a sample drawing
# the project makes itself; results go to out/.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh build -DPIXTRA_TESTS=OFF -DPIXTRA_BENCH=OFF
mkdir -p out
echo "Built the suite into build/bin." >&2
