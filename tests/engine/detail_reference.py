#!/usr/bin/env python3
"""Writes tests/cpp/engine_detail_reference.inc: the escape detail of a few
points of every map, computed in mpmath at 200 decimal digits, for
engine_detail_test.cpp.

Run from anywhere: python3 tests/engine/detail_reference.py (needs mpmath).

Each map is written here from its definition, not from the kernels' order of
operations: the complex product, the quaternion Hamilton product, the
commutative hypercomplex product (i^2 = j^2 = -1, k^2 = +1, ij = k, ik = -j,
jk = -i) and LoopTetra2's own components. For the complex and hypercomplex
maps the derivative is not taken from a derivative formula either: the orbit
runs on dual numbers a + b*eps, seeded with eps on the real component of the
varying value (c on the c plane, the start z on the z plane), so it is the
partial derivative of the map's components themselves. For the quaternion
maps and LoopTetra2 it is the scalar running derivative
r <- k*|z|^(k-1)*r + delta (+ |p|*r_prev for the Phoenix map), r_0 = 0 on
the c plane and 1 on the z plane, delta = 1 on the c plane and 0 on the z
plane.

Besides, one c-plane point per map lies so near the set that its derivative
exceeds 2^90; its values are held at 256 bits only.

A point is kept only where the count is robust and the values are well
conditioned: it escapes after 5 to 60 passes (one per map at pass 0, its
start beyond the bound), no squared norm up to the escape lies within 1e-6
(relative) of the escape bound B, none of the continuation within 1e-6 of
2^32*B, and the same computation with 53 and with 64 bits gives the same
two counts and values within 1e-11 (z) and 1e-9 (the derivative) of the
reference, far inside the test's tolerances, so the engine's 53- and 64-bit
paths are held to the same reference.
"""
import os
import random

import mpmath
from mpmath import mp, mpf

DIGITS = 200
MAX_CONTINUATION = 64
CONTINUATION_BITS = 32
MARGIN = mpf("1e-6")
CAP = 400


class Dual:
    """a + b*eps with eps^2 = 0."""

    __slots__ = ("v", "d")

    def __init__(self, v, d=0):
        self.v, self.d = mpf(v), mpf(d)

    @staticmethod
    def of(x):
        return x if isinstance(x, Dual) else Dual(x)

    def __add__(self, o):
        o = Dual.of(o)
        return Dual(self.v + o.v, self.d + o.d)

    __radd__ = __add__

    def __sub__(self, o):
        o = Dual.of(o)
        return Dual(self.v - o.v, self.d - o.d)

    def __rsub__(self, o):
        return Dual.of(o) - self

    def __neg__(self):
        return Dual(-self.v, -self.d)

    def __mul__(self, o):
        o = Dual.of(o)
        return Dual(self.v * o.v, self.v * o.d + self.d * o.v)

    __rmul__ = __mul__


def value(x):
    return x.v if isinstance(x, Dual) else x


# Products of the three algebras, components as lists.
def complex_mul(x, y):
    return [x[0] * y[0] - x[1] * y[1], x[0] * y[1] + x[1] * y[0]]


def hamilton_mul(x, y):
    a0, a1, a2, a3 = x
    b0, b1, b2, b3 = y
    return [a0 * b0 - a1 * b1 - a2 * b2 - a3 * b3,
            a0 * b1 + a1 * b0 + a2 * b3 - a3 * b2,
            a0 * b2 - a1 * b3 + a2 * b0 + a3 * b1,
            a0 * b3 + a1 * b2 - a2 * b1 + a3 * b0]


# Basis 1, i, j, k: UNIT[a][b] = (sign, index) of e_a * e_b.
HC_UNIT = [[(1, 0), (1, 1), (1, 2), (1, 3)],
           [(1, 1), (-1, 0), (1, 3), (-1, 2)],   # i*i = -1, i*j = k, i*k = -j
           [(1, 2), (1, 3), (-1, 0), (-1, 1)],   # j*i = k, j*j = -1, j*k = -i
           [(1, 3), (-1, 2), (-1, 1), (1, 0)]]   # k*i = -j, k*j = -i, k*k = +1


