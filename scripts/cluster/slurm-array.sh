#!/usr/bin/env bash
#SBATCH --job-name=pixtra-vectorise
#SBATCH --cpus-per-task=1
# sbatch --array=1-N [sbatch options] slurm-array.sh LIST OUTDIR [PIXTRA-OPTIONS...]
#
# One task of a Slurm array job: task K of N vectorises its shard of LIST (one
# path a line) into OUTDIR, so N tasks share one list with no gap and no
# overlap. Any array range works (0-9 as well as 1-10). Submit again after an
# interruption: finished results are skipped. The nodes need the same paths and
# pixtra (PIXTRA names it if it is not on their PATH).
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: sbatch --array=1-N $0 LIST OUTDIR [PIXTRA-OPTIONS...]" >&2; exit 2; }
: "${SLURM_ARRAY_TASK_ID:?run me through sbatch --array}"
list=$1 out=$2; shift 2
k=$((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN + 1))
n=$SLURM_ARRAY_TASK_COUNT
exec "${PIXTRA:-pixtra}" vectorise -q --skip-existing --files-from "$list" --shard "$k/$n" -o "$out" "$@"
