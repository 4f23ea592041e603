"""The row engine against the host path, for docs/BENCHMARKS.md, from the
results of bench/engine.sh. Run alone, it prints the section:
    python3 bench/report_engine.py RESULTS"""

import os
import sys
from collections import defaultdict

# view: (label, bits, goal or None)
VIEWS = {
    "default": ("the default view, 1600×1200, cap 500", "53", 1.5),
    "deep": ("the README's deep zoom, 800×600, cap 2000", "127", 1.1),
    "1e-50": ("width 1e-50 on a boundary point, 320×240, automatic cap", "256", 1.2),
    "1e-100": ("width 1e-100 on a boundary point, 320×240, automatic cap", "384", 1.2),
    "1e-50-short": ("the same at width 1e-50, cap 100", "256", None),
    "1e-100-short": ("the same at width 1e-100, cap 100", "384", None),
}


def _median(values):
    v = sorted(values)
    mid = len(v) // 2
    return v[mid] if len(v) % 2 else (v[mid - 1] + v[mid]) / 2


def _load(path):
    """per view: rates {side: [points/s]}, differ {side: (differing, pixels)}, png, args."""
    views = defaultdict(lambda: {"rates": defaultdict(list), "differ": {}, "png": "?",
                                 "args": ""})
    with open(path, encoding="utf-8") as f:
        for line in f:
            r = line.rstrip("\n").split("\t")
            if len(r) < 3:
                continue
            v = views[r[1]]
            if r[0] == "args":
                v["args"] = r[2]
            elif r[0] == "png":
                v["png"] = r[2]
            elif r[0] == "jvm" and r[2] == "differ" and len(r) >= 6:
                v["differ"][r[3]] = (int(r[4]), int(r[5]))
            elif r[0] == "jvm" and len(r) >= 6:
                v["rates"][r[3]].append(float(r[4]))
    return views


def section(res, w, table):
    """Writes the section; returns the summary lines (one per goal)."""
    path = os.path.join(res, "engine.tsv")
    if not os.path.exists(path):
        return []
    views = _load(path)
    w("## The row engine against the host path\n")
    w("The renderer's two engines on the same job in one warm JVM "
      "(`plexivue.render.compute.EngineBench`, `bench/engine.sh`): the host path, one JNI call "
      "a pixel through the host classes and the ten libraries, with its strings; the row "
      "engine, one call a row, each coordinate parsed once per picture; and the row engine "
      "with the escape detail (continuous count, derivative). Every processor, the renderer's "
      "rows and mirror on every side; after a warm-up, five rounds in rotating order; medians "
      "of points per second. Counts: every pixel of each side compared with the host path's. "
      "Pictures: `./render` once with each `--engine`, the PNGs compared byte for byte.\n")
    rows = []
    summary = []
    for key, (label, bits, goal) in VIEWS.items():
        v = views.get(key)
        if v is None or not v["rates"].get("host") or not v["rates"].get("rows"):
            continue
        host = _median(v["rates"]["host"])
        eng = _median(v["rates"]["rows"])
        det = _median(v["rates"]["rows-detail"]) if v["rates"].get("rows-detail") else None
        same = all(d == 0 for d, _ in v["differ"].values()) and bool(v["differ"])
        rows.append([label, bits, f"{host / 1e6:.3f}", f"{eng / 1e6:.3f}", f"{eng / host:.2f}×",
                     f"{det / 1e6:.3f}" if det else "–",
                     f"{eng / det:.2f}×" if det else "–",
                     "yes" if same else "**no**", v["png"]])
        if goal is None:
            continue
        met = eng / host >= goal and same and v["png"] == "yes"
        summary.append(f"- Row engine ÷ host path ≥ {goal:g}× on {label}, identical: "
                       + ("**met**" if met else "**not met**")
                       + f": {eng / host:.2f}×, counts the same: {'yes' if same else 'no'}, "
                       f"pictures the same: {v['png']}; the escape detail costs "
                       + (f"{eng / det:.2f}× the time of the counts alone." if det else "n/a."))
    w(table(["view", "bits", "host, Mpoints/s", "rows, Mpoints/s", "rows ÷ host",
             "rows + detail, Mpoints/s", "detail's cost", "counts the same", "PNG the same"],
            rows) + "\n")
    w("\nWhat the row engine saves is a pixel's fixed cost: the JNI call with its strings and "
      "the parsing of its two coordinates (long decimals at depth); the passes cost the same on "
      "both engines, since they are the same code. So the gain is largest where the passes are "
      "few, and at depth it shrinks as the orbits lengthen: the views at cap 100 show the fixed "
      "cost alone.\n")
    w("\nThe detail's cost is the time with it ÷ the time without it. The views' options: "
      + "; ".join(f"{k}: `{views[k]['args']}`" for k in VIEWS if k in views and views[k]["args"])
      + ".\n")
    return summary


if __name__ == "__main__":
    import report

    def _w(text):
        sys.stdout.write(text + ("" if text.endswith("\n") else "\n"))

    for line in section(sys.argv[1], _w, report.table):
        _w(line)
