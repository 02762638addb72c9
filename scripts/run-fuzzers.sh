#!/usr/bin/env bash
# run-fuzzers.sh DIR SECONDS: runs every libFuzzer program in DIR for SECONDS
# each, starting from its seed corpus; any crash fails the run.
set -euo pipefail
dir=$(cd "$1" && pwd); seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
for fuzzer in "$dir"/*; do
  [ -x "$fuzzer" ] && [ -f "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  [ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$work/"
  echo "fuzzing $name for ${seconds}s" >&2
  (cd "$work" && "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 -print_final_stats=0 . \
     > fuzz.log 2>&1) || { cat "$work/fuzz.log" >&2; echo "fuzzer $name failed" >&2; exit 1; }
  rm -rf "$work"
done
