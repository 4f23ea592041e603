#!/usr/bin/env bash
# tools/slurm/render-array on three Slurm nodes, each in a network namespace of its own
# (tests/slurm/nodes.sh): a zoom sequence and a poster in bands spread over all three; a node
# killed midway through a sequence, whose tasks Slurm requeues onto the others; the node back
# and taking work again; a task cancelled halfway, which a rerun with --resume redoes alone.
# Every frame and the poster are byte for byte the same render done locally. Skipped, saying
# why, where network namespaces with a bridge cannot be made.
#   render-nodes-test.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
PV_BUILD_DIR="$(cd "$1" && pwd)"
export PV_BUILD_DIR
nodes="$root/tests/slurm/nodes.sh"
render="$root/render"
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "the nodes' network namespaces need root"
missing=()
for tool in munged slurmctld slurmd sbatch squeue scancel scontrol sinfo ip nsenter; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[ ${#missing[@]} -eq 0 ] || fail "${missing[*]} missing; tools/ensure-deps.sh installs them"
# A container may forbid namespaces, or lack the bridge or veth drivers.
probe="pvprobe$$"
if ! why="$(ip netns add "$probe" 2>&1 && ip -n "$probe" link add br0 type bridge 2>&1 \
    && ip -n "$probe" link add veth0 type veth peer name veth1 2>&1)"; then
  ip netns del "$probe" 2>/dev/null || true
  skip "this machine cannot make a network namespace with a bridge and a veth pair: $why"
fi
ip netns del "$probe"

work="$(mktemp -d)"
cluster="$work/cluster"
# The commands running in the background, one pid a line, so that whoever cleans up can
# stop them.
running="$work/running"
: >"$running"
cleanup() {
  local pid
  while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$running"
  [ -f "$cluster/namespaces" ] && "$nodes" stop "$cluster"
  rm -rf "$work"
}
trap cleanup EXIT
# A timeout's signal ends the script through exit, so everything is stopped then too.
trap 'exit 1' TERM INT HUP
# Killed outright instead (SIGKILL, which no trap sees), the script would leave its
# commands and the daemons running: a watcher outside its process tree stops them once the
# script is gone.
setsid -f bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done
  [ -d "$2" ] || exit 0
  while read -r pid; do kill "$pid" 2>/dev/null; done <"$2/running"
  [ -f "$2/cluster/namespaces" ] && "$3" stop "$2/cluster"; rm -rf "$2"' \
  watcher $$ "$work" "$nodes" </dev/null >/dev/null 2>&1

# Runs a command in the background; its pid is in $started.
in_background() {
  "$@" &
  started=$!
  echo "$started" >>"$running"
}

# Waits for a command started by in_background; returns its status.
finish() {
  local status=0
  wait "$1" || status=$?
  grep -vx "$1" "$running" >"$running.new" || true
  mv "$running.new" "$running"
  return "$status"
}

"$nodes" start "$cluster" || fail "the cluster did not start"

# Slurm's commands and render-array run on the cluster's login node.
on() { "$nodes" run "$cluster" "$@"; }
array() { on "$root/tools/slurm/render-array" "$@"; }

# Renders locally, in one process, into folder $1.
render_here() {
  local dir="$1"
  shift
  (cd "$dir" && "$render" "$@" >render.log 2>&1) || fail "local render: $(cat "$dir/render.log")"
}

same_files() {  # same_files DIR_A DIR_B FILE...
  local a="$1" b="$2" f
  shift 2
  for f in "$@"; do
    cmp "$a/$f" "$b/$f" || fail "$f differs between $a and $b"
  done
}

# The job arrays a render-array log names.
arrays_in() { sed -n 's/^render-array: \(job array\|join job\) \([0-9]*\).*/\2/p' "$1"; }

# The nodes a job's tasks ran on, from the controller's records of finished jobs.
nodes_of() { on squeue -h -t all -j "$1" -o %N | sort -u | tr '\n' ' '; }

# Whether the task logs name a rendering task with no file written yet, on node $1 (any
# node if empty); prints the first such log.
rendering_task() {
  local log
  for log in slurm-*.out; do
    [ -f "$log" ] || continue
    grep -q "^render-task: frame [0-9]* on ${1:-[a-z0-9]*} " "$log" || continue
    grep -q '^rendering ' "$log" && ! grep -q '^wrote ' "$log" && { echo "$log"; return 0; }
  done
  return 1
}

frames=()
for k in $(seq 0 11); do frames+=("$(printf 'f-%02d.png' "$k")"); done
dotfiles() { ls -A | grep '^\.' || true; }

echo "== a 12-frame zoom over three nodes"
zoom=(--size 48x36 --iterations 300 --centre -0.743643887037151,0.131825904205330
  --width 3 --frames 12 --zoom-to 2e-9 --centre-to -0.7436438870371587,0.1318259042053
  -o 'f-%02d.png')
mkdir "$work/zoom" "$work/zoom-local"
cd "$work/zoom"
array --wait -c 2 -- "${zoom[@]}" >submit.log 2>&1 || fail "render-array: $(cat submit.log)"
job="$(arrays_in submit.log)"
[ "$(nodes_of "$job")" = "n1 n2 n3 " ] || fail "the zoom ran on $(nodes_of "$job") only"
# The renderer is built now; the local renders skip the build from here on.
export PV_SKIP_BUILD=1
render_here "$work/zoom-local" "${zoom[@]}"
same_files "$work/zoom" "$work/zoom-local" "${frames[@]}"

# Frames of about a second on two CPUs, all alike, so that a node dies while it renders.
slow=(--size 224x168 --iterations 3000 --centre -0.7436438870371587,0.1318259042053
  --width 1e-3 --frames 12 --zoom-to 1e-4 --precision 1000 -o 'f-%02d.png')
mkdir "$work/slow-local"
in_background render_here "$work/slow-local" "${slow[@]}"
local_render=$started

echo "== node n2 killed midway through a 12-frame zoom"
mkdir "$work/death"
cd "$work/death"
in_background array --wait -c 2 -- "${slow[@]}" >submit.log 2>&1
submitter=$started
victim=""
for _ in $(seq 1 600); do
  if compgen -G 'f-*.png' >/dev/null && victim="$(rendering_task n2)"; then break; fi
  sleep 0.1
done
[ -n "$victim" ] || fail "no task rendered on n2 once frames were done: $(cat submit.log)"
"$nodes" kill "$cluster" n2
echo "killed n2 while $(head -1 "$victim")"
# Slurm sees the node stop answering: DOWN, not responding.
down=""
for _ in $(seq 1 120); do
  down="$(on sinfo -h -n n2 -o %T)"
  [ "$down" = "down*" ] && break
  sleep 0.5
done
[ "$down" = "down*" ] || fail "n2 is $down, not down, after its slurmd was killed"
status=0
finish "$submitter" || status=$?
[ "$status" -eq 0 ] || fail "the array did not finish without n2: $(cat submit.log)"
job="$(arrays_in submit.log)"
[ "$(echo "$job" | wc -w)" -eq 1 ] || fail "render-array submitted more than one array: $job"
finish "$local_render" || fail "the local render failed"
same_files "$work/death" "$work/slow-local" "${frames[@]}"
[ -z "$(dotfiles)" ] || fail "files left beside the frames: $(dotfiles)"
# The killed task started again on another node, in the same job (Slurm's requeue), and
# wrote its frame then.
task="${victim#slurm-}"
task="${task%.out}"
on scontrol show job "$task" | grep -q ' Restarts=1 ' || fail "$task was not requeued once"
grep -Eq "^render-task: frame [0-9]+ on n[13] \(job $task, attempt 2\)$" "$victim" \
  || fail "$task did not start again on n1 or n3: $(cat "$victim")"
# Each frame was written once, and a task began again only after an attempt on n2: no frame
# was rendered by two tasks at once.
for k in $(seq 0 11); do
  f="$(printf 'f-%02d.png' "$k")"
  [ "$(cat slurm-*.out | grep -c "^wrote .*/$f$")" -eq 1 ] || fail "$f written other than once"
done
for file in slurm-*.out; do
  awk '/^render-task: / { if (n++ && node != "n2") bad = 1; node = $5 } END { exit bad }' \
    "$file" || fail "a task began again after an attempt on a live node: $(cat "$file")"
done

echo "== n2 back, and a poster in 6 bands over all three nodes"
"$nodes" revive "$cluster" n2
poster=(--size 240x180 --iterations 2000 --palette fire -o poster.png)
mkdir "$work/poster" "$work/poster-local"
cd "$work/poster"
array --tiles 6 --wait -c 2 -- "${poster[@]}" >submit.log 2>&1 \
  || fail "render-array --tiles: $(cat submit.log)"
bands="$(arrays_in submit.log | head -1)"
[ "$(nodes_of "$bands")" = "n1 n2 n3 " ] || fail "the bands ran on $(nodes_of "$bands") only"
render_here "$work/poster-local" "${poster[@]}"
same_files "$work/poster" "$work/poster-local" poster.png
for i in $(seq 0 5); do [ -f "poster.tile-$i-of-6.png" ] || fail "band $i"; done

echo "== a task cancelled halfway; a rerun with --resume redoes only its frame"
mkdir "$work/cancelled"
cd "$work/cancelled"
in_background array --wait -c 2 -- "${slow[@]}" >first.log 2>&1
submitter=$started
log=""
for _ in $(seq 1 600); do
  log="$(rendering_task)" && break
  sleep 0.1
done
[ -n "$log" ] || fail "no task began rendering: $(cat first.log)"
task="${log#slurm-}"
task="${task%.out}"
k="$(sed -n 's/^render-task: frame \([0-9]*\) .*/\1/p' "$log")"
on scancel "$task"
status=0
finish "$submitter" || status=$?
[ "$status" -ne 0 ] || fail "render-array --wait succeeded with task $task cancelled"
grep -q "missing frames: $k\$" first.log || fail "frame $k is not named missing: $(cat first.log)"
cancelled="$(printf 'f-%02d.png' "$k")"
[ ! -e "$cancelled" ] || fail "frame $k was written before its task was cancelled"
[ -z "$(dotfiles)" ] || fail "files left beside the frames: $(dotfiles)"
others=()
for f in "${frames[@]}"; do [ "$f" = "$cancelled" ] || others+=("$f"); done
before="$(stat -c '%n %i %y' "${others[@]}")"
array --resume --wait -c 2 -- "${slow[@]}" >second.log 2>&1 || fail "rerun: $(cat second.log)"
grep -qx "render-array: submitting frames $k" second.log || fail "rerun submitted: $(cat second.log)"
[ "$(stat -c '%n %i %y' "${others[@]}")" = "$before" ] || fail "finished frames were written again"
same_files "$work/cancelled" "$work/slow-local" "${frames[@]}"
echo "PASS"
