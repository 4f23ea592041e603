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


def section(res, w, table):
    """Writes the paragraph and table; nothing when bench/java_double.sh did not run."""
    path = os.path.join(res, "java-double.tsv")
    if not os.path.exists(path):
        return
    with open(path, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    jar = {}                        # round -> points/s of ./render's jar
    rates = defaultdict(dict)       # side -> {(round, repetition): points/s}
    differ = defaultdict(list)      # side -> [(differing, pixels)] one per JVM
    listed = []
    threads, pinned = "?", "?"
    for r in rows:
        if r[0] == "threads" and len(r) >= 3:
            threads, pinned = r[1], r[2]
        elif r[0] == "jar" and len(r) >= 3 and _rate(r[2]):
            jar[r[1]] = _rate(r[2])
        elif r[0] == "jvm" and len(r) >= 6 and r[2] == "differ":
            differ[r[3]].append((int(r[4]), int(r[5])))
        elif r[0] == "jvm" and len(r) >= 10 and r[2] == "diff":
            listed.append(r[3:])
        elif r[0] == "jvm" and len(r) >= 6:
            rates[r[3]][(r[1], r[2])] = float(r[4])
    if not jar or not rates.get("double"):
        w("The plain Java `double` renderer: not measured (bench/java_double.sh wrote no "
          "figures).\n")
        return
    rounds = sorted(jar)
    w(f"The default `./render` picture against the same picture in plain Java `double` "
      f"(`bench/java/plexivue/render/DoubleRender.java`, what a user would pick instead): the "
      f"job from the renderer's own option parser, the coordinates the renderer's sample "
      f"strings read with `Double.parseDouble`, the kernel's bound, test and step operation for "
      f"operation, rows handed to a pool of threads as the renderer hands them out. "
      f"{threads} threads on both sides ({pinned}); {len(rounds)} rounds alternating the renderer's "
      f"jar (a fresh JVM, as a user runs it) with one JVM of the double program, which warms "
      f"up and then times {len(rates['double']) // len(rounds)} repetitions of each of its "
      f"sides in rotating order. `./render` ÷ a side: per round, the jar's figure over the "
      f"median of that round's JVM; the warm renderer ÷ a side: per repetition. Medians "
      f"(lowest–highest), M points per second.\n")
    w(f"`./render`'s jar: {_spread(list(jar.values()), 1e6)} M points/s. The renderer computes "
      f"the rows above the axis only (this view is symmetric, the rows below are copied) and "
      f"stops orbits that repeat exactly; the double program's first side does neither, its "
      f"second copies rows as the renderer does. At this "
      f"size the jar's render phase lasts about a tenth of a second and includes the JIT's "
      f"start; the warm renderer is its steady state.\n")
    body = []
    for side in ("renderer", "double", "double-mirrored"):
        if side not in rates:
            continue
        got = rates[side]
        per_round = defaultdict(list)
        for (rnd, _rep), v in got.items():
            per_round[rnd].append(v)
        vs_jar = [jar[rnd] / _median(v) for rnd, v in per_round.items() if rnd in jar]
        warm = rates["renderer"]
        vs_warm = [warm[k] / v for k, v in got.items() if k in warm]
        counts = differ.get(side, [])
        if counts:
            worst = max(counts)
            same = f"{worst[0]} of {worst[1]}"
        else:
            same = "not compared"
        body.append([SIDE_NAMES.get(side, side), _spread(list(got.values()), 1e6),
                     _spread(vs_jar, digits=3) if vs_jar else "n/a",
                     "—" if side == "renderer" else _spread(vs_warm, digits=3),
                     same])
    w(table(["side", "M points/s", "`./render` ÷ side", "warm renderer ÷ side",
             "counts differing from `./render`'s (the most in any JVM)"], body) + "\n")
    if listed:
        w("First differing pixels (side, row, column, x, y, `./render`'s count, the side's): "
          + "; ".join(" ".join(d) for d in listed[:10]) + ".\n")
