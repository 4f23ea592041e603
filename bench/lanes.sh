#!/usr/bin/env bash
# The row engine's 53-bit pixels in vector lanes against one pixel at a time, for bench/run
# (and runnable alone once BUILD is built):
#   bench/lanes.sh BUILD RESULTS [PIN...]
# pv_bench_lanes on one processor (every level this processor has against the scalar path,
# interleaved, every count and detail compared), then ./render's default picture at
# 1600x1200 with PV_LANES=scalar and with the default level, alternating, three rounds, on
# every processor; the pictures must be the same bytes. Writes RESULTS/lanes.tsv: the lines
# of pv_bench_lanes, then
#   render  LEVEL  ROUND  POINTS_PER_SECOND
#   render-same  yes|no
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1" results="$2"
shift 2
pin=("$@")
tsv="$results/lanes.tsv"
"${pin[@]}" "$build/bench/pv_bench_lanes" 5 >"$tsv"
for round in 1 2 3; do
  for level in scalar default; do
    line="$(if [ "$level" = scalar ]; then export PV_LANES=scalar; fi
            "$root/bench/render-in" "$build" --size 1600x1200 -o "$results/lanes-$level.png" 2>&1 \
              | grep 'points/s')"
    rate="$(sed -n 's/.* \([0-9.]*\)M points\/s.*/\1/p' <<<"$line")"
    printf 'render\t%s\t%s\t%s\n' "$level" "$round" "$rate" >>"$tsv"
  done
done
same=no
cmp -s "$results/lanes-scalar.png" "$results/lanes-default.png" && same=yes
printf 'render-same\t%s\n' "$same" >>"$tsv"
