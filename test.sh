#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build,
# the sanitizer build (GUI included, offscreen), and a short run of every fuzzer.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

echo "== build and test" >&2
./scripts/build.sh build -DPIXTRA_WERROR=ON
ctest --test-dir build -j "$jobs" --output-on-failure

echo "== AddressSanitizer + UBSan" >&2
./scripts/build.sh build-asan -DPIXTRA_WERROR=ON -DPIXTRA_SANITIZE=ON -DPIXTRA_GUI=ON -DPIXTRA_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug
QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure

echo "== fuzzers" >&2
./scripts/build.sh build-fuzz -DPIXTRA_FUZZ=ON -DPIXTRA_TESTS=OFF -DPIXTRA_GUI=OFF -DPIXTRA_BENCH=OFF \
  -DPIXTRA_SANITIZE=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
./scripts/run-fuzzers.sh build-fuzz/fuzz "${PIXTRA_FUZZ_SECONDS:-10}"
echo "All tests passed." >&2
