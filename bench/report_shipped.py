"""Sections of docs/BENCHMARKS.md about what ships: the Mandelbrot library as built
against its floor, the Java loops paired with it, render scaling beside the bare
loop's, and the render figures against the starting commit. Used by report.py."""

import os
import re
from collections import defaultdict

# A ratio to a physical floor below this is noise: the library does at least
# the floor's work. Below NOT_MPFR it is too far below to be scatter: the
# precision does not run on MPFR in that build (a hardware or fixed-width path).
NOISE = 1.0
NOT_MPFR = 0.8
DEFAULT_GOAL = 8.0
DEEP_GOAL = 1.15


def _tsv(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


def _median(v):
    v = sorted(v)
    if not v:
        return None
    m = len(v) // 2
    return v[m] if len(v) % 2 else (v[m - 1] + v[m]) / 2


def spread(values, digits=3):
    """median (lowest–highest) of the rounds."""
    if not values:
        return "n/a"
    return f"{_median(values):.{digits}f} ({min(values):.{digits}f}–{max(values):.{digits}f})"


def verdict(med):
    if med is None:
        return "n/a"
    if med < NOT_MPFR:
        return "faster than the MPFR floor: not MPFR at this precision"
    if med < NOISE:
        return "**below the floor: noise**"
    return "at or above the floor"


def shipped(res):
    """{(point, bits): [(floor, on, off), ...]} per round, and the passes per point."""
    rounds = defaultdict(list)
    passes = {}
    for r in _tsv(os.path.join(res, "shipped.tsv")):
        point, bits, _round, n = r[0], int(r[1]), r[2], int(r[3])
        rounds[(point, bits)].append(tuple(float(x) for x in r[4:7]))
        passes[point] = n
    return rounds, passes


def shipped_section(res, w, table, fmt):
    rounds, passes = shipped(res)
    w("## The Mandelbrot library as built against the arithmetic floor\n")
    if not rounds:
        w("Not measured.\n")
        return {}
    w("What ships: `libpv_*_mandelbrot` of this build (cycle detection on) and of a second build "
      "with `-DPV_CYCLE_DETECTION=OFF`, each opened with `dlopen` and called through its JNI "
      "export as a JVM calls it (`bench/shipped.cpp`, with a JNI environment that pins strings "
      "for free), against the floor: a bare loop of exactly the Mandelbrot pass "
      "(`bench/floor.hpp`: two `mpfr_sqr`, add, `mpfr_cmp`, sub, add, mul, `mpfr_mul_2ui`, add, "
      "`mpfr_swap`). A pass costs (time at cap N − time at cap 0) ÷ N on every side, so parsing "
      "and set-up cancel. Paired: each of 9 rounds times a block of each side back to back, in an "
      "order that rotates from round to round, and a ratio is the median of the rounds' ratios, "
      "with the lowest and highest round in brackets. Two points: a *bounded* orbit that never "
      f"escapes and never repeats ({passes.get('bounded', '?')} passes; c on the boundary of a "
      "Siegel disk, z on its invariant curve, so detection checks every pass and never stops "
      f"early) and an *escaping* one (c = −0.75 + 0.001i, {passes.get('escaping', '?')} passes). "
      f"A library cannot be faster than the floor of its own arithmetic: a median below "
      f"{NOISE:g} is flagged as noise (this machine is shared), one below {NOT_MPFR:g} means the "
      "library does not use MPFR at that precision.\n")
    out = {}
    for point in ("bounded", "escaping"):
        rows = []
        for (p, bits), v in sorted(rounds.items(), key=lambda kv: kv[0][1]):
            if p != point:
                continue
            on = [b / a for a, b, c in v]
            off = [c / a for a, b, c in v]
            det = [b / c for a, b, c in v]
            out[(point, bits)] = (_median(on), _median(off), _median(det))
            rows.append([bits, fmt(_median([a for a, _, _ in v])), fmt(_median([b for _, b, _ in v])),
                         fmt(_median([c for _, _, c in v])), spread(on), verdict(_median(on)),
                         spread(off), verdict(_median(off)), spread(det)])
        w(f"On the {point} orbit, nanoseconds per pass and ratios:\n")
        w(table(["bits", "floor", "library", "library without detection",
                 "library ÷ floor", "", "without detection ÷ floor", "", "with ÷ without detection"],
                rows) + "\n")
    return out


def java_pairs(java_rows):
    """{(subject, bits): (median, lowest, highest)} of the paired Java figures."""
    out = {}
    for r in java_rows:
        if r[0] in ("pass", "ratio") and len(r) >= 6:
            out[(r[1], int(r[2]))] = tuple(float(x) for x in r[3:6])
    return out


def _rate(text):
    m = re.search(r"([\d.]+)([kM]?) points/s", text or "")
    return float(m.group(1)) * {"": 1, "k": 1e3, "M": 1e6}[m.group(2)] if m else None


def _bits(text):
    m = re.search(r"precision (\d+) bits", text or "")
    return m.group(1) if m else "?"


def figures_section(res, w, table, fmt):
    """The render figures against the starting commit; returns the summary lines."""
    rows = _tsv(os.path.join(res, "figures.tsv"))
    second = _tsv(os.path.join(res, "second-call.tsv"))
    w("## The renderer against its starting commit\n")
    summary = []
    if not rows:
        w("Not measured: the starting commit could not be built.\n")
        return summary
    w("The renderer of this build and of commit 16877a0 (where the work on the renderer's speed "
      "started), built beside it from `git archive`, each jar on its own kernel libraries and launched "
      "as its own `./render` launched it (today's with its JVM options, `bench/render-in`), all "
      "processors, in alternating order, five rounds; points per second as each renderer "
      "reports them (the render phase, JVM start not included), and the ratio the median of the "
      "rounds' ratios. Views: the default one at 1600×1200 (cap 500) and the README's deep zoom "
      "(centre −0.10109636384562216 + 0.95628651080914i, width 10⁻¹³, cap 2000, 800×600). Each "
      "takes its automatic precision. "
      f"Goals: default view ≥ {DEFAULT_GOAL:g}×, deep zoom ≥ {DEEP_GOAL:g}×.\n")
    by = defaultdict(lambda: defaultdict(dict))
    lines = {}
    for view, side, rnd, line in rows:
        by[view][rnd][side] = _rate(line)
        lines[(view, side)] = line
    table_rows = []
    for view, goal in (("default", DEFAULT_GOAL), ("deep", DEEP_GOAL)):
        pairs = [v for v in by[view].values() if v.get("start") and v.get("now")]
        if not pairs:
            continue
        gains = [p["now"] / p["start"] for p in pairs]
        g = _median(gains)
        table_rows.append([view, _bits(lines.get((view, "start"))), fmt(_median([p["start"] for p in pairs]), 0),
                           _bits(lines.get((view, "now"))), fmt(_median([p["now"] for p in pairs]), 0),
                           spread(gains, 2), f"≥ {goal:g}×", "yes" if g >= goal else "**no**"])
        summary.append(f"- {'Default view at 1600×1200' if view == 'default' else 'Deep zoom'}: "
                       f"{g:.2f}× the starting commit's points per second (goal ≥ {goal:g}×): "
                       + ("**met**." if g >= goal else "**not met**."))
    w(table(["view", "bits then", "points/s then", "bits now", "points/s now", "now ÷ then",
             "goal", "met"], table_rows) + "\n")
    if second:
        w("`./render` (the default picture, 800×600) called twice in a row on an up-to-date build "
          "folder, the second call timed from start to exit: the wrapper (package check, CMake, "
          "the build step) plus the JVM and the render. The starting commit's wrapper configures "
          "CMake on every call; this one only when the folder is unconfigured or its last "
          "configure failed.\n")
        srows = []
        for side, ms, configured, line in second:
            m = re.search(r"cap \d+: ([\d.]+)s", line)
            own = float(m.group(1)) if m else None
            srows.append([{"start": "16877a0", "now": "this build"}.get(side, side),
                          f"{int(ms) / 1000:.2f}", f"{own:.1f}" if own is not None else "n/a",
                          f"{int(ms) / 1000 - own:.2f}" if own is not None else "n/a",
                          "every call" if side == "start" else ("yes" if configured == "yes" else "no")])
            if side == "now":
                summary.append(f"- `./render` on its second call: {int(ms) / 1000:.2f} s wall, "
                               + ("no configure step: **met**." if configured != "yes"
                                  else "it configured: **not met**."))
        w(table(["commit", "wall s", "render s (its own report)", "everything else s",
                 "configures"], srows) + "\n")
    return summary


def _chosen(needed):
    """The renderer's automatic choice (Precision.cheapestAtLeast), for the check below."""
    if needed <= 53:
        return 53
    if needed <= 64:
        return 64
    whole = (needed + 63) // 64 * 64
    return whole - 1 if needed < whole <= 192 else whole


def costs_section(res, w, table, fmt):
    """What a precision costs, and whether the renderer's choice is the cheapest."""
    per = defaultdict(list)
    for r in _tsv(os.path.join(res, "costs.tsv")):
        per[int(r[0])].append(float(r[2]))
    w("## What a precision costs\n")
    summary = []
    if not per:
        w("Not measured.\n")
        return summary
    cost = {b: _median(v) for b, v in per.items()}
    w("The Mandelbrot library as built, nanoseconds per pass on the bounded orbit at precisions "
      "on both sides of each limb boundary (`pv_bench_shipped costs`: every precision timed in "
      "each of 9 rounds, in an order that rotates; median, lowest and highest round). The "
      "renderer's automatic precision takes the bits that keep pixels apart plus 32, raised to "
      "53 or 64 where that is enough, otherwise up to three limbs to 64k − 1, or 64k where "
      "exactly 64k are needed, and from four limbs on to whole limbs.\n")
    mpfr = {}
    for b in (127, 128, 191, 192, 255, 256):
        for r in _tsv(os.path.join(res, f"mpfr-cost-{b}.tsv")):
            mpfr[b] = float(r[2])
    rows = [[b, f"{fmt(cost[b])} ({fmt(min(per[b]))}–{fmt(max(per[b]))})",
             f"{cost[b] / cost[53]:.2f}" if cost.get(53) else "n/a",
             fmt(mpfr[b], 0) if b in mpfr else ""] for b in sorted(cost)]
    w("The last column is MPFR's own cost, which the libraries pay beyond 1024 bits and for a "
      "call the other arithmetics decline: instructions per pass of the Mandelbrot kernel "
      "struct in MPFR (`pv_bench_passes` under callgrind, as in the instruction-share "
      "section).\n")
    w(table(["bits", "ns per pass", "÷ 53 bits", "MPFR instructions per pass"], rows) + "\n")
    for lo, hi in ((127, 128), (191, 192), (255, 256)):
        if lo in mpfr and hi in mpfr:
            d = 100 * (1 - mpfr[lo] / mpfr[hi])
            summary.append(f"- MPFR at {lo} bits against {hi}: {abs(d):.1f} % "
                           f"{'fewer' if d >= 0 else 'more'} instructions per pass.")
    measured = sorted(cost)
    checks = []
    for need in (40, 60, 100, 127, 128, 150, 191, 192, 250, 256, 300, 500, 512):
        pick = _chosen(need)
        options = [b for b in measured if b >= need]
        if pick not in cost or not options:
            continue
        best = min(options, key=lambda b: cost[b])
        slower = cost[pick] / cost[best]
        checks.append([need, pick, fmt(cost[pick]), best, fmt(cost[best]), f"{slower:.3f}",
                       "yes" if slower <= 1.03 else "**no**"])
    w("Is the choice the cheapest measured precision at or above each need (within 3 %)?\n")
    w(table(["bits needed", "chosen", "ns per pass", "cheapest measured", "ns per pass",
             "chosen ÷ cheapest", "cheapest"], checks) + "\n")
    bad = [c for c in checks if c[-1] != "yes"]
    summary.append("- The automatic precision is the cheapest measured at or above the need: "
                   + ("**met** at every need checked." if not bad else "**not met** for "
                      + ", ".join(f"{c[0]} bits (chose {c[1]}, {c[3]} is {c[5]}× cheaper)"
                                  for c in bad) + "."))
    return summary


def kernels_section(res, w, table, fmt, order, bits_list):
    """Every kernel per pass as the libraries run it; {(tag, bits): median ns}."""
    per = defaultdict(list)
    escapes = {}
    for r in _tsv(os.path.join(res, "kernels-shipped.tsv")):
        per[(r[0], int(r[1]))].append(float(r[4]))
        escapes.setdefault(r[0], set()).add(int(r[3]))
    if not per:
        return {}
    med = {k: _median(v) for k, v in per.items()}
    tags = [t for t in order if any(k[0] == t for k in med)]
    tags += sorted({k[0] for k in med} - set(tags))
    w("As the libraries run them (`pv_bench_shipped kernels`: the registry's call, the code of "
      "the export, with the arithmetic the build picks for the precision: hardware at 53 bits, "
      "fixed width at 128, MPFR beyond, where built), on each kernel's escaping point of the "
      "cycle-detection section (it never repeats, so detection checks every pass), per pass: "
      "(call until it escapes − call at cap 0) ÷ its escape count; every kernel and precision "
      "timed in each of 5 rounds in a rotating order, median and in brackets the lowest and "
      "highest round:\n")
    rows = []
    for t in tags:
        row = [t, "–".join(str(e) for e in sorted(escapes.get(t, [])))]
        for b in bits_list:
            v = per.get((t, b))
            row.append(f"{fmt(_median(v))} ({fmt(min(v))}–{fmt(max(v))})" if v else "n/a")
        rows.append(row)
    w(table(["kernel", "escape count"] + [f"{b} bits" for b in bits_list], rows) + "\n")
    w("![nanoseconds per pass of every kernel against precision, as the libraries run them]"
      "(bench-kernels.png)\n")
    return med


def whole_calls_section(res, w, table, fmt):
    """Detection on against off in the libraries as built, by instructions; summary lines."""
    rows = _tsv(os.path.join(res, "callgrind-whole.tsv"))
    summary = []
    if not rows:
        return summary
    w("### What the check costs in the libraries as built, by instructions\n")
    w("`pv_bench_whole_calls` (the registry's call: the export's code, with the arithmetic the "
      "build picks for the precision) of this build and of the `-DPV_CYCLE_DETECTION=OFF` build "
      "under `valgrind --tool=callgrind`, counting only inside the calls (`bench/callgrind_whole.py`). "
      "*view*: a 48×36 grid on [−0.752, −0.748] × [0.1, 0.12] where every pixel escapes (26 to "
      "about 400 passes, cap 10000); *orbit*: z = 0, c = −0.390540870218399 − 0.586787907346969i "
      "on the boundary of a Siegel disk, bounded and never repeating, cap 20000. Goals at 128 "
      "bits: at most 1 % extra on the view, 3 % on the orbit.\n")
    data = defaultdict(dict)
    fixed = {}
    for kind, bits, tag, on, off in rows:
        if kind.startswith("fixed"):
            fixed[(tag, kind, int(bits))] = (int(on) / 1000, int(off) / 1000)
        else:
            data[(tag, kind)][int(bits)] = int(on) / int(off)
    bits_list = sorted({b for v in data.values() for b in v})
    trows = [[tag, kind] + [f"{100 * (v[b] - 1):+.2f} %" if b in v else "n/a" for b in bits_list]
             for (tag, kind), v in data.items()]
    w("Instructions with detection ÷ without − 1:\n")
    w(table(["kernel", "points"] + [f"{b} bits" for b in bits_list], trows) + "\n")
    for kind, goal in (("view", 1.0), ("orbit", 3.0)):
        at = {tag: v[128] for (tag, k), v in data.items() if k == kind and 128 in v}
        if at:
            worst = max(at, key=at.get)
            extra = 100 * (at[worst] - 1)
            summary.append(f"- Detection at 128 bits on the {'escaping view' if kind == 'view' else 'bounded orbit'}"
                           f", by instructions in the libraries as built: at most +{extra:.2f} % "
                           f"({worst}), goal ≤ {goal:g} %: " + ("**met**." if extra <= goal else "**not met**."))
    if fixed:
        w("### The fixed cost of a call\n")
        w("`pv_bench_whole_calls`: 1000 calls at cap 0 (z = 0, c = 0.25 + 0.25i in its first two "
          "components), instructions inside the calls ÷ 1000: parsing, numbers, bound, one pass, "
          "release. *short*: c written `0.25`; *20 digits*: `0.25000000000000000001`, which the "
          "hardware path converts with the C library; *caller rounds up*: the 20-digit call made "
          "with upward rounding set in SSE and in the x87 unit, where the conversion's rounding is "
          "set to nearest for it (and for the exact cubic bound, its double evaluation). Under "
          "valgrind the hardware path is not taken (its probe finds the emulated units do not "
          "flag overflow as the processor does), so the 53- and 64-bit columns are the MPFR "
          "path's; the hardware path's calls are timed in its own section.\n")
        labels = {"fixed": "short", "fixed20": "20 digits", "fixed20up": "20 digits, caller rounds up"}
        fixed_bits = sorted({b for (_t, _k, b) in fixed})
        frows = []
        for tag, kind in sorted({(t, k) for (t, k, _b) in fixed},
                                key=lambda tk: (tk[0] != "mandelbrot", tk[0], list(labels).index(tk[1]))):
            frows.append([tag, labels[kind]] + [fmt(fixed[(tag, kind, b)][0], 0) if (tag, kind, b) in fixed
                                                else "" for b in fixed_bits])
        w(table(["kernel", "strings"] + [f"{b} bits" for b in fixed_bits], frows) + "\n")
        if ("mandelbrot", "fixed", 128) in fixed:
            on, off = fixed[("mandelbrot", "fixed", 128)]
            w(f"Without cycle detection, the short Mandelbrot call at 128 bits costs {fmt(off, 0)} "
              f"instructions ({fmt(on, 0)} with it).\n")
    return summary
