#!/usr/bin/env python3
"""The section "Raises that go on" of docs/BENCHMARKS.md from RESULTS/raise.tsv
(bench/raise.sh): per view the caps, and the time of the automatic cap and of
raising from pass 0, each against one render at the cap the automatic cap ends on.

Usage: bench/report_raise.py RESULTS"""
import os
import statistics
import sys

VIEWS = {
    "seahorse": ("seahorse valley at 1e-25, 400×300", 1.1),
    "deep": ("../shared/views/misiurewicz-5-2.txt at 1e-100, 320×240", 1.1),
    "inside": ("wholly inside the set at 1e-60, 320×240 (direct: its first cap)", 2.0),
}


def read(results):
    caps, times = {}, {}
    with open(os.path.join(results, "raise.tsv")) as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if parts[1] == "cap":
                caps[parts[0]] = parts[2:5]
            else:
                view, rnd, side, _, seconds = parts
                times.setdefault(view, {}).setdefault(int(rnd), {})[side] = float(seconds)
    return caps, times


def ratios(rounds, side):
    return [r[side] / r["direct"] for r in rounds.values() if side in r and "direct" in r]


def section(res, w, table=None):
    """Writes the section through w; returns the summary lines (one per goal)."""
    if not os.path.exists(os.path.join(res, "raise.tsv")):
        return []
    text, summary = lines(res)
    w(text + "\n")
    return [line + "\n" for line in summary]


def lines(results):
    caps, times = read(results)
    out = ["## Raises that go on", "",
           "`bench/raise.sh`: one warm JVM per view, three rounds in a rotating order of three "
           "sides: the automatic cap as `./render` raises it (the orbits at the cap going on from "
           "their kept states), one render at the cap it ends on, and the raises made from pass 0 "
           "as before. Times are medians of the rounds, ratios the medians of the rounds' ratios "
           "(lowest and highest in brackets); the counts of the automatic cap and of the direct "
           "render are checked equal.", "",
           "| view | caps: start → end (from pass 0: end) | direct | auto ÷ direct | from pass 0 ÷ direct | goal |",
           "|---|---|---|---|---|---|"]
    summary = []
    for view, (label, goal) in VIEWS.items():
        if view not in times:
            continue
        start, end, zero = caps[view]
        rounds = times[view]
        direct = statistics.median(r["direct"] for r in rounds.values())
        a = ratios(rounds, "auto")
        z = ratios(rounds, "from-zero")
        met = statistics.median(a) <= goal
        # The automatic cap runs at least the direct render's passes: a ratio below 1 (with a
        # margin of 3 %) is the machine's noise, not a gain.
        floor = " (below its floor of 1: noise)" if statistics.median(a) < 0.97 else ""
        out.append("| %s | %s → %s (%s) | %.2f s | %.2f× (%.2f–%.2f)%s | %.2f× (%.2f–%.2f) | ≤ %.1f×: %s |" % (
            label, start, end, zero, direct, statistics.median(a), min(a), max(a), floor,
            statistics.median(z), min(z), max(z), goal, "met" if met else "**not met**"))
        summary.append("- Automatic cap ÷ direct at its final cap, %s: %.2f× (goal ≤ %.1f×, %s)" % (
            label, statistics.median(a), goal, "met" if met else "not met"))
    return "\n".join(out) + "\n", summary


if __name__ == "__main__":
    text, summary = lines(sys.argv[1])
    print(text)
    print("\n".join(summary))
