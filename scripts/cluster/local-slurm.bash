# local-slurm.bash: sourced by the Slurm test and benchmark. A single-node
# Slurm cluster of this machine with all its state in one directory: a
# private munged (own key and socket), slurmctld and slurmd on free loopback
# ports. local_slurm_start DIR starts it and waits for the node (it fails
# loudly when a daemon cannot start); local_slurm_stop DIR stops it again.
# SLURM_CONF points at its configuration while it runs.

local_slurm_logs() {
  local f
  for f in "$1"/*.log; do [ -f "$f" ] && tail -20 "$f" | sed "s|^|  $(basename "$f"): |" >&2; done
  return 0
}

local_slurm_fail() {
  echo "local-slurm: $2" >&2
  local_slurm_logs "$1"
  return 1
}

local_slurm_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

local_slurm_start() {
  local d=$1 prog node cpus state i
  export PATH=$PATH:/usr/sbin
  for prog in munged mungekey slurmctld slurmd sbatch sinfo scontrol; do
    command -v "$prog" >/dev/null || local_slurm_fail "$d" "$prog is not installed (slurm-wlm, munge)" || return 1
  done
  [ "$(id -u)" -eq 0 ] || { local_slurm_fail "$d" "slurmd must run as root to start jobs"; return 1; }
  export SLURM_CONF=$d/slurm.conf
  node=$(hostname -s)
  cpus=$(nproc)
  mkdir -p "$d/state" "$d/spool" "$d/munge"
  chmod 755 "$d"
  chmod 700 "$d/munge"
  mungekey --create --keyfile="$d/munge/munge.key" >/dev/null 2>&1 ||
    dd if=/dev/urandom of="$d/munge/munge.key" bs=1024 count=1 status=none
  chmod 600 "$d/munge/munge.key"
  munged --force --key-file="$d/munge/munge.key" --socket="$d/munge/munge.sock" \
    --pid-file="$d/munged.pid" --log-file="$d/munged.log" --seed-file="$d/munge/seed" ||
    { local_slurm_fail "$d" "munged does not start"; return 1; }
  cat > "$SLURM_CONF" <<CONF
ClusterName=pixtra-local
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(local_slurm_port)
SlurmdPort=$(local_slurm_port)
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
  slurmctld -f "$SLURM_CONF" -i || { local_slurm_fail "$d" "slurmctld does not start"; return 1; }
  slurmd -f "$SLURM_CONF" -N "$node" || { local_slurm_fail "$d" "slurmd does not start"; return 1; }
  for i in $(seq 100); do
    state=$(sinfo -h -N -o '%T' 2>/dev/null | head -1 || true)
    case $state in idle* | mixed* | allocated*) return 0 ;; esac
    sleep 0.2
  done
  local_slurm_fail "$d" "the node does not come up (state '$state')"
}

local_slurm_stop() {
  local d=$1 pid
  SLURM_CONF=$d/slurm.conf scontrol shutdown >/dev/null 2>&1 || true
  for pid in slurmd slurmctld; do
    kill "$(cat "$d/$pid.pid" 2>/dev/null)" 2>/dev/null || true
  done
  sleep 0.2
  kill "$(cat "$d/munged.pid" 2>/dev/null)" 2>/dev/null || true
  return 0
}
