"""The plain Java double renderer beside ./render, for the hardware-path
section of docs/BENCHMARKS.md, from the results of bench/java_double.sh."""

import os
import re
from collections import defaultdict

SIDE_NAMES = {
    "renderer": "the renderer's own render, warm, in the same JVM",
    "double": "Java `double`, every row",
    "double-mirrored": "Java `double`, the renderer's rows (mirror copied)",
}


def _rate(line):
    m = re.search(r"([\d.]+)([kM]?) points/s", line)
    return float(m.group(1)) * {"": 1, "k": 1e3, "M": 1e6}[m.group(2)] if m else None


def _median(values):
    v = sorted(values)
    mid = len(v) // 2
    return v[mid] if len(v) % 2 else (v[mid - 1] + v[mid]) / 2


def _spread(values, scale=1.0, digits=2):
    """median (lowest–highest), each divided by scale."""
    return (f"{_median(values) / scale:.{digits}f} "
            f"({min(values) / scale:.{digits}f}–{max(values) / scale:.{digits}f})")


def _load(path):
    """threads, pinned, and per picture: jar {round: points/s}, rates {side: {(round,
    repetition): points/s}}, differ {side: [(differing, pixels)] one per JVM}, listed
    differences."""
    with open(path, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    threads, pinned = "?", "?"
    views = {}
    for r in rows:
        if r[0] == "threads" and len(r) >= 3:
            threads, pinned = r[1], r[2]
            continue
        if r[0] not in ("jar", "jvm") or len(r) < 4:
            continue
        v = views.setdefault(r[1], {"jar": {}, "rates": defaultdict(dict),
                                    "differ": defaultdict(list), "listed": []})
        rnd, rest = r[2], r[3:]
        if r[0] == "jar":
            if _rate(rest[0]):
                v["jar"][rnd] = _rate(rest[0])
        elif rest[0] == "differ" and len(rest) >= 4:
            v["differ"][rest[1]].append((int(rest[2]), int(rest[3])))
        elif rest[0] == "diff" and len(rest) >= 8:
            v["listed"].append(rest[1:])
        elif len(rest) >= 3:
            v["rates"][rest[1]][(rnd, rest[0])] = float(rest[2])
    return threads, pinned, views


def section(res, w, table):
    """Writes the paragraph and table; nothing when bench/java_double.sh did not run."""
    path = os.path.join(res, "java-double.tsv")
    if not os.path.exists(path):
        return
    threads, pinned, views = _load(path)
    views = {k: v for k, v in views.items() if v["jar"] and v["rates"].get("double")}
    if not views:
        w("The plain Java `double` renderer: not measured (bench/java_double.sh wrote no "
          "figures).\n")
        return
    first = next(iter(views.values()))
    rounds = len(first["jar"])
    repetitions = len(first["rates"]["double"]) // rounds
    w(f"The default `./render` picture against the same picture in plain Java `double` "
      f"(`bench/java/plexivue/render/compute/DoubleRender.java`, what a user would pick instead): the "
      f"job from the renderer's own option parser, the coordinates the renderer's sample "
      f"strings read with `Double.parseDouble`, the kernel's bound, test and step operation for "
      f"operation, rows handed to a pool of threads as the renderer hands them out. "
      f"{threads} threads on both sides ({pinned}); per picture {rounds} rounds alternating "
      f"`./render` (a fresh JVM, as a user runs it, with the JVM options it passes) with one JVM "
      f"of the double program, "
      f"which warms up and then times {repetitions} repetitions of each of its sides in "
      f"rotating order. `./render` ÷ a side: per round, its figure over the median of "
      f"that round's JVM; the warm renderer ÷ a side: per repetition. Medians "
      f"(lowest–highest). The renderer computes the rows above the axis only (this view is "
      f"symmetric, the rows below are copied) and stops orbits that repeat exactly; the double "
      f"program's first side does neither, its second copies rows as the renderer does. The "
      f"render phase of `./render` includes the JIT's start; "
      f"the warm renderer is its steady state.\n")
    body = []
    listed = []
    for name, v in views.items():
        jar, rates = v["jar"], v["rates"]
        picture = "default (800x600)" if name == "default" else f"default at {name}"
        body.append([picture, "`./render`", _spread(list(jar.values()), 1e6), "—", "—",
                     "—"])
        for side in ("renderer", "double", "double-mirrored"):
            if side not in rates:
                continue
            got = rates[side]
            per_round = defaultdict(list)
            for (rnd, _rep), x in got.items():
                per_round[rnd].append(x)
            vs_jar = [jar[rnd] / _median(x) for rnd, x in per_round.items() if rnd in jar]
            warm = rates.get("renderer", {})
            vs_warm = [warm[k] / x for k, x in got.items() if k in warm]
            counts = v["differ"].get(side, [])
            same = "not compared"
            if counts:
                worst = max(counts)
                same = f"{worst[0]} of {worst[1]}"
            body.append([picture, SIDE_NAMES.get(side, side), _spread(list(got.values()), 1e6),
                         _spread(vs_jar, digits=3) if vs_jar else "n/a",
                         "—" if side == "renderer" or not vs_warm else _spread(vs_warm, digits=3),
                         same])
        listed += [[name] + d for d in v["listed"]]
    w(table(["picture", "side", "M points/s", "`./render` ÷ side", "warm renderer ÷ side",
             "counts differing from `./render`'s (the most in any JVM)"], body) + "\n")
    if listed:
        w("First differing pixels (picture, side, row, column, x, y, `./render`'s count, the "
          "side's): " + "; ".join(" ".join(d) for d in listed[:10]) + ".\n")
