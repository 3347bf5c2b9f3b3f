"""The exponential family: 2^((K + f) / 256) = 2^(K >> 8) T[K & 255] e^u with
u = f ln 2 / 256 in [0, 2^-8.53), f in [0, 1).

exp(u) = 1 + u + u^2/2 + u^3 H(u), with H(u) = 1/6 + u/24 + ... + u^4/5040:
the first term left out, u^5/8!, is below 2^-57.9 on the interval, so H is
within 2^-57.9 of the series' tail and u^3 H within 2^-83.5 of u^3 times it.

The finer kernel (for the powers, whose exponent is wide) sums u + u^2/2 +
u^3/6 + u^4/24 in 128 bits and the rest as u^5 G(u), G(u) = 1/5! + u/6! + ...
+ u^5/10! of unit 2^-70 (G < 2^-6.9): the first term left out, u^11/11!, is
below 2^-119 on the interval.

The even and odd parts of e^u, for the functions that need e^u and e^-u at
once (cosh, sinh) or e^u - 1 relatively exact (tanh): e^u = 1 + C(u) + S(u),
e^-u = 1 + C(u) - S(u) with

  S(u) = sinh u = u + u^3/3! + u^5 Ps(u^2), Ps = 1/5! + u^2/7! + u^4/9!,
  C(u) = cosh u - 1 = u^2/2 + u^4 Pc(u^2), Pc = 1/4! + u^2/6! + u^4/8!.

The first terms left out, u^11/11! of S and u^10/10! of C, are below 2^-110.5
and 2^-98.5 relatively to u on the interval (below 2^-119 and 2^-107
absolutely).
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
    assert log2(u_max) < -8.52, log2(u_max)
    left_out = u_max ** H_TERMS / factorial(H_TERMS + 3)
    assert log2(left_out) < -57.9, log2(left_out)
    # the even and odd parts: what the series leave out, relatively to u
    assert log2(u_max ** 10 / factorial(11)) < -110.5, log2(u_max ** 10 / factorial(11))
    assert log2(u_max ** 9 / factorial(10)) < -98.5, log2(u_max ** 9 / factorial(10))
    assert log2(u_max ** 10 / factorial(10)) < -107
    table = [g.fixed(exp2(mpfr(j) / 256), 127) for j in range(256)]
    assert all((1 << 127) <= t < (1 << 128) for t in table)
    h = [round(Fraction(1 << 64, factorial(k + 3))) for k in range(H_TERMS)]
    fine_left_out = u_max ** (G_TERMS + 5) / factorial(G_TERMS + 5)
    assert log2(fine_left_out) < -119, log2(fine_left_out)
    fine = [round(Fraction(1 << 70, factorial(k + 5))) for k in range(G_TERMS)]
    assert all(0 < c < (1 << 64) for c in fine)
    sixth = round(Fraction(1 << 130, 6))
    assert sixth < 1 << 128
    odd = [round(Fraction(1 << 70, factorial(n))) for n in (5, 7, 9)]
    even = [round(Fraction(1 << 68, factorial(n))) for n in (4, 6, 8)]
    assert all(c < 1 << 64 for c in odd + even) and odd[0] >= 1 << 63 and even[0] >= 1 << 63
    parts = [
        g.constant("kLog2e", g.fixed(1 / ln2, 127), "log2(e), unit 2^-127"),
        g.constant("kLn2", g.fixed(ln2, 128), "ln 2, unit 2^-128"),
        g.array("kExp2", "u128", table, "2^(j/256) for j = 0..255, unit 2^-127"),
        g.array("kExpTail", "u64", h, "H(u) = 1/3! + u/4! + ... + u^4/7!, highest power last, unit 2^-64"),
        g.array("kExpTailFine", "u64", fine, "G(u) = 1/5! + u/6! + ... + u^5/10!, highest power last, unit 2^-70"),
        g.constant("kExpSixth", sixth, "1/6, unit 2^-130"),
        g.array("kSinhTail", "u64", odd, "Ps = 1/5! + v/7! + v^2/9! (v = u^2), highest power last, unit 2^-70"),
        g.array("kCoshTail", "u64", even, "Pc = 1/4! + v/6! + v^2/8! (v = u^2), highest power last, unit 2^-68"),
    ]
    g.write(path, "exp", parts)
