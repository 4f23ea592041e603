#!/usr/bin/env bash
# tools/slurm/render-array on a one-node Slurm cluster that this test starts on localhost:
# a zoom sequence and a poster in bands, each byte for byte the same render done locally in
# one process; an array with a task cancelled halfway that a resubmission with --resume
# completes by redoing only the missing frame; and a task that fails by itself, which stops
# the array with its error.
#   render-array-test.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
export PV_BUILD_DIR="$1"
here="$root/tests/slurm"

missing=()
for tool in munged slurmctld slurmd sbatch squeue scancel; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: no ${missing[*]}, and not root to install them:" \
      "sudo apt-get install -y slurmctld slurmd slurm-client munge"
    exit 77
  fi
  echo "FAIL: ${missing[*]} missing; tools/ensure-deps.sh installs them" >&2
  exit 1
fi

work="$(mktemp -d)"
source "$here/cluster.sh"
trap 'cluster_stop; rm -rf "$work"' EXIT
# A timeout's signal ends the script through exit, so the daemons are stopped then too.
trap 'exit 1' TERM INT HUP
cluster_start "$work/cluster"
array="$root/tools/slurm/render-array"
render="$root/render"
fail() { echo "FAIL: $*" >&2; exit 1; }

same_files() {  # same_files DIR_A DIR_B FILE...
  local a="$1" b="$2" f
  shift 2
  for f in "$@"; do
    cmp "$a/$f" "$b/$f" || fail "$f differs between $a and $b"
  done
}

frames=(f-00.png f-01.png f-02.png f-03.png f-04.png f-05.png)

echo "== a 6-frame zoom, one task per frame"
# A folder name that a shell would split and expand: arguments must reach the tasks as given.
out='out $(touch x) *'
zoom=(--size 48x36 --iterations 300 --centre -0.743643887037151,0.131825904205330
  --width 3 --frames 6 --zoom-to 2e-9 --centre-to -0.7436438870371587,0.1318259042053
  -o "$out/f-%02d.png")
mkdir -p "$work/zoom/$out" "$work/zoom-local/$out"
(cd "$work/zoom" && "$array" --wait -c 2 --comment="two words; \$HOME" -- "${zoom[@]}") \
  || fail "render-array --wait"
(cd "$work/zoom-local" && "$render" "${zoom[@]}" >/dev/null 2>&1)
same_files "$work/zoom/$out" "$work/zoom-local/$out" "${frames[@]}"
[ ! -e "$work/zoom/x" ] || fail "an argument was run by a shell"
# Each task ran on the two CPUs it was given.
grep -l "^  2 threads$" "$work"/zoom/slurm-*.out | wc -l | grep -qx 6 \
  || fail "tasks did not use the CPUs Slurm gave them: $(grep -h threads "$work"/zoom/slurm-*.out)"

echo "== a poster in 4 bands, joined after the array"
poster=(--size 61x45 --iterations 200 --palette fire -o poster.png)
mkdir "$work/poster" "$work/poster-local"
(cd "$work/poster" && "$array" --tiles 4 --wait -c 2 -- "${poster[@]}") || fail "render-array --tiles"
(cd "$work/poster-local" && "$render" "${poster[@]}" >/dev/null 2>&1)
same_files "$work/poster" "$work/poster-local" poster.png
for i in 0 1 2 3; do [ -f "$work/poster/poster.tile-$i-of-4.png" ] || fail "band $i"; done

echo "== a task cancelled halfway; the resubmission redoes only its frame"
# Frame 5 takes over two seconds on a task's two processors, so that the cancel half a second
# after the task starts running lands before the frame is done, even on a loaded machine.
slow=(--size 240x180 --iterations 100000 --centre -0.7436438870371587,0.1318259042053
  --width 3 --frames 6 --zoom-to 1e-6 -o 'f-%02d.png')
