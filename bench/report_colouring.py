"""What each colouring costs against histogram, for docs/BENCHMARKS.md, from the results of
bench/colouring.sh. Run alone, it prints the section:
    python3 bench/report_colouring.py RESULTS"""

import os
import sys
from collections import defaultdict

# view: label, and {side: goal} for the time ÷ histogram's
VIEWS = {
    "default": ("the default view", {}),
    "deep": ("width 1e-50 on a boundary point (preperiod 5, period 2), automatic cap",
             {"smooth": 1.15, "distance": 1.6}),
}
# side: (what ./render passes, the escape detail it computes)
SIDES = {
    "histogram": ("`--colouring histogram`", "none"),
    "cyclic": ("`--colouring cyclic`", "none"),
    "smooth": ("`--colouring smooth` (the default)", "continuous count"),
    "distance": ("`--colouring distance`", "continuous count, derivative"),
    "shaded": ("`--colouring shaded`", "continuous count, derivative"),
    "period": ("`--interior period` (with smooth)", "continuous count, periods"),
}


def _median(values):
    v = sorted(values)
    mid = len(v) // 2
    return v[mid] if len(v) % 2 else (v[mid - 1] + v[mid]) / 2


def _load(path):
    """per view: seconds {round: {side: s}}, picture {round: {side: s}}, checks, job, args."""
    views = defaultdict(lambda: {"seconds": defaultdict(dict), "picture": defaultdict(dict),
                                 "same": {}, "counts": {}, "shipped": {}, "job": None,
                                 "args": ""})
    with open(path, encoding="utf-8") as f:
        for line in f:
            r = line.rstrip("\n").split("\t")
            if len(r) < 3:
                continue
            v = views[r[1]]
            if r[0] == "args":
                v["args"] = r[2]
                continue
            if r[0] != "jvm":
                continue
            kind = r[2]
            if kind.isdigit() and len(r) >= 6:
                v["seconds"][int(kind)][r[3]] = float(r[5])
            elif kind == "picture" and len(r) >= 6:
                v["picture"][int(r[3])][r[4]] = float(r[5])
            elif kind in ("same", "counts") and len(r) >= 6:
                v[kind][r[3]] = (int(r[4]), int(r[5]))
            elif kind == "shipped" and len(r) >= 5:
                v["shipped"][r[3]] = r[4]
            elif kind == "job" and len(r) >= 6:
                v["job"] = (r[3], r[4], r[5])
    return views


def _ratios(v, side):
    """The side's time ÷ histogram's, one per round (both timed in that round)."""
    return [s[side] / s["histogram"] for s in v["seconds"].values()
            if side in s and "histogram" in s]


def _render_ratios(v, side):
    """The same without the picture step: the counts and detail (and raise) alone."""
    out = []
    for k, s in v["seconds"].items():
        p = v["picture"].get(k, {})
        if side in s and "histogram" in s and side in p and "histogram" in p:
            out.append((s[side] - p[side]) / (s["histogram"] - p["histogram"]))
    return out


def _spread(values, floor=None):
    text = f"{_median(values):.3f}× ({min(values):.3f}–{max(values):.3f})"
    if floor is not None and _median(values) < floor:
        text += f", below its floor {floor:.3f}: noise"
    return text


def _floor(v, side):
    """The least the ratio can be: cyclic computes histogram's counts, so it costs at least
    histogram's render without its picture; the others compute those counts and more."""
    if side != "cyclic":
        return 1.0
    shares = [1 - v["picture"][k]["histogram"] / s["histogram"]
              for k, s in v["seconds"].items()
              if "histogram" in s and "histogram" in v["picture"].get(k, {})]
    return _median(shares) if shares else None


