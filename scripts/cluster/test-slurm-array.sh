#!/usr/bin/env bash
# test-slurm-array.sh BINDIR: the Slurm array recipe end to end on a
# single-node cluster of this machine: a private munged (own key and socket),
# slurmctld and slurmd on free loopback ports, their state in a temporary
# directory; all stopped at the end. Fails loudly when a daemon cannot start.
set -euo pipefail
bin=$(realpath "${1:?usage: $0 BINDIR}")
here=$(dirname "$(realpath "$0")")
d=$(mktemp -d "${TMPDIR:-/tmp}/pixtra-slurm-XXXXXX")
chmod 755 "$d"
export SLURM_CONF=$d/slurm.conf
stop() {
  scontrol shutdown >/dev/null 2>&1 || true
  for pid in slurmd slurmctld; do
    [ -f "$d/$pid.pid" ] && kill "$(cat "$d/$pid.pid")" 2>/dev/null || true
  done
  sleep 0.2
  [ -f "$d/munged.pid" ] && kill "$(cat "$d/munged.pid")" 2>/dev/null || true
  rm -rf "$d"
}
trap stop EXIT
logs() { for f in "$d"/*.log; do [ -f "$f" ] && sed "s|^|  $(basename "$f"): |" "$f" | tail -20 >&2; done; }
fail() { echo "test-slurm-array: $*" >&2; logs; exit 1; }

for prog in munged mungekey slurmctld slurmd sbatch sinfo scontrol; do
  command -v "$prog" >/dev/null || [ -x "/usr/sbin/$prog" ] || fail "$prog is not installed (slurm-wlm, munge)"
done
[ "$(id -u)" -eq 0 ] || fail "slurmd must run as root to start jobs; run the tests as root"
export PATH=$PATH:/usr/sbin
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
node=$(hostname -s)
cpus=$(nproc)
mkdir -p "$d/state" "$d/spool" "$d/munge"
chmod 700 "$d/munge"
mungekey --create --keyfile="$d/munge/munge.key" >/dev/null 2>&1 ||
  dd if=/dev/urandom of="$d/munge/munge.key" bs=1024 count=1 status=none
chmod 600 "$d/munge/munge.key"
munged --force --key-file="$d/munge/munge.key" --socket="$d/munge/munge.sock" \
  --pid-file="$d/munged.pid" --log-file="$d/munged.log" --seed-file="$d/munge/seed" ||
  fail "munged does not start"
cat > "$SLURM_CONF" <<CONF
ClusterName=pixtra-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$d/munge/munge.sock
StateSaveLocation=$d/state
SlurmdSpoolDir=$d/spool
SlurmctldPidFile=$d/slurmctld.pid
SlurmdPidFile=$d/slurmd.pid
SlurmctldLogFile=$d/slurmctld.log
SlurmdLogFile=$d/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
SlurmdTimeout=30
InactiveLimit=0
KillWait=5
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=pixtra Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -f "$SLURM_CONF" -i || fail "slurmctld does not start"
slurmd -f "$SLURM_CONF" -N "$node" || fail "slurmd does not start"
for i in $(seq 100); do
  state=$(sinfo -h -N -o '%T' 2>/dev/null | head -1 || true)
  case $state in idle*|mixed*|allocated*) break ;; esac
  [ "$i" -lt 100 ] || fail "the node does not come up (state '$state')"
  sleep 0.2
done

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
