#!/usr/bin/env bash
# The automatic cap against a render at the cap it ends on, for bench/run (and runnable alone
# once BUILD is built):
#   bench/raise.sh BUILD RESULTS [PIN...]
# Three views, one JVM of plexivue.render.compute.RaiseBench each: seahorse valley at 1e-25,
# the view of ../shared/views/misiurewicz-5-2.txt at 1e-100 (skipped where that file is
# missing; PV_BENCH_VIEW names another) and a view wholly inside the set at 1e-60. Writes
# RESULTS/raise.tsv, lines:  VIEW  a line of RaiseBench's results (see its documentation).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1" results="$2"
shift 2
pin=("$@")
bench_name=raise.sh
# shellcheck source=bench/jars.sh
source "$root/bench/jars.sh"
java_args=(-XX:TieredStopAtLevel=1 -Djava.awt.headless=true -Dplexivue.FractalLoops.libraryPath="$build/lib")
tsv="$results/raise.tsv"
: >"$tsv"
declare -A views=(
  [seahorse]="--centre -0.743643887037158704752191506114774,0.131825904205311970493132056385139 --width 1e-25 --size 400x300"
  [inside]="--centre -0.1,0.1 --width 1e-60 --size 320x240"
)
order=(seahorse)
file="${PV_BENCH_VIEW:-$root/../shared/views/misiurewicz-5-2.txt}"
if [ -f "$file" ]; then
  # 140 digits of each coordinate: enough at width 1e-100.
  IFS=, read -r x y <"$file"
  views[deep]="--centre ${x:0:140},${y:0:140} --width 1e-100 --size 320x240"
  order+=(deep)
fi
order+=(inside)
for view in "${order[@]}"; do
  # shellcheck disable=SC2206
  args=(${views[$view]})
  "${pin[@]}" java "${java_args[@]}" -cp "$jars" \
    plexivue.render.compute.RaiseBench --results "$results/raise-$view.tsv" --rounds 3 \
    "${args[@]}" --iterations auto >/dev/null
  while IFS= read -r line; do printf '%s\t%s\n' "$view" "$line" >>"$tsv"; done <"$results/raise-$view.tsv"
done
