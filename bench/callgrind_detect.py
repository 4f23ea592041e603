#!/usr/bin/env python3
"""Instructions per pass with and without cycle detection, from callgrind.

For each tag and precision, runs `pv_bench_escape TAG BITS CAP MODE` under
callgrind for MODE detect and exhaustive, at a cap far above the escape count
of the kernel's escaping point and at cap 0. The difference of the two totals
cancels the call's fixed costs (program start, parsing, numbers, release);
over the escape count + 1 escape tests it is the instructions of one pass.
Writes one tab-separated line per tag and precision: tag, bits, passes,
instructions per pass without detection, with detection.
"""

import argparse
import concurrent.futures
import os
import subprocess
import tempfile

CAP = 1000000


def total_instructions(exe, tag, bits, cap, mode, workdir):
    out = os.path.join(workdir, f"callgrind.{tag}.{bits}.{cap}.{mode}")
    run = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, exe, tag, str(bits), str(cap), mode],
        check=True, capture_output=True, text=True)
    count = int(run.stdout.strip())
    with open(out, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                return count, int(line.split()[1])
    raise RuntimeError(f"no totals in {out}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("exe", help="path to pv_bench_escape")
    ap.add_argument("out", help="output TSV")
    ap.add_argument("--bits", type=int, nargs="+", default=[53, 128, 512, 2048])
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("tags", nargs="+")
    args = ap.parse_args()
    runs = [(tag, bits, cap, mode) for tag in args.tags for bits in args.bits
            for cap in (0, CAP) for mode in ("exhaustive", "detect")]
    with tempfile.TemporaryDirectory() as workdir, \
            concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {r: pool.submit(total_instructions, args.exe, *r, workdir) for r in runs}
        result = {r: f.result() for r, f in futures.items()}
    with open(args.out, "w", encoding="utf-8") as f:
        for tag in args.tags:
            for bits in args.bits:
                per_pass = {}
                counts = set()
                for mode in ("exhaustive", "detect"):
                    count, full = result[(tag, bits, CAP, mode)]
                    _, base = result[(tag, bits, 0, mode)]
                    counts.add(count)
                    per_pass[mode] = (full - base) / (count + 1)
                if len(counts) != 1 or not 0 <= count < CAP:
                    raise SystemExit(f"{tag} at {bits} bits: counts {sorted(counts)} with and without "
                                     "detection, or no escape")
                f.write(f"{tag}\t{bits}\t{count + 1}\t{per_pass['exhaustive']:.1f}\t{per_pass['detect']:.1f}\n")


if __name__ == "__main__":
    main()
