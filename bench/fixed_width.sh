#!/usr/bin/env bash
# The fixed-width arithmetic against MPFR, for bench/run:
#   bench/fixed_width.sh BUILD NOFIXED RESULTS [PIN...]
# BUILD holds the release build with the fixed-width path (its benchmarks and
# renderer); NOFIXED receives a copy of the libraries built without it. Writes
# to RESULTS:
#   fixed-width.json              paired times per pass, every kernel and precision
#   callgrind-fixed-width.tsv     instructions per pass in either arithmetic
#   render-fixed-width.tsv        three views rendered on both libraries in
#                                 alternation (view, round, mode, line)
#   render-fixed-width-same.tsv   per view, whether the two pictures are the
#                                 same file
# PIN is the command prefix that keeps timed runs on one processor.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1" nofixed="$2" results="$3"
shift 3
pin=("$@")
jobs="${PV_BENCH_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}"

mkdir -p "$nofixed"
cmake -S "$root" -B "$nofixed" -DCMAKE_BUILD_TYPE=Release -DPV_BUILD_TESTS=OFF \
  -DPV_BUILD_BENCHMARKS=OFF -DPV_FIXED_WIDTH=OFF -DPV_ARM64=OFF >"$nofixed/bench-build.log" 2>&1 \
  || { cat "$nofixed/bench-build.log" >&2; exit 1; }
cmake --build "$nofixed" -j "$jobs" >>"$nofixed/bench-build.log" 2>&1 \
  || { tail -50 "$nofixed/bench-build.log" >&2; exit 1; }

tags="$("$build/bench/pv_bench_passes" --tags)"
"${pin[@]}" "$build/bench/pv_bench_fixed_width" --benchmark_min_time=0.05 \
  --benchmark_out="$results/fixed-width.json" --benchmark_out_format=json \
  >"$results/fixed-width.txt"
# shellcheck disable=SC2086
python3 "$root/bench/callgrind_fixed_width.py" "$build/bench/pv_bench_fixed_width" \
  "$results/callgrind-fixed-width.tsv" $tags

# Three views, each rendered on both libraries, three rounds in alternating
# order: the README's deep zoom (127 bits), and 640x480 views at width 1e-50
# and 1e-100 (256 and 384 bits chosen automatically, cap 3000). At 320x240
# such a view takes a tenth of a second with the fixed-width path, and the
# renderer's own start (threads, compiling its Java) shows in the rate.
# Two deeper ones around a Misiurewicz point (shared/views), at 1088 and
# 2048 bits, small enough for MPFR to render in seconds.
centre=-0.10109636384562216,0.95628651080914
views=(
  "deep --centre $centre --width 1e-13 --iterations 2000"
  "w50 --centre $centre --width 1e-50 --size 640x480 --iterations 3000"
  "w100 --centre $centre --width 1e-100 --size 640x480 --iterations 3000"
)
misiurewicz="${PV_MISIUREWICZ_VIEW:-$root/../shared/views/misiurewicz-5-2.txt}"
if [ -f "$misiurewicz" ]; then
  deep="$(head -n 1 "$misiurewicz")"
  views+=(
    "w300 --centre $deep --width 1e-300 --size 320x240 --iterations 4000"
    "w600 --centre $deep --width 1e-600 --size 160x120 --iterations 4000"
  )
fi
if [ -f "$build/plexivue-render.jar" ]; then
  : >"$results/render-fixed-width.tsv"
  : >"$results/render-fixed-width-same.tsv"
  for line in "${views[@]}"; do
    read -r -a args <<<"$line"
    view="${args[0]}"
    for round in 1 2 3; do
      modes=(fixed mpfr)
      [ $((round % 2)) -eq 0 ] && modes=(mpfr fixed)
      for mode in "${modes[@]}"; do
        dir="$build"
        [ "$mode" = mpfr ] && dir="$nofixed"
        line="$("$root/bench/render-in" "$dir" "${args[@]:1}" \
          -o "$results/render-$view-$mode.png" 2>&1 | grep 'points/s')"
        printf '%s\t%s\t%s\t%s\n' "$view" "$round" "$mode" "$line" >>"$results/render-fixed-width.tsv"
      done
    done
    same=no
    cmp -s "$results/render-$view-fixed.png" "$results/render-$view-mpfr.png" && same=yes
    printf '%s\t%s\n' "$view" "$same" >>"$results/render-fixed-width-same.tsv"
  done
fi
