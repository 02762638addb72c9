#!/usr/bin/env bash
# batch_routes.sh BINDIR [PAGES]: one batch of A4 pages (default 200, 300 dpi,
# the bundled A4 drawings in turn) through each route a batch can take:
# pixtra vectorise -j 1, -j N on this machine (N = its cores), and the Slurm
# array recipe on a single-node cluster started for the run. Prints pages per
# second, the work per page that the pages' reports account for, the overhead
# per page (wall time x workers minus that work, per page) and the fixed cost
# of the route (wall time minus the work spread over the workers).
set -euo pipefail
bin=$(realpath "${1:?usage: $0 BINDIR [PAGES]}")
pages=${2:-200}
here=$(dirname "$(realpath "$0")")
cluster=$here/../scripts/cluster
d=$(mktemp -d "${TMPDIR:-/tmp}/pixtra-routes-XXXXXX")
. "$cluster/local-slurm.bash"
trap 'local_slurm_stop "$d/slurm"; rm -rf "$d"' EXIT
cores=$(nproc)

mkdir -p "$d/scans" "$d/slurm"
"$bin/pixtra" sample a4-lines "$d/a.pbm"
"$bin/pixtra" sample a4-shapes "$d/b.pbm"
for i in $(seq -w 1 "$pages"); do
  if [ $((10#$i % 2)) -eq 0 ]; then ln "$d/a.pbm" "$d/scans/p$i.pbm"; else ln "$d/b.pbm" "$d/scans/p$i.pbm"; fi
done
find "$d/scans" -name '*.pbm' | sort > "$d/list"

now() { date +%s.%N; }
# The work the reports account for, in seconds, and how many pages are done.
work() { python3 -c 'import json,sys; r=[json.loads(l) for f in sys.argv[1:] for l in open(f)]; print(sum(x["seconds"] for x in r if x["status"]=="ok"), sum(x["status"]=="ok" for x in r))' "$@"; }
line() { # route workers wall reports...
  local route=$1 workers=$2 wall=$3; shift 3
  read -r busy done < <(work "$@")
  [ "$done" -eq "$pages" ] || { echo "$route: only $done of $pages pages done" >&2; exit 1; }
  python3 -c 'import sys; r,w,wall,busy,n=sys.argv[1],int(sys.argv[2]),float(sys.argv[3]),float(sys.argv[4]),int(sys.argv[5])
print(f"{r:<24} {wall:6.2f} s {n/wall:7.2f} pages/s  work {busy/n*1000:6.1f} ms/page  overhead {(wall*w-busy)/n*1000:6.1f} ms/page  fixed {wall-busy/w:5.2f} s")' \
    "$route" "$workers" "$wall" "$busy" "$done"
}

echo "$pages A4 pages (2480 x 3508, 300 dpi) to DXF, $cores cores"
for jobs in 1 "$cores"; do
  rm -rf "$d/out"
  t0=$(now)
  "$bin/pixtra" vectorise -q -j "$jobs" --files-from "$d/list" --report "$d/j$jobs.jsonl" \
    -o "$d/out" > /dev/null
  line "pixtra -j $jobs" "$jobs" "$(python3 -c "print($(now) - $t0)")" "$d/j$jobs.jsonl"
done

local_slurm_start "$d/slurm" || exit 1
rm -rf "$d/out"
mkdir -p "$d/jobs"
t0=$(now)
PIXTRA="$bin/pixtra" sbatch --wait --array=1-"$cores" --chdir="$d/jobs" \
  --output="$d/jobs/%A_%a.out" --export=ALL "$cluster/slurm-array.sh" "$d/list" "$d/out" \
  --report "$d/slurm.jsonl" > "$d/sbatch.log" 2>&1 || { cat "$d/sbatch.log" >&2; exit 1; }
line "slurm array ($cores tasks)" "$cores" "$(python3 -c "print($(now) - $t0)")" "$d/slurm.jsonl"
