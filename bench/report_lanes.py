#!/usr/bin/env python3
"""The section "53-bit pixels in vector lanes" of docs/BENCHMARKS.md from
RESULTS/lanes.tsv (bench/lanes.sh): passes per second of every kernel and the
views' times at every level against the scalar path, and ./render's default
picture with and without lanes.

Usage: bench/report_lanes.py RESULTS"""
import os
import statistics
import sys

BOUNDED_GOAL = 5.0
DEFAULT_VIEW_GOAL = 3.0
# The level a job takes by default where the processor has it.
DEFAULT_ORDER = ("avx2", "neon", "sse2")
VIEWS = {
    "default-1600x1200": "the default view, 1600×1200, cap 500, counts and continuation",
    "default-counts-only": "the same, counts only",
    "inside-cap-20000": "inside the set, 400×300, cap 20000",
    "julia-800x600": "the Julia set of −0.8 + 0.156i, 800×600, cap 500",
}


def read(results):
    passes, views, render, same = {}, {}, {}, "n/a"
    with open(os.path.join(results, "lanes.tsv")) as f:
        for line in f:
            p = line.rstrip("\n").split("\t")
            if p[0] == "passes":
                passes.setdefault((p[1], p[2]), {})[p[3]] = (float(p[4]), float(p[5]), p[6])
            elif p[0] == "view":
                views.setdefault(p[1], {})[p[2]] = (float(p[3]), float(p[4]), p[5])
            elif p[0] == "render":
                render.setdefault(p[1], []).append(float(p[3]))
            elif p[0] == "render-same":
                same = p[1]
    return passes, views, render, same


def section(res, w, table=None):
    """Writes the section through w; returns the summary lines (one per goal)."""
    if not os.path.exists(os.path.join(res, "lanes.tsv")):
        return []
    text, summary = lines(res)
    w(text + "\n")
    return [line + "\n" for line in summary]


def lines(results):
    passes, views, render, same = read(results)
    levels = []
    for by in list(passes.values()) + list(views.values()):
        for level in by:
            if level not in levels:
                levels.append(level)
    default = next((l for l in DEFAULT_ORDER if l in levels), None)
    out = ["## 53-bit pixels in vector lanes", "",
           "`bench/lanes.sh`: `pv_bench_lanes` on one processor opens one row-engine job per "
           "level (`PV_LANES`) and runs the same pixels on each, the levels in a rotating order "
           "in each of five rounds, 1024 pixels per call as the JNI entry feeds a job; medians. "
           "Every run's counts and escape detail are compared with the scalar run's, bit for bit "
           "(*same*). Passes per second: 64 pixels on one orbit, either the bounded orbit (a "
           "Siegel-disk orbit that never escapes or repeats, cap 200000) or each kernel's late "
           "escaping point (a few thousand passes); a pass is one escape test. "
           f"The default level here is {default}; AVX-512 runs only where forced (see below).", ""]
    out += ["| kernel | orbit | " + " | ".join(levels) + " | same |",
            "|---|---|" + "---|" * len(levels) + "---|"]
    for (kernel, orbit), by in passes.items():
        cells = []
        for l in levels:
            if l not in by:
                cells.append("")
            elif l == "scalar":
                cells.append(f"{by[l][0] / 1e9:.2f} G/s")
            else:
                cells.append(f"{by[l][0] / 1e9:.2f} G/s ({by[l][1]:.2f}×)")
        ok = all(v[2] == "yes" for v in by.values())
        out.append(f"| {kernel} | {orbit} | " + " | ".join(cells) + f" | {'yes' if ok else 'no'} |")
    out += ["", "Whole views, one processor, seconds (× the scalar path):", "",
            "| view | " + " | ".join(levels) + " | same |", "|---|" + "---|" * len(levels) + "---|"]
    for view, label in VIEWS.items():
        if view not in views:
            continue
        by = views[view]
        cells = [f"{by[l][0]:.3f}" + ("" if l == "scalar" else f" ({by[l][1]:.2f}×)") if l in by else ""
                 for l in levels]
        ok = all(v[2] == "yes" for v in by.values())
        out.append(f"| {label} | " + " | ".join(cells) + f" | {'yes' if ok else 'no'} |")
    summary = []
    if default is not None:
        bounded = passes.get(("mandelbrot", "bounded"), {}).get(default)
        if bounded:
            met = bounded[1] >= BOUNDED_GOAL
            summary.append(f"- Passes per second per core on the bounded orbit, {default} ÷ scalar ≥ "
                           f"{BOUNDED_GOAL:g}×: **{'met' if met else 'not met'}**: {bounded[1]:.2f}×.")
        view = views.get("default-1600x1200", {}).get(default)
        if view:
            met = view[1] >= DEFAULT_VIEW_GOAL
            summary.append(f"- The default view at 1600×1200, {default} ÷ the scalar path ≥ "
                           f"{DEFAULT_VIEW_GOAL:g}×: **{'met' if met else 'not met'}**: {view[1]:.2f}×.")
        ok = all(v[2] == "yes" for by in list(passes.values()) + list(views.values()) for v in by.values())
        summary.append(f"- Every count and detail the scalar path's at every level: **{'met' if ok else 'not met'}**.")
    if render.get("scalar") and render.get("default"):
        ratio = statistics.median(d / s for d, s in zip(render["default"], render["scalar"]))
        out += ["", f"`./render`'s default picture at 1600×1200 on every processor, "
                f"`PV_LANES=scalar` and the default level alternating, {len(render['scalar'])} rounds: "
                f"{statistics.median(render['scalar']):.1f} M and {statistics.median(render['default']):.1f} M "
                f"points per second, {ratio:.2f}×; the pictures the same bytes: {same}. At this size "
                "the whole render takes about 0.1 s, most of it in Java (colouring, the picture, the "
                "blocks), so the lanes' share of it is small."]
    out += ["", "AVX-512: GCC 12 compiles the eight-lane comparisons of the pass (the escape test) "
            "one lane at a time, through scalar comparisons, where it compiles the four-lane ones "
            "of AVX2 to one instruction. So AVX-512 runs slower than AVX2 here, and a job takes it "
            "only when `PV_LANES=avx512` forces it."]
    return "\n".join(out), summary


if __name__ == "__main__":
    text, summary = lines(sys.argv[1])
    print(text)
    print()
    print("\n".join(summary))
