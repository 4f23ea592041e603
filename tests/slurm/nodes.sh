#!/usr/bin/env bash
# A Slurm cluster of three nodes on this machine, each slurmd in a network namespace of its
# own, for tests and for trying tools/slurm/render-array by hand (as root):
#
#   tests/slurm/nodes.sh start DIR        start it, its files in DIR (a new or empty folder)
#   tests/slurm/nodes.sh run DIR CMD...   run CMD on the cluster's login node (sbatch, squeue,
#                                         tools/slurm/render-array ...)
#   tests/slurm/nodes.sh kill DIR NODE    kill NODE's slurmd and everything running on it
#   tests/slurm/nodes.sh revive DIR NODE  start NODE's slurmd again
#   tests/slurm/nodes.sh stop DIR         stop every process it started and remove the
#                                         namespaces
#
# The controller's namespace holds a bridge with the address 10.77.0.1/24 and runs slurmctld;
# it is the login node, where the Slurm commands reach the controller. Nodes n1, n2 and n3
# have a namespace each, joined to the bridge by a veth pair, with the addresses
# 10.77.0.11-13, and advertise 4 CPUs each, so an array wider than 12 CPUs waits for a free
# node. The machine's own namespace and its addresses and ports are not touched: Slurm's
# default ports are free in namespaces this script made. One munged serves every daemon
# through one socket in DIR/munge, with one key; file systems are shared by all namespaces,
# so every folder on the machine is the cluster's shared folder. Every process started is
# stopped by its process id: the daemons' from their pid files, the jobs' from the namespace
# they run in.
set -euo pipefail

NODES=(n1 n2 n3)
NET=10.77.0
CPUS=4
prefix=""

usage() {
  sed -n '/^#   tests\/slurm\/nodes.sh start/,/^#$/s/^#   //p' "$0" >&2
  exit 2
}

# The namespaces' names, kept in DIR by start: PREFIX-ctl and PREFIX-n1 ...
load() {
  dir="$(cd "$1" 2>/dev/null && pwd)" || { echo "nodes.sh: no folder $1" >&2; exit 1; }
  [ -f "$dir/namespaces" ] || { echo "nodes.sh: no cluster in $dir" >&2; exit 1; }
  prefix="$(cat "$dir/namespaces")"
  ctl="$prefix-ctl"
  export SLURM_CONF="$dir/slurm.conf"
}

node_ns() { echo "$prefix-$1"; }

# nsenter rather than ip netns exec, which mounts a /sys of its own and so hides the cgroup
# file system that slurmd needs.
in_ns() { local ns="$1"; shift; nsenter --net="/run/netns/$ns" "$@"; }

in_ctl() { in_ns "$ctl" "$@"; }

# Stops the process in a pid file: TERM, up to 5 seconds, then KILL.
stop_pid_file() {
  local f="$1" pid
  [ -f "$f" ] || return 0
  pid="$(cat "$f")"
  rm -f "$f"
  [[ "$pid" =~ ^[0-9]+$ ]] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}

# Kills, by process id, everything running in a network namespace, and waits until it is gone.
kill_namespace() {
  local ns="$1" pids
  for _ in $(seq 1 50); do
    pids="$(ip netns pids "$ns" 2>/dev/null)" || return 0
    [ -n "$pids" ] || return 0
    # shellcheck disable=SC2086
    kill -9 $pids 2>/dev/null || true
    sleep 0.1
  done
  echo "nodes.sh: processes left in $ns: $(ip netns pids "$ns" | tr '\n' ' ')" >&2
}

node_state() { in_ctl sinfo -h -n "$1" -o %T 2>/dev/null || true; }