def hypercomplex_mul(x, y):
    out = [0] * 4
    for a in range(4):
        for b in range(4):
            sign, at = HC_UNIT[a][b]
            out[at] = out[at] + sign * (x[a] * y[b])
    return out


def add(x, y):
    return [a + b for a, b in zip(x, y)]


def norm_sq(z):
    return sum(value(x) ** 2 for x in z)


def abs_of(c):
    return mpmath.sqrt(sum(value(x) ** 2 for x in c))


def quadratic_bound(c, p):
    return ((1 + mpmath.sqrt(1 + 4 * abs_of(c))) / 2) ** 2


def phoenix_bound(c, p):
    a1 = 1 + abs_of(p)
    m = abs_of(c)
    return ((a1 ** 2 + 2 * m) + a1 * mpmath.sqrt(a1 ** 2 + 4 * m)) / 2


def exact_cubic_bound(c, p):
    m = abs_of(c)
    # R^3 - R - m is increasing past 1/sqrt(3) and negative at 1: one root above 1.
    r = mpmath.findroot(lambda r: r ** 3 - r - m, 1 + m)
    assert r > 1 and abs(r ** 3 - r - m) < mpf(10) ** (-mp.dps + 10)
    return r ** 2


# step(z, c, p, y) -> (new z, new y); y is the previous iterate (Phoenix).
def loop_tetra2(z, c):
    z0, z1, z2, z3 = z
    return [z0 * z0 - z2 * z2 + c[0], 2 * z0 * z1 + c[1],
            2 * z0 * z2 - z1 * z1 - z3 * z3 + c[2], 2 * z0 * z3 + c[3]]


MAPS = {
    # tag: (components, step, bound, running-derivative degree or None, Phoenix)
    "mandelbrot": (2, lambda z, c, p, y: (add(complex_mul(z, z), c), z),
                   quadratic_bound, None, False),
    "mandelcube": (2, lambda z, c, p, y: (add(complex_mul(complex_mul(z, z), z), c), z),
                   quadratic_bound, None, False),
    "phoenix": (2, lambda z, c, p, y: (add(add(complex_mul(z, z), c), complex_mul(p, y)), z),
                phoenix_bound, None, True),
    "mandelbrotqtn": (4, lambda z, c, p, y: (add(hamilton_mul(z, z), c), z),
                      quadratic_bound, 2, False),
    "mandelcubeqtn": (4, lambda z, c, p, y: (add(hamilton_mul(hamilton_mul(z, z), z), c), z),
                      quadratic_bound, 3, False),
    "mandelcubeqtnexactbound": (4, lambda z, c, p, y: (
        add(hamilton_mul(hamilton_mul(z, z), z), c), z), exact_cubic_bound, 3, False),
    "phoenixqtn": (4, lambda z, c, p, y: (
        add(add(hamilton_mul(z, z), c), hamilton_mul(p, y)), z), phoenix_bound, 2, True),
    "looptetra2qtn": (4, lambda z, c, p, y: (loop_tetra2(z, c), z), quadratic_bound, 2, False),
    "mandelbrothc": (4, lambda z, c, p, y: (add(hypercomplex_mul(z, z), c), z),
                     quadratic_bound, None, False),
    "phoenixhc": (4, lambda z, c, p, y: (
        add(add(hypercomplex_mul(z, z), c), hypercomplex_mul(p, y)), z), phoenix_bound, None,
        True),
}


class NotRobust(Exception):
    pass


