"""The exponential family: 2^((K + f) / 256) = 2^(K >> 8) T[K & 255] e^u with
u = f ln 2 / 256 in [0, 2^-8.53), f in [0, 1).

exp(u) = 1 + u + u^2/2 + u^3 H(u), with H(u) = 1/6 + u/24 + ... + u^4/5040:
the first term left out, u^5/8!, is below 2^-57.9 on the interval, so H is
within 2^-57.9 of the series' tail and u^3 H within 2^-83.5 of u^3 times it.

The finer kernel (for the powers, whose exponent is wide) sums u + u^2/2 +
u^3/6 + u^4/24 in 128 bits and the rest as u^5 G(u), G(u) = 1/5! + u/6! + ...
+ u^5/10! of unit 2^-70 (G < 2^-6.9): the first term left out, u^11/11!, is
below 2^-119 on the interval.
"""
from fractions import Fraction
from math import factorial

from gmpy2 import const_log2, exp2, log2, mpfr

import tablegen as g

H_TERMS = 5
G_TERMS = 6  # 1/5! .. 1/10!


def write(path):
    ln2 = const_log2()
    u_max = ln2 / 256
    left_out = u_max ** H_TERMS / factorial(H_TERMS + 3)
    assert log2(left_out) < -57.9, log2(left_out)
    table = [g.fixed(exp2(mpfr(j) / 256), 127) for j in range(256)]
    assert all((1 << 127) <= t < (1 << 128) for t in table)
    h = [round(Fraction(1 << 64, factorial(k + 3))) for k in range(H_TERMS)]
    fine_left_out = u_max ** (G_TERMS + 5) / factorial(G_TERMS + 5)
    assert log2(fine_left_out) < -119, log2(fine_left_out)
    fine = [round(Fraction(1 << 70, factorial(k + 5))) for k in range(G_TERMS)]
    assert all(0 < c < (1 << 64) for c in fine)
    parts = [
        g.constant("kLog2e", g.fixed(1 / ln2, 127), "log2(e), unit 2^-127"),
        g.constant("kLn2", g.fixed(ln2, 128), "ln 2, unit 2^-128"),
        g.array("kExp2", "u128", table, "2^(j/256) for j = 0..255, unit 2^-127"),
        g.array("kExpTail", "u64", h, "H(u) = 1/3! + u/4! + ... + u^4/7!, highest power last, unit 2^-64"),
        g.array("kExpTailFine", "u64", fine, "G(u) = 1/5! + u/6! + ... + u^5/10!, highest power last, unit 2^-70"),
    ]
    g.write(path, "exp", parts)
