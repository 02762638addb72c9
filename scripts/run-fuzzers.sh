#!/usr/bin/env bash
# run-fuzzers.sh DIR SECONDS: runs every libFuzzer program in DIR for SECONDS
# each, starting from its seed corpus; any crash fails the run, and so does
# an input that takes longer than PIXTRA_FUZZ_TIMEOUT seconds (default 30:
# room for the sanitizers' slowdown, none for a hang) or a fuzzer that does
# not end in time (a hang outside libFuzzer's watch).
set -euo pipefail
dir=$(cd "$1" && pwd); seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
per_input=${PIXTRA_FUZZ_TIMEOUT:-30}
deadline=$((seconds + 4 * per_input + 60))
shopt -s nullglob
for fuzzer in "$dir"/*; do
  [ -x "$fuzzer" ] && [ -f "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  [ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$work/"
  echo "fuzzing $name for ${seconds}s" >&2
  (cd "$work" && timeout -s KILL "$deadline" "$fuzzer" -max_total_time="$seconds" -timeout="$per_input" \
     -rss_limit_mb=2048 -max_len=65536 -print_final_stats=0 . > fuzz.log 2>&1) ||
    { tail -n 60 "$work/fuzz.log" >&2; echo "fuzzer $name failed (crash, timeout or hang)" >&2; exit 1; }
  rm -rf "$work"
done
