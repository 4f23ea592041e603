"""The fixed-width section of docs/BENCHMARKS.md, from the results of
bench/fixed_width.sh."""

import json
import os
import re

GOALS = {127: 0.45, 128: 0.45, 191: 0.6, 192: 0.6, 256: 0.45, 384: 0.5, 512: 0.6, 1024: 0.75,
         1088: 0.75, 2048: 0.85, 4096: 0.9}
# Goals on the time ratio too (bounded orbit, worst kernel), for the run-time
# limb counts.
TIME_GOALS = {1088: 0.75, 2048: 0.85, 4096: 0.9}
MISIUREWICZ = "the centre of /work/shared/views/misiurewicz-5-2.txt"

# The rendered views (bench/fixed_width.sh): name, description, goal for the
# rate with ÷ without the fixed-width path (None: shown, no goal).
VIEWS = [
    ("deep", "The README's deep-zoom view (`--centre -0.10109636384562216,0.95628651080914 "
     "--width 1e-13 --iterations 2000`, 127 bits chosen automatically)", None),
    ("w50", "A 640×480 view at width 1e-50 (cap 3000, 256 bits chosen automatically)", 2.0),
    ("w100", "A 640×480 view at width 1e-100 (cap 3000, 384 bits chosen automatically)", 2.0),
    ("w300", "A 320×240 view at width 1e-300 around " + MISIUREWICZ +
     " (cap 4000, 1088 bits chosen automatically)", 1.6),
    ("w600", "A 160×120 view at width 1e-600 around " + MISIUREWICZ +
     " (cap 4000, 2048 bits chosen automatically)", 1.3),
]


def _pairs(res):
    """{(tag, bits, point): (mpfr ns, fixed ns, ratio)} from the paired timings."""
    path = os.path.join(res, "fixed-width.json")
    if not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median" or b.get("error_occurred"):
            continue
        parts = b["run_name"].split("/")
        out[(parts[1], int(parts[2]), int(parts[3]))] = (b["mpfr_ns"], b["fixed_ns"], b["ratio"])
    return out


def _rate(line):
    m = re.search(r"([\d.]+)([kM]?) points/s", line)
    return float(m.group(1)) * {"": 1, "k": 1e3, "M": 1e6}[m.group(2)] if m else None


def section(res, w, table, fmt):
    """Writes the section; returns summary lines for the goals."""
    rows_cg = []
    path = os.path.join(res, "callgrind-fixed-width.tsv")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            rows_cg = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    pairs = _pairs(res)
    if not rows_cg and not pairs:
        return []
    w("## Fixed-width arithmetic against MPFR, per pass\n")
    w("Precisions of 65 to 4096 bits run in the fixed-width arithmetic (`frame/fixed_width.hpp`). "
      "Instructions: `valgrind --tool=callgrind` on `pv_bench_fixed_width --passes mpfr|fixed "
      "TAG BITS CAP` at caps 200 and 400 on the calm point, the difference over 200 passes "
      "(`bench/callgrind_fixed_width.py`). Times: `pv_bench_fixed_width`, both arithmetics in "
      "alternation in one process, median of 3; *bounded* is the calm point (200 passes), "
      "*escaping* the late-escaping point run to its escape. Times come from whatever load the "
      "machine carries while they run; the instruction counts are repeatable.\n")
    rows = []
    for tag, bits, m, x, r in rows_cg:
        t0 = pairs.get((tag, int(bits), 0))
        t1 = pairs.get((tag, int(bits), 1))
        rows.append([tag, bits, fmt(float(m), 0), fmt(float(x), 0), r,
                     f"{t0[2]:.3f}" if t0 else "n/a", f"{t1[2]:.3f}" if t1 else "n/a"])
    w(table(["kernel", "bits", "MPFR instr.", "fixed instr.", "instr. ratio",
             "time ratio, bounded", "time ratio, escaping"], rows) + "\n")

    summary = []
    for bits, goal in sorted(GOALS.items()):
        worst = max((float(r[4]), r[0]) for r in rows_cg if int(r[1]) == bits) if rows_cg else None
        if worst:
            verdict = "met" if worst[0] <= goal else "NOT met"
            summary.append(f"- Fixed-width at {bits} bits, instructions per pass ≤ {goal} of MPFR's "
                           f"in every kernel: {verdict} (worst {worst[0]:.3f}, {worst[1]}).")
    for bits, goal in sorted(TIME_GOALS.items()):
        times = [(v[2], tag) for (tag, b, point), v in pairs.items() if b == bits and point == 0]
        if times:
            worst = max(times)
            verdict = "met" if worst[0] <= goal else "NOT met"
            summary.append(f"- Fixed-width at {bits} bits, time per pass (bounded) ≤ {goal} of MPFR's "
                           f"in every kernel: {verdict} (worst {worst[0]:.3f}, {worst[1]}).")

    render = os.path.join(res, "render-fixed-width.tsv")
    if os.path.exists(render):
        with open(render, encoding="utf-8") as f:
            lines = [line.rstrip("\n").split("\t") for line in f if line.strip()]
        same_path = os.path.join(res, "render-fixed-width-same.tsv")
        same = {}
        if os.path.exists(same_path):
            with open(same_path, encoding="utf-8") as f:
                same = dict(line.rstrip("\n").split("\t") for line in f if line.strip())
        for view, what, goal in VIEWS:
            rows = [l[1:] for l in lines if l[0] == view]
            if not rows:
                continue
            w(f"{what} rendered on the libraries with and without the fixed-width path, three "
              "rounds in alternating order:\n")
            w(table(["round", "arithmetic", "renderer line"], rows) + "\n")
            fixed = [_rate(r[2]) for r in rows if r[1] == "fixed"]
            mpfr = [_rate(r[2]) for r in rows if r[1] == "mpfr"]
            if fixed and mpfr and all(fixed) and all(mpfr):
                speed = (sum(fixed) / len(fixed)) / (sum(mpfr) / len(mpfr))
                identical = same.get(view, "n/a")
                w(f"Mean rate with ÷ without: {speed:.2f}; the same picture: {identical}.\n")
                line = (f"- View {view}, points per second with ÷ without the fixed-width path: "
                        f"{speed:.2f}")
                if goal is not None:
                    line += f" (goal ≥ {goal}: {'met' if speed >= goal else 'NOT met'})"
                summary.append(line + f"; identical images: {identical}.")
    return summary