def detail(tag, strings, c_plane, prec_bits=None):
    """(N, m, z, d, tight) of the point; None if it does not escape within CAP passes.
    Raises NotRobust where a squared norm lies within MARGIN of a bound."""
    n_comp, step, bound_of, degree, phoenix = MAPS[tag]
    with mp.workprec(prec_bits) if prec_bits else mp.workdps(DIGITS):
        x = [mpf(s) for s in strings]  # each string rounded to the working precision
        z, c = x[:n_comp], x[n_comp:2 * n_comp]
        p = x[2 * n_comp:] if phoenix else [mpf(0)] * n_comp
        B = bound_of(c, p)
        limit = B * mpf(2) ** CONTINUATION_BITS
        if degree is None:  # the orbit on dual numbers: its eps parts are the derivative
            seeded = c if c_plane else z
            seeded[0] = Dual(seeded[0], 1)
            z = [Dual.of(v) for v in z]
            c = [Dual.of(v) for v in c]
            p = [Dual.of(v) for v in p]
        r, r_prev = mpf(0 if c_plane else 1), mpf(0)
        delta = 1 if c_plane else 0
        p_norm = abs_of(p)
        y = [Dual(0) if degree is None else mpf(0) for _ in range(n_comp)]
        escape, previous = None, None
        for n in range(CAP + MAX_CONTINUATION + 1):
            nsq = norm_sq(z)
            if escape is None:
                if abs(nsq / B - 1) < MARGIN:
                    raise NotRobust
                if nsq > B:
                    escape = n
                elif n == CAP:
                    return None
            if escape is not None:
                if abs(nsq / limit - 1) < MARGIN:
                    raise NotRobust
                if nsq > limit or n - escape == MAX_CONTINUATION:
                    break
                previous = nsq
            if degree is not None:  # the running derivative, from |z| of this pass
                growth = 2 * mpmath.sqrt(nsq) if degree == 2 else 3 * nsq
                r, r_prev = growth * r + (p_norm * r_prev if phoenix else 0) + delta, r
            z, y = step(z, c, p, y)
        m = n - escape
        # Whether the continuation's limit is pinned within a factor of 2:
        # its last pass or the one before lies within a factor of 2 of it.
        tight = nsq <= 2 * limit or (previous is not None and previous > limit / 2)
        if degree is None:
            return escape, m, [v.v for v in z], [v.d for v in z], tight
        return escape, m, list(z), [r], tight


def relative(a, b):
    """The largest component difference, relative to |b|."""
    scale = mpmath.sqrt(sum(v ** 2 for v in b))
    return max(abs(u - v) for u, v in zip(a, b)) / scale


def robust(tag, strings, c_plane, ref, precisions=(53, 64)):
    for bits in precisions:
        try:
            got = detail(tag, strings, c_plane, bits)
        except NotRobust:
            return False
        if got is None or got[:2] != ref[:2]:
            return False
        if relative(got[2], ref[2]) > mpf("1e-11") or relative(got[3], ref[3]) > mpf("1e-9"):
            return False
    return True


# The points: per map, the values of every parameter but the two varying ones
# (left "0" here), and which two vary: c0 and c1, then on the second c-plane
# point of the four-component maps c0 and c2, and z0 and z1 on the z plane.
# The first point is one whose continuation would end at another pass if its
# limit were 2^31*B or 2^33*B; the last starts beyond the bound, so that it
# escapes at pass 0, before any step.
def settings(tag):
    n_comp, _, _, degree, phoenix = MAPS[tag]
    cubic = "cube" in tag
    if n_comp == 2:
        z_fixed = ["0.01", "-0.02"]
        julia = ["0.55", "0.35"] if cubic else ["0.5667", "0.01"] if phoenix else ["-0.8", "0.156"]
        p = ["-0.5", "0.1"]
    else:
        z_fixed = ["0.01", "-0.02", "0.015", "0.005"]
        julia = (["0.55", "0.35", "0.05", "0.02"] if cubic else
                 ["0.5667", "0.01", "0.03", "0.02"] if phoenix else
                 ["-0.8", "0.156", "0.03", "0.02"])
        p = ["-0.5", "0.1", "0.05", "-0.02"]
    c_fixed = ["0", "0", "0.1", "-0.05"][:n_comp]
    tail = p if phoenix else []
    c_second = (n_comp, n_comp + 1) if n_comp == 2 else (n_comp, n_comp + 2)
    c_second_fixed = ["0", "0.04", "0", "-0.05"]
    return [
        # (plane, arguments, across, up, box half-width, escape window, tight)
        (True, z_fixed + c_fixed + tail, n_comp, n_comp + 1, 2.0, (5, 15), True),
        (True, z_fixed + (c_second_fixed if n_comp == 4 else c_fixed) + tail, *c_second, 2.0,
         (25, 60), False),
        (False, ["0", "0"] + z_fixed[2:] + julia + tail, 0, 1, 1.5, (8, 40), False),
        (False, ["0", "0"] + z_fixed[2:] + julia + tail, 0, 1, 3.0, (0, 0), False),
    ]


