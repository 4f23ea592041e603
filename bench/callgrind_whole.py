#!/usr/bin/env python3
"""Instructions inside whole kernel calls, detection on against off, from callgrind.

Runs `pv_bench_whole_calls KIND BITS TAG` of a build with cycle detection and of
one without under callgrind, counting only inside the registry's call
(--toggle-collect on pv::run_strings), and writes one tab-separated line per
case: kind, bits, tag, instructions with detection, instructions without.
Kinds: view (a grid where every pixel escapes), orbit (a bounded orbit that
never repeats), fixed (1000 calls at cap 0: the fixed cost of a call), fixed20
(the same on 20-digit decimals), fixed20up (fixed20 from a caller rounding
upward in SSE and in the x87 unit).
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

CASES = ([("view", b, t) for t in ("mandelbrot", "phoenix", "mandelbrotqtn", "phoenixqtn")
          for b in (64, 128, 512)]
         + [("orbit", b, t) for t in ("mandelbrot", "phoenix", "mandelbrotqtn", "phoenixqtn")
            for b in (64, 128, 512)]
         + [("fixed", b, "mandelbrot") for b in (53, 64, 128, 256, 512)]
         + [(k, b, t) for k in ("fixed20", "fixed20up") for t in ("mandelbrot",)
            for b in (53, 64, 128)]
         + [(k, b, "mandelcubeqtnexactbound") for k in ("fixed", "fixed20up")
            for b in (53, 64, 128)])


def collected(binary, kind, bits, tag):
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "cg.out")
        p = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                            "--toggle-collect=*pv::run_strings<*", binary, kind, str(bits), tag],
                           capture_output=True, text=True)
        if p.returncode != 0:
            sys.stderr.write(p.stderr[-2000:])
            raise SystemExit(f"{binary} {kind} {bits} {tag} failed")
        m = re.search(r"Collected\s*:\s*(\d+)", p.stderr)
        return int(m.group(1))


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("with_detection")
    ap.add_argument("without_detection")
    ap.add_argument("out")
    args = ap.parse_args()
    with open(args.out, "w", encoding="utf-8") as f:
        for kind, bits, tag in CASES:
            on = collected(args.with_detection, kind, bits, tag)
            off = collected(args.without_detection, kind, bits, tag)
            print(f"{kind:6} {bits:5} {tag:16} on {on:>12,} off {off:>12,} "
                  f"{100 * (on / off - 1):+.2f} %", file=sys.stderr)
            f.write(f"{kind}\t{bits}\t{tag}\t{on}\t{off}\n")


if __name__ == "__main__":
    main()
