#!/usr/bin/env python3
"""Writes the seed corpus (corpus/) in the input layout of kernels_fuzzer.cpp.

Each seed is one interesting case, made once for each of the first ten
registry indices, so every kernel starts from the same cases.
"""
import os
import struct

KERNELS = 10  # byte 0 is taken modulo the registry's size


def cap_byte(cap):
    assert -8 <= cap <= 231
    return cap + 8


def precision_word(bits):
    assert 1 <= bits <= 4096 and (bits - 1) % 16 != 0
    return bits - 1


def special_precision(index):
    return index * 16


# name: (cap byte, precision word, null byte, strings)
CASES = {
    "bounded": (cap_byte(100), precision_word(96), 0, ["0", "0", "-0.5", "0.25", "-0.25"]),
    "escaping": (cap_byte(100), precision_word(64), 0, ["0", "0", "0.5", "0.5", "0.5"]),
    "outside": (cap_byte(10), precision_word(3000), 0, ["2"]),
    "precision0": (cap_byte(10), special_precision(0), 0, []),
    "precision-min": (cap_byte(10), special_precision(2), 0, []),
    "precision1": (cap_byte(30), special_precision(3), 0, ["0.5"]),
    "null": (cap_byte(10), precision_word(53), 0x81, []),
    "empty": (cap_byte(10), precision_word(53), 0, ["0", ""]),
    "garbage": (cap_byte(10), precision_word(53), 0, ["1.5xyz"]),
    "nan": (cap_byte(20), precision_word(53), 0, ["nan", "0", "nan"]),
    "inf": (cap_byte(20), precision_word(53), 0, ["inf", "-inf", "inf", "-inf"]),
    "signed-zero": (cap_byte(20), precision_word(53), 0, ["-0", "+0.0", "-0e10"]),
    "exponents": (cap_byte(20), precision_word(200), 0, ["1e-30", "1E+3", "  0.5", "-1e-999999999"]),
    "huge-exponent": (cap_byte(20), precision_word(53), 0, ["0", "0", "1e999999999999", "1"]),
    "long": (cap_byte(20), precision_word(300), 0, ["0." + "0" * 3000 + "1", "1" * 2000]),
    "negative-cap": (0, precision_word(53), 0, ["2"]),
    "cap-1047": (240, precision_word(53), 0, ["2"]),
    "cap-min": (245, precision_word(53), 0, ["2"]),
    "hex-and-bytes": (cap_byte(20), precision_word(53), 0, ["0x10", "\u00e9", "1\u0001", "@1"]),
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, (cap, precision, null, strings) in CASES.items():
        for kernel in range(KERNELS):
            body = b"\0".join(s.encode("utf-8") for s in strings)
            data = bytes([kernel, cap]) + struct.pack("<H", precision) + bytes([null]) + body
            with open(os.path.join(folder, f"{name}-{kernel}"), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
