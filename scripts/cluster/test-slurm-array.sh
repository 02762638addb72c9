#!/usr/bin/env bash
# test-slurm-array.sh BINDIR: the Slurm array recipe end to end on a
# single-node cluster of this machine (local-slurm.bash), started for the test
# and stopped at its end. Fails loudly when a daemon cannot start.
set -euo pipefail
bin=$(realpath "${1:?usage: $0 BINDIR}")
here=$(dirname "$(realpath "$0")")
d=$(mktemp -d "${TMPDIR:-/tmp}/pixtra-slurm-XXXXXX")
. "$here/local-slurm.bash"
stop() {
  local_slurm_stop "$d"
  rm -rf "$d"
}
trap stop EXIT
fail() { echo "test-slurm-array: $*" >&2; local_slurm_logs "$d"; exit 1; }
local_slurm_start "$d" || fail "the local Slurm cluster does not start"

mkdir -p "$d/scans/x" "$d/jobs"
"$bin/pixtra" sample drawing "$d/page.pbm"
for f in x/1 x/2 3 4 5 6 7; do cp "$d/page.pbm" "$d/scans/$f.pbm"; done
find "$d/scans" -name '*.pbm' | sort > "$d/list"
chmod -R a+rwX "$d"
PIXTRA="$bin/pixtra" sbatch --wait --array=0-2 --chdir="$d/jobs" --output="$d/jobs/%A_%a.out" \
  --export=ALL "$here/slurm-array.sh" "$d/list" "$d/out" --base "$d/scans" --format dxf \
  > "$d/sbatch.log" 2>&1 || { cat "$d/sbatch.log" "$d"/jobs/*.out >&2 2>/dev/null; fail "the array job failed"; }
for f in x/1 x/2 3 4 5 6 7; do
  tail -1 "$d/out/$f.dxf" 2>/dev/null | grep -q EOF || { cat "$d"/jobs/*.out >&2; fail "no result for $f"; }
done
[ "$(cat "$d"/jobs/*.out | grep -c ' -> ')" -eq 7 ] || { cat "$d"/jobs/*.out >&2; fail "not seven result lines"; }
[ "$(ls "$d/jobs" | wc -l)" -eq 3 ] || fail "not three array tasks"
echo "slurm recipe: 7 pages in a 3-task array job"
