"""The logarithm family: x = 2^E m, m in [1, 2), reduced twice by factors with
few bits, so that ln x = E' ln 2 - ln c1 - ln c2 + ln(1 + r) with
|r| < 2^-13.98:

- c1 by the 7 bits of m after its integer bit (i): 1 + r1 = m c1, c1 of
  unit 2^-10, |r1| <= 2^-7 (the bound itself is not reached). For i = 127
  (m >= 2 - 2^-7), c1 = 1/2 and E' = E + 1: -ln c1 is taken into E' ln 2, so
  that x just below 1 has E' = 0 and c1 m in [1 - 2^-8, 1); otherwise E' = E;
- c2 by i2 = round(r1 2^13): 1 + r = (1 + r1) c2, c2 of unit 2^-32.

ln(1 + r) = r Q(r), Q = 1 - r/2 + r^2 H(r), H = 1/3 - r/4 + ... + r^4/7: the
first term left out of Q, r^5/8, is below 2^-100.8 on the interval.

The finer kernel (for the powers) sums Q = 1 - r/2 + r^2/3 - r^3/4 + r^4 G(r)
with G = 1/5 - r/6 + ... + r^4/9 of unit 2^-65: the first term left out of
Q, r^9/10, is below 2^-129 on the interval. It adds E' ln 2 in unit 2^-125
where |E'| <= 1, with ln 2 of that unit.
"""
from fractions import Fraction

from gmpy2 import const_log2, log, log2, mpfr

import tablegen as g

LEVEL2 = 13  # i2 = round(r1 2^13)
H_TERMS = 5
G_TERMS = 5  # 1/5 .. 1/9


def write(path):
    c1 = [1024] + [round(Fraction(1024) / (1 + Fraction(2 * i + 1, 256))) for i in range(1, 127)] + [512]
    r1_max = Fraction(0)
    r1_low, r1_high = Fraction(-1, 256), Fraction(0)  # i = 127: m / 2 in [1 - 2^-8, 1)
    for i in range(127):
        lo = (1 + Fraction(i, 128)) * Fraction(c1[i], 1024) - 1
        hi = (1 + Fraction(i + 1, 128)) * Fraction(c1[i], 1024) - 1
        r1_low, r1_high = min(r1_low, lo), max(r1_high, hi)
    r1_max = max(-r1_low, r1_high)
    assert r1_max <= Fraction(1, 128), float(r1_max)
    reach = int((r1_max * (1 << LEVEL2)) + Fraction(1, 2))  # largest |i2|
    c2 = {}
    r_max = Fraction(0)
    for i2 in range(-reach, reach + 1):
        c = round(Fraction(1 << 32) / (1 + Fraction(i2, 1 << LEVEL2)))
        c2[i2] = c
        lo = max(r1_low, Fraction(2 * i2 - 1, 2 << LEVEL2))
        hi = min(r1_high, Fraction(2 * i2 + 1, 2 << LEVEL2))
        if lo > hi:
            continue
        for r1 in (lo, hi):
            r_max = max(r_max, abs((1 + r1) * Fraction(c, 1 << 32) - 1))
    assert c2[0] == 1 << 32
    assert log2(mpfr(r_max)) < -13.98, float(log2(mpfr(r_max)))
    left_out = mpfr(r_max) ** (H_TERMS + 2) / (H_TERMS + 3)  # in Q: r^2 times the term of H
    assert log2(left_out) < -100.8, log2(left_out)
    l1 = [g.fixed(-log(mpfr(c) / 1024), 125) for c in c1[:127]] + [0]
    l2 = [g.fixed(-log(mpfr(c2[i2]) / (1 << 32)), 125) for i2 in range(-reach, reach + 1)]
    h = [round(Fraction((-1) ** k * (1 << 64), k + 3)) for k in range(H_TERMS)]
    fine_left_out = mpfr(r_max) ** (G_TERMS + 4) / (G_TERMS + 5)  # in Q: r^4 times the term of G
    assert log2(fine_left_out) < -129, log2(fine_left_out)
    fine = [round(Fraction((-1) ** k * (1 << 65), k + 5)) for k in range(G_TERMS)]
    parts = [
        "inline constexpr int kLogReach = %d; // |i2| <= kLogReach" % reach,
        g.constant("kLn2Unit113", g.fixed(const_log2(), 113), "ln 2, unit 2^-113"),
        g.constant("kLn2Unit125", g.fixed(const_log2(), 125), "ln 2, unit 2^-125"),
        g.constant("kLog10e", g.fixed(1 / log(mpfr(10)), 129), "log10(e), unit 2^-129"),
        g.array("kLogC1", "u16", c1, "c1 by i = 0..127, unit 2^-10"),
        g.array("kLogL1", "i128", l1, "-ln c1 by i = 0..126 (0 for 127: in E'), unit 2^-125"),
        g.array("kLogC2", "u64", [c2[i] for i in range(-reach, reach + 1)],
                "c2 by i2 = -kLogReach..kLogReach, unit 2^-32"),
        g.array("kLogL2", "i128", l2, "-ln c2 by i2 = -kLogReach..kLogReach, unit 2^-125"),
        g.array("kLogTail", "i64", h, "H(r) = 1/3 - r/4 + ... + r^4/7, highest power last, unit 2^-64"),
        g.array("kLogTailFine", "i64", fine, "G(r) = 1/5 - r/6 + ... + r^4/9, highest power last, unit 2^-65"),
    ]
    g.write(path, "log", parts)
