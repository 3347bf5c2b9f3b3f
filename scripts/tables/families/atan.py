"""The arctangent family, two kernels on tables of steps c = j/256:

- the angle of a point (X, Y) with 0 < Y <= X: atan(c) + atan(u) with
  j = round(256 t), t = Y/X, and u = (Y - c X)/(X + c Y) = (t - c)/(1 + c t).
  The index j is taken from a quotient of the coordinates' top bits, within
  2^-37 of 256 t, so |t - c| <= 2^-9 + 2^-45 and |u| < U_MAX (checked below);
- the angle of a point (p, q) of the unit circle with 0 < q <= p (q = sin of
  the angle): asin(c) + asin(v) with j = round(256 q) and
  v = sin(asin q - asin c) = q sqrt(1 - c^2) - c p, |v| < V_MAX (checked
  below), no division.

Both series are odd, s(v) = v (1 -+ delta(w)) with w = v^2,
delta = k1 w + k2 w^2 + w^3 G(w) and G a polynomial of degree 3 (atan: 1/3,
-1/5, 1/7, ... with alternate signs, atan(v) = v (1 - delta); asin: 1/6,
3/40, 5/112, ..., asin(v) = v (1 + delta)): the first term left out of delta
is below 2^-124 on each interval (checked below). The kernel's units assume
w < 2^-16.9 (|v| < 2^-8.45).

acos(1 - e) = sqrt(2e) (1 + e/12 + 3e^2/160 + ...) is the series of the
arccosine next to 1 (from 2 asin(sqrt(e/2))), used where sqrt(2e) is exact;
for e < 2^-32 the first term left out, of e^5, is below 2^-170.

The square roots of 1 - x^2 start from a seed of 1/sqrt(a), a in [1, 4), by
a table: a's top 9 bits (a = i 2^-7 + f), the value at i 2^-7 and the slope
to the next point, within SEED_ERROR relatively (checked below), then two
Newton steps.

Below |x| = 1/2 the arcsine needs no square root: asin x = x F(x^2) with
F(w) = asin(sqrt w)/sqrt w = 1 + w/6 + 3w^2/40 + ..., analytic for w < 1;
above, acos |x| = 2 asin(sqrt z) = sqrt(4z) F(z) with z = (1 - |x|)/2 in
(0, 1/4], exact. F is given by a table of PIECES polynomials of degree
DEGREE in t = w - w_j on the intervals [w_j, w_j + 2^-8] of [0, 1/4],
w_j = j/256: Chebyshev interpolation at MPFR's precision, converted to
monomials, the coefficients rounded into their units (c0 of unit 2^-127,
c1 and c2 of unit 2^-130, c3 .. c8 of unit 2^-67), and the rounded
polynomial checked against F on a dense grid of each interval: within
FIT_ERROR relatively.

The constants pi/2, pi/4, 3pi/4 and pi lie far from the midpoints between
extended reals (checked below): a result that they dominate rounds as they
do whatever a perturbation below 2^-70 relatively.
"""
from fractions import Fraction
from math import comb

import gmpy2
from gmpy2 import asin, atan, const_pi, cos, log2, mpfr, sin, sqrt

import tablegen as g

STEPS = 256  # c = j / STEPS
ACOS_TERMS = 5  # 1, 1/12, 3/160, 5/896, 35/18432
ACOS_EPS = Fraction(1, 1 << 32)
W_LIMIT = mpfr(2) ** -16.9  # the kernel's units: w = v^2 below this
SEED_ERROR = mpfr(2) ** -17  # the seed of 1/sqrt(a), relatively
PIECES = 64  # intervals of w in [0, 1/4]
DEGREE = 8  # of each piece's polynomial in t
FIT_ERROR = mpfr(2) ** -91  # of the rounded polynomials against F, relatively
PIECE_UNITS = [127, 130, 130] + [67] * (DEGREE - 2)  # c_k of unit 2^-PIECE_UNITS[k]


def midpoint_distance(v):
    """|v - m| / v for the nearest midpoint m between two extended reals."""
    half = mpfr(2) ** (int(gmpy2.floor(log2(v))) - 64)  # half an ulp in v's binade
    k = int(gmpy2.floor(v / half))
    if k % 2 == 0:  # the nearest odd multiple of half
        k += 1 if v / half - k > 0.5 else -1
    return abs(v - k * half) / v


