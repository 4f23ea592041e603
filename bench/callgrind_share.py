#!/usr/bin/env python3
"""Instructions per pass of each kernel, split by where they run, from callgrind.

For each tag, runs `pv_bench_passes TAG BITS CAP` under callgrind at two caps;
the two runs differ by exactly CAP2 - CAP1 passes, so the difference of their
instruction counts, object by object, is the cost of that many passes with the
call's fixed costs (parsing, setup, lazy symbol binding, exit) cancelled out.

"own" is code in the program itself: the kernel, the loop and the calls into
the libraries (argument set-up and PLT stubs). Everything else (MPFR, GMP and
the C library and loader code they call, such as the TLS lookups for MPFR's
flags) is the arithmetic. Writes one tab-separated line per tag:
tag, bits, instructions per pass, own per pass, mpfr, gmp, other, and the
calls per pass from the program into MPFR and GMP.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

NAME = re.compile(r"^\((\d+)\)(?: (.*))?$")


def self_cost_by_object(path):
    """Self Ir per object file of one callgrind output file, and the calls
    made from one object into another, keyed (caller, callee)."""
    names = {}

    def resolve(kind, text):
        m = NAME.match(text)
        if not m:
            return text
        key = (kind, m.group(1))
        if m.group(2) is not None:
            names[key] = m.group(2)
        return names[key]

    cost = {}
    calls = {}
    ob = "?"
    fn_ob = "?"
    callee_ob = None
    skip_next_cost = False
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            c = line[0]
            if c.isdigit() or c in "+-*":
                if skip_next_cost:
                    skip_next_cost = False
                    continue
                parts = line.split()
                if len(parts) >= 2:
                    cost[fn_ob] = cost.get(fn_ob, 0) + int(parts[1])
                continue
            key, _, value = line.partition("=")
            if key == "ob":
                ob = resolve("ob", value)
            elif key == "fn":
                resolve("fn", value)
                fn_ob = ob
            elif key == "cob":
                callee_ob = resolve("ob", value)
            elif key == "cfn":
                resolve("fn", value)
            elif key in ("fl", "fi", "fe", "cfi", "cfl"):
                resolve("fl", value)
            elif key == "calls":
                pair = (fn_ob, callee_ob or fn_ob)
                calls[pair] = calls.get(pair, 0) + int(value.split()[0])
                callee_ob = None
                skip_next_cost = True
    return cost, calls


def run_callgrind(exe, tag, bits, cap, workdir):
    out = os.path.join(workdir, f"callgrind.{tag}.{bits}.{cap}")
    subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, exe, tag, str(bits), str(cap)],
        check=True,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    return self_cost_by_object(out)


def classify(obj, exe):
    base = os.path.basename(obj)
    if os.path.realpath(obj) == os.path.realpath(exe):
        return "own"
    if base.startswith("libmpfr"):
        return "mpfr"
    if base.startswith("libgmp"):
        return "gmp"
    return "other"


def per_pass(exe, tag, bits, cap1, cap2, workdir):
    a, a_calls = run_callgrind(exe, tag, bits, cap1, workdir)
    b, b_calls = run_callgrind(exe, tag, bits, cap2, workdir)
    split = {"own": 0, "mpfr": 0, "gmp": 0, "other": 0, "calls": 0}
    for obj in set(a) | set(b):
        split[classify(obj, exe)] += b.get(obj, 0) - a.get(obj, 0)
    for pair in set(a_calls) | set(b_calls):
        caller, callee = (classify(o, exe) for o in pair)
        if caller == "own" and callee in ("mpfr", "gmp"):
            split["calls"] += b_calls.get(pair, 0) - a_calls.get(pair, 0)
    passes = cap2 - cap1
    return {k: v / passes for k, v in split.items()}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("exe", help="path to pv_bench_passes")
    ap.add_argument("out", help="output TSV")
    ap.add_argument("--bits", type=int, default=128)
    ap.add_argument("--caps", type=int, nargs=2, default=(500, 1500))
    ap.add_argument("tags", nargs="+")
    args = ap.parse_args()
    rows = []
    with tempfile.TemporaryDirectory() as workdir:
        for tag in args.tags:
            s = per_pass(args.exe, tag, args.bits, args.caps[0], args.caps[1], workdir)
            total = s["own"] + s["mpfr"] + s["gmp"] + s["other"]
            rows.append([tag, args.bits, total, s["own"], s["mpfr"], s["gmp"], s["other"], s["calls"]])
            print(f"{tag:26s} {total:8.1f} instructions/pass, {100 * s['own'] / total:5.2f} % own, "
                  f"{s['calls']:4.1f} library calls", file=sys.stderr)
    with open(args.out, "w", encoding="utf-8") as f:
        for r in rows:
            f.write("\t".join(str(x) for x in r) + "\n")


if __name__ == "__main__":
    main()
