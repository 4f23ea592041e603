#!/usr/bin/env bash
# What each colouring costs against histogram, for bench/run (and runnable alone once BUILD
# is built):
#   bench/colouring.sh BUILD RESULTS [PIN...]
# On two views (the default at 6400x4800, and width 1e-50 on a boundary point at the
# automatic cap, 1024x768), first ./render once per colouring (histogram, cyclic, smooth,
# distance, shaded, and smooth with --interior period) into RESULTS/colouring-VIEW-SIDE.png;
# then one JVM of plexivue.render.compute.ColouringBench per view, with the JVM options
# ./render gives the jar, which warms up and then times, in rotating order, each colouring's
# render and picture, checks each side's pictures the same from round to round and against
# the PNG, and each side's counts against histogram's. Writes RESULTS/colouring.tsv, lines:
#   jvm  VIEW  a line of ColouringBench's results (see its documentation)
#   args  VIEW  the render options of the view
# The deep view's centre is the first line of PV_BENCH_VIEW (default
# ../shared/views/misiurewicz-5-2.txt beside the repository); without it that view is left out.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1" results="$2"
shift 2
pin=("$@")
bench_name=colouring.sh
# shellcheck source=bench/jars.sh
source "$root/bench/jars.sh"
view_file="${PV_BENCH_VIEW:-$root/../shared/views/misiurewicz-5-2.txt}"
# As ./render runs the jar (C1 alone), on the build's libraries.
java_args=(-XX:TieredStopAtLevel=1 -Djava.awt.headless=true
  -Dplexivue.FractalLoops.libraryPath="$build/lib")
tsv="$results/colouring.tsv"
: >"$tsv"
declare -A views=([default]="--size 6400x4800")
declare -A rounds=([default]=7 [deep]=11)
order=(default)
if [ -f "$view_file" ]; then
  centre="$(head -1 "$view_file" | tr -d '[:space:]')"
  views[deep]="--centre $centre --width 1e-50 --size 1024x768 --iterations auto"
  order+=(deep)
else
  echo "bench/colouring.sh: $view_file is missing: the deep view is left out" >&2
fi
sides=(histogram cyclic smooth distance shaded period)
for view in "${order[@]}"; do
  # shellcheck disable=SC2206
  args=(${views[$view]})
  shown="$(sed 's/--centre [^ ]\{60\}[^ ]*/--centre (boundary point)/' <<<"${views[$view]}")"
  printf 'args\t%s\t%s\n' "$view" "$shown" >>"$tsv"
  shipped="$results/colouring-$view-"
  for side in "${sides[@]}"; do
    colouring=(--colouring "$side")
    [ "$side" = period ] && colouring=(--colouring smooth --interior period)
    "${pin[@]}" "$root/bench/render-in" "$build" "${args[@]}" "${colouring[@]}" \
      -o "$shipped$side.png" >/dev/null 2>&1
  done
  "${pin[@]}" java "${java_args[@]}" -cp "$jars" \
    plexivue.render.compute.ColouringBench --results "$results/colouring-$view.tsv" \
    --rounds "${rounds[$view]}" --shipped "$shipped" "${args[@]}" >/dev/null
  while IFS= read -r line; do printf 'jvm\t%s\t%s\n' "$view" "$line" >>"$tsv"; done \
    <"$results/colouring-$view.tsv"
done