def section(res, w, table):
    """Writes the section; returns the summary lines (one per goal)."""
    path = os.path.join(res, "colouring.tsv")
    if not os.path.exists(path):
        return []
    views = _load(path)
    w("## What each colouring costs\n")
    w("Each colouring's picture as `./render` makes it, in one warm JVM with the JVM options "
      "`./render` gives the jar (`plexivue.render.compute.ColouringBench`, "
      "`bench/colouring.sh`): the counts by the row engine on every processor, with the escape "
      "detail that colouring needs (none for histogram and cyclic; the continuous count, a few "
      "passes on past each escape, for smooth; the derivative too for distance and shaded; the "
      "periods of the samples at the cap for `--interior period`), the automatic cap raised as "
      "the renderer raises it, and the colours (`Pictures.image`); not the PNG's encoding, "
      "which is the same for all. After a warm-up, every colouring once a round in rotating "
      "order, the heap collected between timings. Each ratio is the colouring's time ÷ "
      "histogram's in the same round: the median over the rounds, the lowest and highest in "
      "brackets. Seconds are medians; *of which picture* is the time in `Pictures.image`, "
      "on one thread. "
      "Every timed picture is compared with its colouring's first, every colouring's counts "
      "with histogram's, and each picture with the PNG `./render` wrote for it.\n")
    summary = []
    for key, (label, goals) in VIEWS.items():
        v = views.get(key)
        if v is None or not v["seconds"]:
            continue
        size, bits, cap = v["job"] or ("?", "?", "?")
        rounds = len(v["seconds"])
        w(f"### {label[0].upper() + label[1:]}\n")
        w(f"{size}, {bits} bits, cap {cap} (the cap the picture ends on), {rounds} rounds; "
          f"`{v['args']}`.\n")
        rows = []
        for side, (option, detail) in SIDES.items():
            times = [s[side] for s in v["seconds"].values() if side in s]
            if not times:
                continue
            pictures = [p[side] for p in v["picture"].values() if side in p]
            ratios = _ratios(v, side)
            goal = goals.get(side)
            if side == "histogram":
                cost = render = "1 (the base)"
            else:
                cost = _spread(ratios, _floor(v, side))
                renders = _render_ratios(v, side)
                render = _spread(renders, None if side == "cyclic" else 1.0) if renders else "–"
            same = v["same"].get(side)
            counts = v["counts"].get(side)
            rows.append([option, detail, f"{_median(times):.3f}",
                         f"{_median(pictures):.3f}" if pictures else "–", cost, render,
                         f"≤ {goal:g}×" if goal else "–",
                         (f"{same[1] - same[0]} of {same[1]}" if same else "?"),
                         ("yes" if counts[0] == 0 else f"**no** ({counts[0]} differ)")
                         if counts else "?",
                         v["shipped"].get(side, "?")])
            if goal is not None:
                med = _median(ratios)
                checked = (same and same[0] == 0 and counts and counts[0] == 0
                           and v["shipped"].get(side) == "yes")
                summary.append(
                    f"- {side[0].upper() + side[1:]} ≤ {goal:g}× the time of histogram on "
                    f"{label}: " + ("**met**" if med <= goal else "**not met**")
                    + f": {med:.3f}× ({min(ratios):.3f}–{max(ratios):.3f} over {len(ratios)} "
                    f"rounds); pictures the same every round, as `./render`'s, counts as "
                    f"histogram's: {'yes' if checked else '**no**'}.")
        w(table(["colouring", "escape detail", "seconds, all", "of which picture",
                 "÷ histogram", "without the picture, ÷ histogram's", "goal",
                 "pictures the same as the first", "counts as histogram's",
                 "picture as `./render`'s"], rows) + "\n")
        share = {}
        for side in ("histogram", "smooth"):
            parts = [p[side] / v["seconds"][k][side] for k, p in v["picture"].items()
                     if side in p and side in v["seconds"].get(k, {})]
            if parts:
                share[side] = _median(parts)
        detail = {side: _render_ratios(v, side) for side in ("smooth", "distance")}
        if len(share) == 2 and all(detail.values()):
            w(f"Here the colours take {100 * share['histogram']:.0f} % of histogram's time and "
              f"{100 * share['smooth']:.0f} % of smooth's; without them, the escape detail makes "
              f"the render {_median(detail['smooth']):.2f}× histogram's with the continuous "
              f"count alone and {_median(detail['distance']):.2f}× with the derivative.\n")
    w("Cyclic computes histogram's counts, so its ratio cannot be below histogram's time "
      "without its picture; the others compute those counts and more, so theirs cannot be "
      "below 1. A median under that floor is noise and is marked so. Without the picture, "
      "cyclic's render is histogram's own (the same counts, no detail): how far its ratio "
      "strays from 1 is the noise of this machine in that run.\n")
    return summary


if __name__ == "__main__":
    import report

    def _w(text):
        sys.stdout.write(text + ("" if text.endswith("\n") else "\n"))

    for line in section(sys.argv[1], _w, report.table):
        _w(line)
