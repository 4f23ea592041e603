# A one-node Slurm cluster on this machine, for tests: sourced, then
#   cluster_start DIR   writes a munge key and a configuration into DIR, starts munged,
#                       slurmctld and slurmd, and waits until the node takes jobs;
#                       exports SLURM_CONF so that sbatch and squeue use it
#   cluster_stop        stops the three daemons by their process ids
# Everything lives in DIR: key, sockets, state, spool, logs. Ports are picked free so that
# a cluster already running on the machine is left alone. The daemons run as the user who
# starts them (root in CI; an ordinary user works too, running only that user's jobs).

# A port in 20000..59999 that nothing on localhost listens on.
cluster_free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    (: </dev/tcp/127.0.0.1/"$port") 2>/dev/null || { echo "$port"; return; }
  done
}

cluster_start() {
  local dir="$1" host cpus ctld_port d_port i user
  user="$(id -un)"
  host="$(hostname -s)"
  cpus="$(nproc)"
  ctld_port="$(cluster_free_port)"
  d_port="$(cluster_free_port)"
  while [ "$d_port" = "$ctld_port" ]; do d_port="$(cluster_free_port)"; done
  mkdir -p "$dir/state" "$dir/spool" "$dir/munge"
  chmod 700 "$dir/munge"
  CLUSTER_DIR="$dir"
  # munged refuses a key readable by others.
  ( umask 077 && head -c 1024 /dev/urandom >"$dir/munge/munge.key" )
  munged --force --socket="$dir/munge/munge.socket" --key-file="$dir/munge/munge.key" \
    --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" \
    --seed-file="$dir/munge/munged.seed" || return 1
  cat >"$dir/slurm.conf" <<CONF
ClusterName=pvtest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$d_port
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MpiDefault=none
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
MinJobAge=600
# Small, so that a sequence of a few frames already needs more than one array.
MaxArraySize=4
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=local Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF="$dir/slurm.conf"
  slurmctld -f "$SLURM_CONF" -i || return 1
  slurmd -f "$SLURM_CONF" || return 1
  for i in $(seq 1 60); do
    if sinfo -h -N -o '%T' 2>/dev/null | grep -qE '^(idle|mixed|allocated)'; then return 0; fi
    sleep 0.5
  done
  echo "cluster: the node did not come up; slurmctld log:" >&2
  tail -20 "$dir/slurmctld.log" "$dir/slurmd.log" >&2
  return 1
}

cluster_stop() {
  local dir="${CLUSTER_DIR:-}" f pid
  [ -n "$dir" ] || return 0
  for f in "$dir/slurmd.pid" "$dir/slurmctld.pid" "$dir/munge/munged.pid"; do
    [ -f "$f" ] || continue
    pid="$(cat "$f")"
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
}