mkdir "$work/killed"
cd "$work/killed"
: >first.log
"$array" --wait -c 2 -- "${slow[@]}" >first.log 2>&1 &
submitter=$!
job=""
for _ in $(seq 1 300); do
  # The cluster's arrays hold 4 tasks: frame 5 is task 1 of the second array.
  job="$(sed -n 's/^render-array: job array \([0-9]*\) (indexes from 4)$/\1/p' first.log)"
  [ -n "$job" ] && squeue -h -j "${job}_1" -t RUNNING -o %i 2>/dev/null | grep -q . && break
  sleep 0.1
done
[ -n "$job" ] || fail "no job array submitted: $(cat first.log)"
sleep 0.5
scancel "${job}_1"
status=0
wait "$submitter" || status=$?
[ "$status" -ne 0 ] || fail "render-array --wait succeeded with a task cancelled"
grep -q "missing frames: 5" first.log || fail "the missing frame is not named: $(cat first.log)"
[ ! -e f-05.png ] || fail "frame 5 finished before it was cancelled; the test needs a slower frame"
ls -A | grep -q '^\.' && fail "a temporary file was left: $(ls -A)"
before="$(stat -c '%n %i %y' f-00.png f-01.png f-02.png f-03.png f-04.png)"
# Frames that are there are kept only when asked to.
status=0
"$array" --wait -c 2 -- "${slow[@]}" >refused.log 2>&1 || status=$?
[ "$status" -eq 2 ] && grep -q "5 of 6 frames are there already: add --resume" refused.log \
  || fail "a rerun without --resume was not refused: $(cat refused.log)"
grep -q "job array" refused.log && fail "a refused rerun submitted: $(cat refused.log)"
"$array" --resume --wait -c 2 -- "${slow[@]}" >second.log 2>&1 \
  || fail "resubmission: $(cat second.log)"
grep -qx "render-array: submitting frames 5" second.log || fail "resubmitted more: $(cat second.log)"
[ "$(stat -c '%n %i %y' f-00.png f-01.png f-02.png f-03.png f-04.png)" = "$before" ] \
  || fail "frames that were there were written again"
mkdir "$work/killed-local"
(cd "$work/killed-local" && "$render" "${slow[@]}" >/dev/null 2>&1)
same_files "$work/killed" "$work/killed-local" "${frames[@]}"
# --resume among the render options, where ./render takes it, means the same.
"$array" --wait -- "${slow[@]}" --resume | grep -q "nothing to submit" \
  || fail "a finished array resubmitted"

echo "== a task that fails by itself stops the array, with its error"
# Frame 0 can be written (render-array checks the first file's folder before submitting);
# frame 1's folder is a file (a missing folder a sequence would make); frames 2 to 5 are
# written into FIFOs that nobody reads, so
# their tasks never end unless cancelled (without the stop, --wait waits until the test's
# time limit).
mkdir "$work/failing"
cd "$work/failing"
mkdir d00
: >d01
for k in 2 3 4 5; do mkdir "d0$k"; mkfifo "d0$k/f.png"; done
status=0
"$array" --wait -c 2 -- --size 48x36 --iterations 300 --frames 6 --zoom-to 1e-6 \
  -o 'd%02d/f.png' >failed.log 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "render-array --wait returned $status: $(cat failed.log)"
grep -q "^render-array: frame 1 failed" failed.log \
  && grep -q "render: output folder .*/d01 is not a folder" failed.log \
  || fail "the failed task and its error are not named: $(cat failed.log)"
jobs="$(sed -n 's/^render-array: job array \([0-9]*\).*/\1/p' failed.log | paste -sd,)"
[ -n "$jobs" ] && [ -z "$(squeue -h -j "$jobs" -o %i)" ] \
  || fail "tasks left in the queue: $(squeue -j "$jobs")"
# Each task ran once: none was requeued, the failed one not either.
[ "$(cat slurm-*.out | grep -c '^render-task: ')" -eq "$(ls slurm-*.out | wc -l)" ] \
  || fail "a task ran twice: $(cat slurm-*.out)"
echo "PASS"