wait_up() {
  local want=("$@") node up
  for _ in $(seq 1 120); do
    up=0
    for node in "${want[@]}"; do
      case "$(node_state "$node")" in idle|mixed|allocated|completing) up=$((up + 1)) ;; esac
    done
    [ "$up" -eq ${#want[@]} ] && return 0
    sleep 0.5
  done
  echo "nodes.sh: not up: ${want[*]}; node states:" >&2
  in_ctl sinfo -N >&2 || true
  tail -n 20 "$dir/slurmctld.log" >&2 || true
  return 1
}

start_slurmd() {
  local node="$1"
  mkdir -p "$dir/$node/spool"
  rm -f "$dir/$node/slurmd.pid"
  in_ns "$(node_ns "$node")" slurmd -f "$SLURM_CONF" -N "$node"
}

start() {
  [ "$(id -u)" -eq 0 ] || { echo "nodes.sh: network namespaces need root" >&2; exit 1; }
  mkdir -p "$1"
  dir="$(cd "$1" && pwd)"
  [ ! -e "$dir/namespaces" ] || { echo "nodes.sh: a cluster is already in $dir" >&2; exit 1; }
  # A prefix no namespace has yet; kept first, so that stop removes whatever was made.
  while :; do
    prefix="pv$$-$RANDOM"
    ip netns list | grep -q "^$prefix-" || break
  done
  echo "$prefix" >"$dir/namespaces"
  ctl="$prefix-ctl"
  export SLURM_CONF="$dir/slurm.conf"

  ip netns add "$ctl"
  ip -n "$ctl" link set lo up
  ip -n "$ctl" link add br0 type bridge
  ip -n "$ctl" addr add "$NET.1/24" dev br0
  ip -n "$ctl" link set br0 up
  local i=11 node ns node_lines=""
  for node in "${NODES[@]}"; do
    ns="$(node_ns "$node")"
    ip netns add "$ns"
    ip -n "$ns" link set lo up
    ip -n "$ctl" link add "v-$node" type veth peer name eth0 netns "$ns"
    ip -n "$ctl" link set "v-$node" master br0 up
    ip -n "$ns" addr add "$NET.$i/24" dev eth0
    ip -n "$ns" link set eth0 up
    node_lines+="NodeName=$node NodeAddr=$NET.$i CPUs=$CPUS State=UNKNOWN"$'\n'
    i=$((i + 1))
  done

  mkdir -p "$dir/munge" "$dir/state"
  chmod 700 "$dir/munge"
  # munged refuses a key readable by others.
  ( umask 077 && head -c 1024 /dev/urandom >"$dir/munge/munge.key" )
  munged --force --socket="$dir/munge/munge.socket" --key-file="$dir/munge/munge.key" \
    --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" \
    --seed-file="$dir/munge/munged.seed"

  local user
  user="$(id -un)"
  cat >"$SLURM_CONF" <<CONF
ClusterName=pvnodes
SlurmctldHost=$(hostname -s)($NET.1)
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
# A requeued job waits cred_expire seconds before it may start again (120 by default).
AuthInfo=socket=$dir/munge/munge.socket,cred_expire=5
StateSaveLocation=$dir/state
SlurmctldPidFile=$dir/slurmctld.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdSpoolDir=$dir/%n/spool
SlurmdPidFile=$dir/%n/slurmd.pid
SlurmdLogFile=$dir/%n/slurmd.log
# The nodes advertise fewer CPUs than the machine has, or more on a small one.
SlurmdParameters=config_overrides
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/backfill
# Pending jobs, a requeued one too, are looked at every 2 seconds (60 and 30 by default).
SchedulerParameters=sched_interval=2,bf_interval=2
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
# A node that stopped answering is DOWN within seconds, and back when its slurmd registers.
SlurmdTimeout=5
MessageTimeout=3
ReturnToService=2
# Jobs are requeued after a node failure only when they ask for it (sbatch --requeue), as on
# sites that turn the default off.
JobRequeue=0
KillWait=5
MpiDefault=none
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
# Finished jobs stay in squeue -t all and scontrol show job for 10 minutes.
MinJobAge=600
${node_lines}PartitionName=batch Nodes=$(IFS=,; echo "${NODES[*]}") Default=YES MaxTime=INFINITE State=UP
CONF
  in_ctl slurmctld -f "$SLURM_CONF" -i
  for node in "${NODES[@]}"; do start_slurmd "$node"; done
  wait_up "${NODES[@]}"
}

stop() {
  local node
  for node in "${NODES[@]}"; do stop_pid_file "$dir/$node/slurmd.pid"; done
  stop_pid_file "$dir/slurmctld.pid"
  # Jobs' processes that outlived their slurmd, then the namespaces with their links.
  for node in "${NODES[@]}"; do
    kill_namespace "$(node_ns "$node")"
    ip netns del "$(node_ns "$node")" 2>/dev/null || true
  done
  kill_namespace "$ctl"
  ip netns del "$ctl" 2>/dev/null || true
  stop_pid_file "$dir/munge/munged.pid"
  rm -f "$dir/namespaces"
}

# A start that failed midway stops what it had started.
stop_failed_start() {
  local status=$?
  [ "$status" -ne 0 ] && [ -n "${prefix:-}" ] || return 0
  echo "nodes.sh: start failed; stopping what was started" >&2
  stop
}

known_node() {
  local node
  for node in "${NODES[@]}"; do [ "$node" = "$1" ] && return 0; done
  echo "nodes.sh: no node $1 (${NODES[*]})" >&2
  exit 2
}

[ $# -ge 2 ] || usage
command="$1"
case "$command" in
  start)
    trap stop_failed_start EXIT
    start "$2"
    trap - EXIT
    echo "nodes.sh: nodes ${NODES[*]} up; Slurm commands run with: $0 run $dir CMD..."
    ;;
  stop) load "$2"; stop ;;
  run)
    [ $# -ge 3 ] || usage
    load "$2"
    shift 2
    exec nsenter --net="/run/netns/$ctl" "$@"
    ;;
  kill)
    [ $# -eq 3 ] || usage
    load "$2"
    known_node "$3"
    kill_namespace "$(node_ns "$3")"
    rm -f "$dir/$3/slurmd.pid"
    ;;
  revive)
    [ $# -eq 3 ] || usage
    load "$2"
    known_node "$3"
    start_slurmd "$3"
    wait_up "$3"
    ;;
  *) usage ;;
esac