def asin_coefficient(k):
    """The coefficient of v^(2k+1) in asin v."""
    return Fraction(comb(2 * k, k), 4 ** k * (2 * k + 1))


def series(coefficients, name):
    """k1, k2 (unit 2^-128) and G's four coefficients (magnitudes, unit 2^-66)."""
    k1 = g.fixed(mpfr(coefficients[0].numerator) / coefficients[0].denominator, 128)
    k2 = g.fixed(mpfr(coefficients[1].numerator) / coefficients[1].denominator, 128)
    gs = [round(c * (1 << 66)) for c in coefficients[2:6]]
    assert all(0 < c < (1 << 64) for c in gs)
    return [
        g.constant("k%sK1" % name, k1, "%s: the coefficient of w in delta, unit 2^-128" % name),
        g.constant("k%sK2" % name, k2, "%s: the magnitude of the coefficient of w^2, unit 2^-128" % name),
        g.array("k%sG" % name, "u64", gs, "%s: the magnitudes of G's coefficients, unit 2^-66" % name),
    ]


def ratio_of_arcsine(w):
    """F(w) = asin(sqrt w)/sqrt w, 1 at 0."""
    if w == 0:
        return mpfr(1)
    r = sqrt(w)
    return asin(r) / r


def interpolate(a, h, degree):
    """The coefficients in t = w - a of F's interpolant at the Chebyshev nodes
    of [a, a + h], by a Vandermonde system solved at MPFR's precision."""
    n = degree + 1
    pi = const_pi()
    ts = [h / 2 * (1 + cos(pi * (2 * k + 1) / (2 * n))) for k in range(n)]
    rows = [[t ** i for i in range(n)] + [ratio_of_arcsine(a + t)] for t in ts]
    for c in range(n):  # Gauss-Jordan with partial pivoting
        p = max(range(c, n), key=lambda r: abs(rows[r][c]))
        rows[c], rows[p] = rows[p], rows[c]
        for r in range(n):
            if r != c:
                f = rows[r][c] / rows[c][c]
                rows[r] = [x - f * y for x, y in zip(rows[r], rows[c])]
    return [rows[i][n] / rows[i][i] for i in range(n)]


def pieces():
    """The rows of F's table: by j, c0 .. c8 in their units, c0, c1 and c2
    as two words (high first), the others as one."""
    h = mpfr(1) / (4 * PIECES)
    assert h == mpfr(2) ** -8
    table = []
    for j in range(PIECES):
        a = j * h
        coefficients = interpolate(a, h, DEGREE)
        fixed = [g.fixed(c, unit) for c, unit in zip(coefficients, PIECE_UNITS)]
        # every coefficient positive, within its unit's word: c0 < 2,
        # c1 < 1/4, c2 < 1/8 (so that c2 + t S stays below 1/4), the others
        # below 1/8 (so that the tail S stays below 2^64 of unit 2^-67)
        assert fixed[0] < 1 << 128 and fixed[1] < 1 << 128 and fixed[2] < 1 << 127
        assert all(0 < c < 1 << 64 for c in fixed[3:]) and all(c > 0 for c in fixed)
        # and the kernel's partial sums within their words at the interval's
        # end (all terms positive): the tail S below 2^64 (unit 2^-67), c2 + t S
        # below 1/4, c1 + t (c2 + t S) below 1/4, the whole below 2
        def partial(k):
            return sum(mpfr(c) / mpfr(2) ** unit * h ** (i - k)
                       for i, (c, unit) in enumerate(zip(fixed, PIECE_UNITS)) if i >= k)
        assert partial(3) < mpfr(2) ** -3 and partial(2) < mpfr(2) ** -2 and partial(1) < mpfr(2) ** -2
        assert partial(0) < 2
        # the error budget's bounds: S < 2^-3.37, its slope below 2^-3.4 (it
        # takes t's truncation), F below 1.05
        slope = sum((i - 3) * mpfr(c) / mpfr(2) ** unit * h ** (i - 4)
                    for i, (c, unit) in enumerate(zip(fixed, PIECE_UNITS)) if i >= 4)
        assert partial(3) < mpfr(2) ** -3.37, (j, log2(partial(3)))
        assert slope < mpfr(2) ** -3.4, (j, log2(slope))
        assert partial(0) < 1.05, (j, partial(0))
        # the rounded polynomial against F on a grid of 512 steps, both ends
        # included: its error oscillates about DEGREE + 1 times over the
        # interval, so that the grid misses little of its extrema (the bound
        # has a sixteenth of margin)
        worst = mpfr(0)
        for k in range(513):
            t = h * k / 512
            p = mpfr(0)
            for c, unit in reversed(list(zip(fixed, PIECE_UNITS))):
                p = p * t + mpfr(c) / mpfr(2) ** unit
            f = ratio_of_arcsine(a + t)
            worst = max(worst, abs(p - f) / f)
        assert worst < FIT_ERROR * 15 / 16, (j, log2(worst))
        row = []
        for c in fixed[:3]:
            row += [c >> 64, c & ((1 << 64) - 1)]
        table.append(row + fixed[3:])
    return table


