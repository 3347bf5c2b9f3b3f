"""The constants of the gamma function's wide branches (src/numeric/FMath.cpp):
ln sqrt(2 pi) for Stirling's formula and pi for the reflection, as wide
numbers m 2^(e - 127), m of 128 bits with its top bit set."""
from gmpy2 import const_pi, log, sqrt

import tablegen as g


def wide(name, value, e, comment):
    m = g.fixed(value, 127 - e)
    assert (1 << 127) <= m < (1 << 128), name
    return g.constant(name, m, comment + ": m with e = %d" % e)


def write(path):
    pi = const_pi()
    parts = [
        wide("kLnSqrt2Pi", log(sqrt(2 * pi)), -1, "ln sqrt(2 pi) = m 2^(e - 127)"),
        wide("kPi", pi, 1, "pi = m 2^(e - 127)"),
    ]
    g.write(path, "gamma", parts)
