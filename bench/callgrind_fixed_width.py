#!/usr/bin/env python3
"""Instructions per pass of every kernel in MPFR and in the fixed-width
arithmetic, from callgrind.

For each tag and precision, runs `pv_bench_fixed_width --passes ARITH TAG BITS
CAP` under callgrind at two caps in each arithmetic; the two runs differ by
exactly CAP2 - CAP1 passes, so the difference of their totals is the cost of
that many passes with the call's fixed costs cancelled out. Writes one
tab-separated line per tag and precision: tag, bits, MPFR instructions per
pass, fixed-width instructions per pass, fixed-width / MPFR.

usage: callgrind_fixed_width.py BINARY OUT.tsv TAG...
"""

import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

BITS = [65, 100, 127, 128, 150, 191, 192, 193, 256, 320, 384, 512, 768, 1024, 1088, 1536, 2048,
        3072, 4096]
CAPS = (200, 400)
TOTAL = re.compile(r"^summary: (\d+)", re.M)


def instructions(binary, arith, tag, bits, cap):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "cg.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, binary,
                        "--passes", arith, tag, str(bits), str(cap)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out, encoding="utf-8", errors="replace") as f:
            return int(TOTAL.search(f.read()).group(1))


def per_pass(binary, arith, tag, bits):
    low, high = (instructions(binary, arith, tag, bits, cap) for cap in CAPS)
    return (high - low) / (CAPS[1] - CAPS[0])


def main():
    binary, out, tags = sys.argv[1], sys.argv[2], sys.argv[3:]
    jobs = [(tag, bits) for tag in tags for bits in BITS]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        mpfr = pool.map(lambda j: per_pass(binary, "mpfr", *j), jobs)
        fixed = pool.map(lambda j: per_pass(binary, "fixed", *j), jobs)
        rows = list(zip(jobs, mpfr, fixed))
    with open(out, "w", encoding="utf-8") as f:
        for (tag, bits), m, x in rows:
            f.write(f"{tag}\t{bits}\t{m:.1f}\t{x:.1f}\t{x / m:.3f}\n")


if __name__ == "__main__":
    main()
