#!/usr/bin/env bash
# The row engine against the host path, for bench/run (and runnable alone once BUILD is
# built):
#   bench/engine.sh BUILD RESULTS [PIN...]
# On six views (the default at 1600x1200, the README's deep zoom at 127 bits, and views at
# width 1e-50 and 1e-100 on a boundary point, at the automatic cap and at cap 100), one JVM of plexivue.render.compute.EngineBench
# per view, which warms up and then times, in rotating order, the host path, the row engine
# and the row engine with the escape detail, comparing every count; then ./render once with
# each engine, whose pictures must be the same bytes. Writes RESULTS/engine.tsv, lines:
#   jvm  VIEW  a line of EngineBench's results (see its documentation)
#   png  VIEW  yes|no (the two engines' pictures the same bytes)
#   args  VIEW  the render options of the view
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1" results="$2"
shift 2
pin=("$@")
bench_name=engine.sh
# shellcheck source=bench/jars.sh
source "$root/bench/jars.sh"
# A Misiurewicz point of preperiod 5 and period 2, on the boundary, to 130 digits: a view
# centred there has structure at every width down to about 1e-125.
centre="-0.17589070597346185703667655342935740387113086812159017521971291563577182222632052910935556553517157561540610482691813317231268870160,1.0866248318613787132876919775624678048963225666092523356308196813877242161683126010281659335261171301728282340755004598185972428113"
java_args=(-XX:+UseSerialGC -Djava.awt.headless=true -Dplexivue.FractalLoops.libraryPath="$build/lib")
tsv="$results/engine.tsv"
: >"$tsv"
declare -A views=(
  [default]="--size 1600x1200"
  [deep]="--centre -0.10109636384562216,0.95628651080914 --width 1e-13 --iterations 2000"
  [1e-50]="--centre $centre --width 1e-50 --size 320x240 --iterations auto"
  [1e-100]="--centre $centre --width 1e-100 --size 320x240 --iterations auto"
  [1e-50-short]="--centre $centre --width 1e-50 --size 320x240 --iterations 100"
  [1e-100-short]="--centre $centre --width 1e-100 --size 320x240 --iterations 100"
)
for view in default deep 1e-50 1e-100 1e-50-short 1e-100-short; do
  # shellcheck disable=SC2206
  args=(${views[$view]})
  printf 'args\t%s\t%s\n' "$view" "$(sed 's/--centre [^ ]\{60\}[^ ]*/--centre (boundary point)/' <<<"${views[$view]}")" >>"$tsv"
  "${pin[@]}" java "${java_args[@]}" -cp "$jars" \
    plexivue.render.compute.EngineBench --results "$results/engine-$view.tsv" --rounds 5 \
    "${args[@]}" >/dev/null
  while IFS= read -r line; do printf 'jvm\t%s\t%s\n' "$view" "$line" >>"$tsv"; done \
    <"$results/engine-$view.tsv"
  for engine in host rows; do
    "${pin[@]}" "$root/bench/render-in" "$build" "${args[@]}" --engine "$engine" \
      -o "$results/engine-$view-$engine.png" >/dev/null 2>&1
  done
  same=no
  cmp -s "$results/engine-$view-host.png" "$results/engine-$view-rows.png" && same=yes
  printf 'png\t%s\t%s\n' "$view" "$same" >>"$tsv"
done