def write(path):
    # The reduced argument of the angle of (X, Y): the worst |u| over the
    # intervals of t that each j takes (j = round(256 t) to within 2^-37).
    slack = Fraction(1, 1 << 45)
    u_max = Fraction(0)
    for j in range(STEPS + 1):
        c = Fraction(j, STEPS)
        for t in (c - Fraction(1, 2 * STEPS) - slack, c + Fraction(1, 2 * STEPS) + slack):
            t = min(max(t, Fraction(0)), Fraction(1))
            u_max = max(u_max, abs((t - c) / (1 + c * t)))
    assert u_max <= Fraction(1, 512) * (1 + Fraction(1, 1 << 36)), float(u_max)
    # The reduced argument of the angle of (p, q): q in [2^-9, 1/sqrt(2)],
    # j = round(256 q) from 1 to 181, |v| largest at an end of each interval.
    q_top = sqrt(mpfr(1) / 2)
    j_top = int(gmpy2.rint(q_top * STEPS))
    assert j_top == 181
    v_max = mpfr(0)
    for j in range(1, j_top + 1):
        c = mpfr(j) / STEPS
        for q in (c - mpfr(1) / (2 * STEPS), c + mpfr(1) / (2 * STEPS)):
            q = min(max(q, mpfr(2) ** -9), q_top * (1 + mpfr(2) ** -100))
            v_max = max(v_max, abs(sin(asin(q) - asin(c))))
    assert log2(v_max) < -8.49, log2(v_max)
    atan_terms = [Fraction(1, 2 * k + 3) for k in range(7)]  # of delta: 1/3, 1/5, ..., 1/15
    asin_terms = [asin_coefficient(k + 1) for k in range(7)]  # 1/6, 3/40, ...
    for terms, top in ((atan_terms, mpfr(u_max) ** 2), (asin_terms, v_max ** 2)):
        assert top < W_LIMIT
        left_out = mpfr(terms[6].numerator) / terms[6].denominator * top ** 7
        assert log2(left_out) < -124, log2(left_out)

    atans = [g.fixed(atan(mpfr(j) / STEPS), 128) for j in range(STEPS + 1)]
    asins = [g.fixed(asin(mpfr(j) / STEPS), 128) for j in range(j_top + 1)]
    cosines = [g.fixed(sqrt(1 - (mpfr(j) / STEPS) ** 2), 128) for j in range(j_top + 1)]
    cosines[0] = (1 << 128) - 1  # 1, within 2^-128
    assert all(0 <= t < (1 << 128) for t in atans + asins + cosines)
    pi = const_pi()
    for v in (pi / 4, pi / 2, 3 * pi / 4, pi):
        assert log2(midpoint_distance(v)) > -70, (v, log2(midpoint_distance(v)))

    # The seed of 1/sqrt(a): value and slope, unit 2^-63, by i = 128..511.
    # 1/sqrt is convex: the chord lies above the function, most at its
    # middle; the rounding of both words adds at most 2^-62. The error is a
    # smooth function of f, sampled 63 times on each interval: a sixteenth
    # of margin covers what lies between the samples.
    seed = []
    for i in range(128, 512):
        a0, a1 = mpfr(i) / 128, mpfr(i + 1) / 128
        y0, y1 = 1 / sqrt(a0), 1 / sqrt(a1)
        value, slope = g.fixed(y0, 63), g.fixed(y0 - y1, 63)
        assert 0 < value <= (1 << 63) and 0 < slope < (1 << 64)
        seed.append((value << 64) | slope)
        for k in range(1, 64):
            f = mpfr(k) / 64
            approx = (mpfr(value) - mpfr(slope) * f) / mpfr(2) ** 63
            exact = 1 / sqrt(a0 + f / 128)
            assert abs(approx - exact) / exact < SEED_ERROR * 15 / 16, (i, k)
    # two Newton steps y (1 + (1 - a y^2)/2): e -> 3e^2/2 + e^3/2, with the
    # first step's truncation in 64 bits (2^-59) and the second's (2^-61)
    e = SEED_ERROR
    e = 3 * e ** 2 / 2 + e ** 3 / 2 + mpfr(2) ** -59
    e = 3 * e ** 2 / 2 + e ** 3 / 2 + mpfr(2) ** -61
    assert log2(e) < -60.9, log2(e)

    # acos next to 1: 2 asin(z) / (2 z) = sum c_k z^2k, z^2 = e / 2, so the
    # coefficient of e^k is c_k / 2^k.
    acos = [asin_coefficient(k) / 2 ** k for k in range(ACOS_TERMS)]
    assert acos[1] == Fraction(1, 12) and acos[2] == Fraction(3, 160)
    c5 = asin_coefficient(ACOS_TERMS) / 2 ** ACOS_TERMS
    assert log2(mpfr(c5 * ACOS_EPS ** ACOS_TERMS)) < -170
    rows = ",\n".join("    {" + ", ".join(g.u64(v) for v in row) + "}" for row in pieces())
    parts = [
        "// F(w) = asin(sqrt w)/sqrt w on [0, 1/4] (asin x = x F(x^2) below 1/2, acos x =\n"
        "// sqrt(4z) F(z), z = (1 - x)/2, above): by j = 0..%d, the coefficients of F's polynomial\n"
        "// in t = w - j/256: c0 (unit 2^-127), c1, c2 (unit 2^-130) as two words each, high\n"
        "// first, then c3 .. c%d (unit 2^-67)\n"
        "alignas(64) inline constexpr u64 kAsinPieces[%d][%d] = {\n%s\n};"
        % (PIECES - 1, DEGREE, PIECES, DEGREE + 4, rows),
        "inline constexpr int kAsinSteps = %d; // the largest j of the arcsine's tables" % j_top,
        g.array("kAtanTable", "u128", atans, "atan(j / 256) for j = 0..256, unit 2^-128"),
        g.array("kAsinTable", "u128", asins, "asin(j / 256) for j = 0..kAsinSteps, unit 2^-128"),
        g.array("kAsinCosine", "u128", cosines,
                "sqrt(1 - (j / 256)^2) for j = 0..kAsinSteps, unit 2^-128 (1 as 2^128 - 1)"),
        g.array("kRootSeed", "u128", seed,
                "1/sqrt(i/128) (high word) and 1/sqrt(i/128) - 1/sqrt((i + 1)/128) (low word) by "
                "i = 128..511, unit 2^-63"),
        g.constant("kPiHalf", g.fixed(pi / 2, 126), "pi/2, unit 2^-126"),
        g.constant("kPi", g.fixed(pi, 126), "pi, unit 2^-126"),
    ]
    parts += series(atan_terms, "Atan")
    parts += series(asin_terms, "Asin")
    parts.append(g.array("kAcosSeries", "u128",
                         [g.fixed(mpfr(a.numerator) / a.denominator, 128) for a in acos[1:]],
                         "acos(1 - e) / sqrt(2e) - 1 = e/12 + 3e^2/160 + 5e^3/896 + 35e^4/18432: "
                         "the coefficients, unit 2^-128"))
    g.write(path, "atan", parts)