def choose(tag, rng):
    out = []
    for c_plane, arguments, across, up, half, (lo, hi), tight in settings(tag):
        for attempt in range(200000):
            col = "%.7f" % rng.uniform(-half, half)
            row = "%.7f" % rng.uniform(-half, half)
            strings = list(arguments)
            strings[across], strings[up] = col, row
            try:
                ref = detail(tag, strings, c_plane)
            except NotRobust:
                continue
            if (ref is None or not lo <= ref[0] <= hi or (tight and not ref[4]) or
                    not robust(tag, strings, c_plane, ref)):
                continue
            out.append((strings, across, up, col, row, ref, True))
            break
        else:
            raise RuntimeError("no point for %s in %s" % (tag, (c_plane, lo, hi)))
    out.append(deep(tag, settings(tag)[0][:4], rng))
    return out


DEEP_DERIVATIVE = mpf(2) ** 90


def deep(tag, setting, rng):
    """A c-plane point next to the set, whose derivative exceeds 2^90, so that
    it leaves double's exponent range for the derivative's products: found by
    bisection between an escaping and a bounded point. Too sensitive for 53
    or 64 bits, it is held to 256 (and the test checks it there only)."""
    c_plane, arguments, across, up = setting

    def at(t, a, b):
        col, row = (mpmath.nstr(u + t * (v - u), 40) for u, v in zip(a, b))
        strings = list(arguments)
        strings[across], strings[up] = col, row
        return strings, col, row

    for attempt in range(1000):
        a = [mpf("%.7f" % rng.uniform(-2, 2)) for _ in range(2)]
        b = [mpf("%.7f" % rng.uniform(-1, 1)) for _ in range(2)]
        try:
            if detail(tag, at(0, a, b)[0], c_plane) is None or detail(tag, at(1, a, b)[0], c_plane):
                continue
            lo, hi = mpf(0), mpf(1)  # lo escapes, hi does not
            for _ in range(150):
                mid = (lo + hi) / 2
                strings, col, row = at(mid, a, b)
                ref = detail(tag, strings, c_plane)
                if ref is None:
                    hi = mid
                    continue
                lo = mid
                size = mpmath.sqrt(sum(v ** 2 for v in ref[3]))
                if size > DEEP_DERIVATIVE:
                    if robust(tag, strings, c_plane, ref, (256,)):
                        return strings, across, up, col, row, ref, False
                    break
        except NotRobust:
            continue
    raise RuntimeError("no deep point for %s" % tag)


def number(x):
    return mpmath.nstr(x, 17, min_fixed=0, max_fixed=0)


def main():
    mp.dps = DIGITS
    rng = random.Random(20240611)
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, "..", "cpp", "engine_detail_reference.inc")
    lines = [
        "// Generated by tests/engine/detail_reference.py (mpmath, %d digits); do not edit." % DIGITS,
        "// To regenerate: python3 tests/engine/detail_reference.py",
        "// {tag, arguments, across, up, column, row, N, m, z at N + m, derivative at N + m,",
        "//  whether 53 and 64 bits are held to it too}",
    ]
    for tag in MAPS:
        for strings, across, up, col, row, (N, m, z, d, _), narrow in choose(tag, rng):
            z = (z + [mpf(0)] * 4)[:4]
            d = (d + [mpf(0)] * 4)[:4]
            lines.append('{"%s", {%s}, %d, %d, "%s", "%s", %d, %d,' % (
                tag, ", ".join('"%s"' % s for s in strings), across, up, col, row, N, m))
            lines.append("  {%s}," % ", ".join(number(v) for v in z))
            lines.append("  {%s}, %s}," % (", ".join(number(v) for v in d),
                                           "true" if narrow else "false"))
    with open(target, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
