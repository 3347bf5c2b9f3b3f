"""The arctangent family: the angle of a point (X, Y) with 0 < Y <= X is
atan(c) + atan(u) with c = j/256 for j = round(256 t), t = Y/X, and
u = (Y - c X)/(X + c Y) = (t - c)/(1 + c t).

The index j is taken from a quotient of the coordinates' top bits, within
2^-37 of 256 t, so |t - c| <= 2^-9 + 2^-45 and |u| < U_MAX (checked below,
the bound the units of the kernel assume).

atan(u) = u (1 - delta(w)), w = u^2, with
delta = w/3 - w^2 (1/5 - w G(w)) and G = 1/7 - w/9 + w^2/11 - w^3/13: the
first term left out of delta, w^7/15, is below 2^-129 on the interval.

acos(1 - e) = sqrt(2e) (1 + e/12 + 3e^2/160 + ...) is the series of the
arccosine next to 1 (from 2 asin(sqrt(e/2))), used where sqrt(2e) is exact;
for e < 2^-32 the first term left out, of e^5, is below 2^-170.

The constants pi/2, pi/4, 3pi/4 and pi lie far from the midpoints between
extended reals (checked below): a result that they dominate rounds as they
do whatever a perturbation below 2^-70 relatively.
"""
from fractions import Fraction
from math import comb

import gmpy2
from gmpy2 import atan, const_pi, log2, mpfr

import tablegen as g

STEPS = 256      # c = j / STEPS
G_TERMS = 4      # 1/7, 1/9, 1/11, 1/13
ACOS_TERMS = 5   # 1, 1/12, 3/160, 5/896, 35/18432
ACOS_EPS = Fraction(1, 1 << 32)


def midpoint_distance(v):
    """|v - m| / v for the nearest midpoint m between two extended reals."""
    half = mpfr(2) ** (int(gmpy2.floor(log2(v))) - 64)  # half an ulp in v's binade
    k = int(gmpy2.floor(v / half))
    if k % 2 == 0:  # the nearest odd multiple of half
        k += 1 if v / half - k > 0.5 else -1
    return abs(v - k * half) / v


def write(path):
    # The reduced argument: the worst |u| over the intervals of t that each j
    # takes (t in [0, 1], j = round(256 t) to within 2^-37).
    slack = Fraction(1, 1 << 45)
    u_max = Fraction(0)
    for j in range(STEPS + 1):
        c = Fraction(j, STEPS)
        for t in (c - Fraction(1, 2 * STEPS) - slack, c + Fraction(1, 2 * STEPS) + slack):
            t = min(max(t, Fraction(0)), Fraction(1))
            u_max = max(u_max, abs((t - c) / (1 + c * t)))
    U_MAX = Fraction(1, 512) * (1 + Fraction(1, 1 << 36))
    assert u_max <= U_MAX, float(u_max)
    w_max = mpfr(U_MAX) ** 2
    left_out = w_max ** 7 / 15
    assert log2(left_out) < -129, log2(left_out)
    # the units of the kernel: w in unit 2^-128 below 2^110.01, w 2^81 below 2^63.01
    assert log2(w_max) + 81 < 63.01

    table = [g.fixed(atan(mpfr(j) / STEPS), 128) for j in range(STEPS + 1)]
    assert all(0 <= t < (1 << 128) for t in table)
    pi = const_pi()
    for v in (pi / 4, pi / 2, 3 * pi / 4, pi):
        assert log2(midpoint_distance(v)) > -70, (v, log2(midpoint_distance(v)))

    third = ((1 << 128) - 1) // 3  # exact: 2^128 - 1 is a multiple of 3
    fifth = g.fixed(mpfr(1) / 5, 128)
    gs = [round(Fraction(1 << 66, 2 * k + 7)) for k in range(G_TERMS)]
    # acos next to 1: 2 asin(z) / (2 z) = sum c_k z^2k, z^2 = e / 2, so the
    # coefficient of e^k is c_k / 2^k with c_k = (2k)! / (4^k k!^2 (2k + 1)).
    acos = [Fraction(comb(2 * k, k), 4 ** k * (2 * k + 1) * 2 ** k) for k in range(ACOS_TERMS)]
    assert acos[1] == Fraction(1, 12) and acos[2] == Fraction(3, 160)
    c5 = Fraction(comb(10, 5), 4 ** 5 * 11 * 2 ** 5)
    assert log2(mpfr(c5 * ACOS_EPS ** 5)) < -170
    parts = [
        "inline constexpr int kAtanSteps = %d; // c = j / kAtanSteps" % STEPS,
        g.array("kAtanTable", "u128", table, "atan(j / 256) for j = 0..256, unit 2^-128"),
        g.constant("kPiHalf", g.fixed(pi / 2, 126), "pi/2, unit 2^-126"),
        g.constant("kPi", g.fixed(pi, 126), "pi, unit 2^-126"),
        g.constant("kThird", third, "1/3 (rounded down), unit 2^-128"),
        g.constant("kFifth", fifth, "1/5, unit 2^-128"),
        g.array("kAtanTail", "u64", gs, "1/7, 1/9, 1/11, 1/13: G(w) = 1/7 - w/9 + w^2/11 - w^3/13, unit 2^-66"),
        g.array("kAcosSeries", "u128", [g.fixed(mpfr(a.numerator) / a.denominator, 128) for a in acos[1:]],
                "acos(1 - e) / sqrt(2e) - 1 = e/12 + 3e^2/160 + 5e^3/896 + 35e^4/18432: the coefficients, unit 2^-128"),
    ]
    g.write(path, "atan", parts)
