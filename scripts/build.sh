#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configure and build one build tree.
set -euo pipefail
dir=$1; shift
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$dir" "$@" >/dev/null
cmake --build "$dir" -j "$jobs"
