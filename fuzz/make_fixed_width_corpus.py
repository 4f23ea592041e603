#!/usr/bin/env python3
"""Writes the seed corpus (fixed_width_corpus/) in the input layout of
fixed_width_fuzzer.cpp: each operation on a few shapes of operands."""
import os
import struct

OPS = ["add", "sub", "mul", "sqr", "twice", "half", "greater"]


def operand(kind=0, neg=False, relative=False, exponent=0, runs=(0xff,)):
    head = kind | (4 if neg else 0) | (8 if relative else 0)
    seeds = (list(runs) * 10)[:10]
    return bytes([head]) + struct.pack("<h", exponent) + bytes(seeds)


# name: (precision - 65, a, b)
CASES = {
    "ones-128": (63, operand(), operand(relative=True, exponent=128, runs=(0x80,))),
    "runs-127": (62, operand(runs=(0x85, 0x03)), operand(neg=True, relative=True, exponent=1)),
    "cancel-192": (127, operand(runs=(0xa0, 0x10)), operand(neg=True, relative=True, runs=(0xa0, 0x10))),
    "far-100": (35, operand(), operand(neg=True, relative=True, exponent=300)),
    "top-150": (85, operand(kind=2), operand(exponent=2)),
    "bottom-65": (0, operand(kind=3, neg=True), operand(exponent=-1)),
    "zeros-191": (126, operand(kind=1, neg=True), operand(kind=1, neg=True)),
    "ones-256": (191, operand(), operand(relative=True, exponent=256, runs=(0x80,))),
    "cancel-320": (255, operand(runs=(0xa0, 0x10)), operand(neg=True, relative=True, runs=(0xa0, 0x10))),
    "runs-449": (384, operand(runs=(0x85, 0x03)), operand(neg=True, relative=True, exponent=1)),
    "far-768": (703, operand(), operand(neg=True, relative=True, exponent=900)),
    "top-1024": (959, operand(kind=2), operand(exponent=2)),
    "bottom-1000": (935, operand(kind=3, neg=True), operand(exponent=-1)),
    "ones-1025": (960, operand(), operand(relative=True, exponent=1025, runs=(0x80,))),
    "runs-1088": (1023, operand(runs=(0x85, 0x03)), operand(neg=True, relative=True, exponent=1)),
    "cancel-1536": (1471, operand(runs=(0xa0, 0x10)), operand(neg=True, relative=True, runs=(0xa0, 0x10))),
    "ones-2048": (1983, operand(runs=(0xff, 0xff, 0xfe)), operand(runs=(0xff, 0xff, 0xfe))),
    "far-2900": (2835, operand(), operand(neg=True, relative=True, exponent=3000)),
    "top-4096": (4031, operand(kind=2), operand(exponent=2)),
    "bottom-4033": (3968, operand(kind=3, neg=True), operand(exponent=-1)),
}

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixed_width_corpus")
os.makedirs(here, exist_ok=True)
for name, (precision, a, b) in CASES.items():
    for index, op in enumerate(OPS):
        with open(os.path.join(here, f"{name}-{op}"), "wb") as f:
            f.write(bytes([index, precision % 256]) + a + b + bytes([precision // 256]))
