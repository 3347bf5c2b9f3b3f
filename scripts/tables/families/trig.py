"""The trigonometric family: x = (N + g) pi/1024 with N an integer and
g in [-1/2, 1/2), from x 1024/pi computed exactly enough by integer
arithmetic (the bits of 1/pi that matter for the argument's exponent, a
window of 256 bits: Payne and Hanek's reduction); then with r = g pi/1024,
|r| <= pi/2048, q = (N >> 9) mod 4 and k = N mod 512,

    sin x = [sin b, cos b, -sin b, -cos b][q],  b = k pi/1024 + r,
    sin b = S cos r + C sin r,  cos b = C cos r - S sin r,

S = sin(k pi/1024) and C = cos(k pi/1024) = sin((512 - k) pi/1024) from one
table of 513 values, and

    sin r = r (1 - r^2/6 + r^4 Ps(r^2)),  Ps(u) = 1/5! - u/7! + u^2/9!,
    cos r = 1 - r^2/2 + r^4 Pc(r^2),       Pc(u) = 1/4! - u/6! + u^2/8!,

whose first terms left out (r^10/11! relatively to r, r^10/10!) are checked
below against |r| <= pi/2048. Where k = 0 and q is even, tan x = tan r =
r (1 + r^2/3 + r^4 Pt(r^2)), Pt(u) = 2/15 + 17u/315 + 62u^2/2835 +
1382u^3/155925 (the first term left out, 21844 r^12/6081075, checked too).

The window: x = S 2^(E - 63) (S the significand) and 1/pi = sum of b_i 2^-i;
x 1024/pi modulo 2048 takes the bits b_i for i > E - 64 only, and the 256
bits from i = E - 63 on give it within S 2^-256 2^11 < 2^-181 (the bits
after the window, below one unit of its last bit, times S). kInvPi holds
the bits of 2^-128/pi (zeros first, for the exponents below 64).

Where x is nearest to a multiple P pi/2 (P != 0), g = 512 (x 2/pi - P) and
the reduction must keep g's relative precision: for every exponent the
continued fraction of frac(2^(E - 62)/pi) gives the significand nearest to
an integer multiple (a best approximation: no S below the next
convergent's denominator comes closer), so that the search covers every
argument of the format from 1 up, and the generator checks that
2^-181 / g stays below 2^-106 with margin.

Below 2^-3 the functions take no reduction: with u = x^2 <= 2^-6,

    sin x = x (1 - u P(u)),       P = 1/6 - u/120 + u^2 R(u),  R ~ 1/7! - u/9! + ...,
    cos x = 1 - u/2 + u^2 Q(u),   Q = 1/24 - u/720 + u^2 Rc(u), Rc ~ 1/8! - u/10! + ...,
    tan x = x (1 + u T(u)),       T = 1/3 + u (2/15 + 17u/315 + u^2 Rt(u)),

R, Rc and Rt fitted on [0, 2^-6] (interpolation at the Chebyshev nodes,
from MPFR) by 5, 4 and 7 coefficients; the generator checks each fit's
error, weighted by the power of u that multiplies it in the function, on a
dense grid (below 2^-101, 2^-99 and 2^-93: one coefficient fewer would give
2^-89, 2^-83 and 2^-84).
"""
from math import factorial

import gmpy2
from fractions import Fraction

from gmpy2 import const_pi, cos, log2, mpfr, sin

import tablegen as g

STEP_LOG2 = 10  # r = g pi/2^10
TABLE = 1 << (STEP_LOG2 - 1)  # 512 steps in pi/2
WINDOW = 256  # bits of 1/pi in the window
PAD = 128  # zero bits before 1/pi's in kInvPi
MAX_EXPONENT = 16383
MIN_REDUCED_EXPONENT = -10  # below, |x| < 2^-10 < pi/2048 is r itself
WORDS = (MAX_EXPONENT + 65 - 1) // 64 + 5  # the window of the largest exponent and one word for its shift


SERIES_BOUND_LOG2 = -3  # the series for |x| < 2^-3, no reduction
SERIES_FROM_LOG2 = -32  # below, sin x and tan x round to x and cos x to 1


def tan_taylor(n):
    """The first n Taylor coefficients of tan x = sum t_k x^(2k+1), exactly
    (from sin x = tan x cos x)."""
    s = [Fraction((-1) ** k, factorial(2 * k + 1)) for k in range(n)]
    c = [Fraction((-1) ** k, factorial(2 * k)) for k in range(n)]
    t = []
    for k in range(n):
        t.append(s[k] - sum(t[j] * c[k - j] for j in range(k)))
    return t


def power_series(coefficients):
    """u -> sum c_k u^k (MPFR, 512 bits)."""
    return lambda u: sum(mpfr(c) * u ** k for k, c in enumerate(coefficients))


def solve(a, b):
    """The solution of the linear system a y = b (Gauss-Jordan with pivoting, MPFR)."""
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for i in range(n):
        p = max(range(i, n), key=lambda r: abs(m[r][i]))
        m[i], m[p] = m[p], m[i]
        for r in range(n):
            if r != i:
                f = m[r][i] / m[i][i]
                for k in range(i, n + 1):
                    m[r][k] -= f * m[i][k]
    return [m[i][n] / m[i][i] for i in range(n)]


def chebyshev_fit(f, h, n):
    """The coefficients (lowest power first) of the polynomial of degree
    n - 1 that interpolates f at the n Chebyshev nodes of [0, h]."""
    pi = const_pi()
    nodes = [h / 2 * (1 + cos(pi * (2 * j + 1) / (2 * n))) for j in range(n)]
    return solve([[x ** k for k in range(n)] for x in nodes], [f(x) for x in nodes])


def series_tail(name, f, n, unit, weight, bound, alternating):
    """f fitted by n coefficients on [0, 2^(2 SERIES_BOUND_LOG2)], rounded to
    the unit 2^-unit: their magnitudes (as u64), checked to stay below 2^64,
    to alternate in sign (or all be positive), and the rounded fit's error
    times u^weight to stay below 2^bound on a dense grid."""
    h = mpfr(2) ** (2 * SERIES_BOUND_LOG2)
    fit = [g.fixed(c, unit) for c in chebyshev_fit(f, h, n)]
    signs = [(-1) ** k if alternating else 1 for k in range(n)]
    assert all(c * s > 0 for c, s in zip(fit, signs)), (name, fit)
    magnitudes = [abs(c) for c in fit]
    assert all(c < 1 << 64 for c in magnitudes), name
    scale = mpfr(2) ** -unit
    p = power_series([c * scale for c in fit])
    grid = 4096
    worst = max(abs(f(u) - p(u)) * u ** weight for u in (h * i / grid for i in range(grid + 1)))
    print("trig: %s by %d coefficients, error times u^%d below 2^%.1f" % (name, n, weight, log2(worst)))
    assert log2(worst) < bound, (name, log2(worst))
    return magnitudes


def inv_pi_bits(bits):
    """floor(2^bits / pi), from MPFR at enough precision."""
    with gmpy2.local_context(gmpy2.get_context(), precision=bits + 128):
        return int(gmpy2.floor(gmpy2.mul_2exp(1 / const_pi(), bits)))


def nearest_multiples(inv_pi, bits):
    """For each exponent E >= 0, the argument x = q 2^(E - 63) (q < 2^64)
    nearest to a nonzero multiple of pi/2, with |x 2/pi - P| (exact to
    2^-250): a list of (distance, q, E, P-parity)."""
    M = 320
    found = []
    for E in range(0, MAX_EXPONENT + 1):
        # theta = frac(2^(E - 62)/pi) = t 2^-M, within 2^-M
        shift = bits - (E - 62 + M)
        assert shift > 64
        t = (inv_pi >> shift) & ((1 << M) - 1)
        num, den = t, 1 << M
        p0, q0, p1, q1 = 0, 1, 1, 0
        best = None
        while den:
            a = num // den
            p0, q0, p1, q1 = p1, q1, a * p1 + p0, a * q1 + q0
            if q1 >= 1 << 64:
                break
            best = (p1, q1)
            num, den = den, num - a * den
        p, q = best
        # y = q 2^(E - 62)/pi; P the nearest integer (nonzero: q >= 2^62 pi > 1 for E < 62)
        y_scaled = (q * inv_pi) >> (bits - (E - 62) - 250) if bits - (E - 62) - 250 >= 0 else None
        assert y_scaled is not None
        P = (y_scaled + (1 << 249)) >> 250
        assert P != 0
        d = abs(y_scaled - (P << 250))  # |y - P| 2^250
        found.append((d, q, E, P & 1, y_scaled))
    return found


def hex_literal(q, E):
    """x = q 2^(E - 63) as a C hexadecimal long double literal."""
    while q < 1 << 63:
        q <<= 1
        E -= 1
    return "0x%016xp%+dL" % (q, E - 63)


def write(path):
    pi = const_pi()
    step = pi / (1 << STEP_LOG2)
    r_max = step / 2 * (1 + mpfr(2) ** -100)  # |g| <= 1/2 + 2^-181
    # the first terms left out of the polynomials
    sin_left = r_max ** 10 / factorial(11)  # relative to r
    cos_left = r_max ** 10 / factorial(10)
    assert log2(sin_left) < -118, log2(sin_left)
    assert log2(cos_left) < -115, log2(cos_left)
    tan_left = mpfr(21844) / 6081075 * r_max ** 12  # relative to r
    assert log2(tan_left) < -119, log2(tan_left)
    # fixed-point ranges assumed by the kernel: |r| 2^136, r^2 2^144, r^2 2^82 (u64)
    assert r_max * 2 ** 136 < 2 ** 127
    assert r_max ** 2 * 2 ** 82 < 2 ** 64
    assert r_max ** 4 * 2 ** 100 < 2 ** 63
    ps = [1 / mpfr(factorial(5)), 1 / mpfr(factorial(7)), 1 / mpfr(factorial(9))]
    pc = [1 / mpfr(factorial(4)), 1 / mpfr(factorial(6)), 1 / mpfr(factorial(8))]
    pt = [mpfr(2) / 15, mpfr(17) / 315, mpfr(62) / 2835, mpfr(1382) / 155925]
    pt_fixed = [g.fixed(c, 66) for c in pt]
    assert all(0 < c < 1 << 64 for c in pt_fixed)
    ps_fixed = [g.fixed(c, 70) for c in ps]
    pc_fixed = [g.fixed(c, 68) for c in pc]
    assert all(0 < c < 1 << 64 for c in ps_fixed + pc_fixed)

    table = [g.fixed(sin(step * j), 127) for j in range(TABLE + 1)]
    assert table[0] == 0 and table[TABLE] == 1 << 127
    assert all(0 <= t <= 1 << 127 for t in table)

    bits = 64 * WORDS
    inv = inv_pi_bits(bits + 64)  # floor(2^(bits + 64)/pi)
    a = inv >> (PAD + 64)  # floor(2^(bits - PAD)/pi): the bits of 2^-PAD/pi
    words = [(a >> (64 * (WORDS - 1 - k))) & ((1 << 64) - 1) for k in range(WORDS)]
    assert words[0] == 0 and words[1] == 0 and words[2] >> 62 == 1  # 1/pi = 0.0101...

    found = nearest_multiples(inv, bits + 64)
    d_min, q_min, e_min, _, _ = min(found)
    distance = mpfr(d_min) / mpfr(2) ** 250  # |x 2/pi - P|
    g_min = distance * TABLE
    reduction_error = mpfr(2) ** -181
    relative = reduction_error / g_min
    print("trig: nearest to a multiple of pi/2: x = %s, |x 2/pi - P| = 2^%.2f, |g| = 2^%.2f, "
          "reduction 2^%.2f relatively" % (hex_literal(q_min, e_min), log2(distance), log2(g_min), log2(relative)))
    assert log2(relative) < -106, log2(relative)
    assert log2(g_min) > -127  # the normalization of |g| in 192 bits keeps 64 bits at least
    # each argument once (q 2^(E - 63) with q below 2^63 is also found at a lower exponent)
    unique = {}
    for d, q, E, odd, y in found:
        unique[hex_literal(q, E)] = (d, q, E, odd, y)
    found = sorted(unique.values())
    for d, q, E, _, _ in found[:64]:  # an independent check from MPFR
        x = gmpy2.mul_2exp(mpfr(q), E - 63)
        with gmpy2.local_context(gmpy2.get_context(), precision=E + 400):
            y = x * 2 / const_pi()
            assert abs(abs(y - gmpy2.rint(y)) / (mpfr(d) / mpfr(2) ** 250) - 1) < 2 ** -100

    def relative_distance(f):
        return mpfr(f[0]) / mpfr(f[4])

    def show(title, rows):
        print(title)
        for d, q, E, odd, y in rows:
            print("  %s  |x 2/pi - P| = 2^%.2f, |x - P pi/2| / x = 2^%.2f, P %s" %
                  (hex_literal(q, E), log2(mpfr(d) / mpfr(2) ** 250), log2(mpfr(d) / mpfr(y)),
                   "odd" if odd else "even"))

    small = [f for f in found if f[2] < 64]
    show("trig: nearest arguments below 2^64 (absolutely):", small[:6])
    show("trig: nearest arguments below 2^64 (relatively):", sorted(small, key=relative_distance)[:4])
    show("trig: nearest arguments overall (absolutely):", found[:6])
    show("trig: nearest arguments overall (relatively):", sorted(found, key=relative_distance)[:2])


    # The series below 2^-3 (the kernel's SinSeries, CosSeries, TanSeries):
    # u = x^2 < 2^-6 of unit 2^-70 and 2^-134, x^4 of unit 2^-76 and 2^-140,
    # x^8 of unit 2^-88, each below 2^64 (2^128); with the significand
    # m < 2^64, x^2 m of unit 2^-70, x^6 m of unit 2^-18 and x^8 m of unit
    # 2^-24 too.
    u_max = mpfr(2) ** (2 * SERIES_BOUND_LOG2)
    assert u_max * 2 ** 70 <= 2 ** 64 and u_max ** 2 * 2 ** 140 <= 2 ** 128 and u_max ** 4 * 2 ** 88 <= 2 ** 64
    assert u_max * 2 ** (64 + 70) <= 2 ** 128 and u_max ** 3 * 2 ** (64 + 18) <= 2 ** 64
    assert u_max ** 4 * 2 ** (64 + 24) <= 2 ** 64
    terms = 40  # of the exact tails: the first left out below 2^-400
    sin_r = power_series([Fraction((-1) ** k, factorial(2 * k + 7)) for k in range(terms)])
    cos_r = power_series([Fraction((-1) ** k, factorial(2 * k + 8)) for k in range(terms)])
    taylor = tan_taylor(terms + 4)
    tan_r = power_series(taylor[4:])
    assert taylor[:4] == [1, Fraction(1, 3), Fraction(2, 15), Fraction(17, 315)]
    # sin: the fit's error times u^3 is D's (sin x = x (1 - D)); cos: times
    # u^4, the result's; tan: times u^4, E's (tan x = x (1 + E))
    sin_series = series_tail("sin's R", sin_r, 5, 76, 3, -100, True)
    cos_series = series_tail("cos's Rc", cos_r, 4, 79, 4, -93, True)
    tan_series = series_tail("tan's Rt", tan_r, 7, 69, 4, -93, False)
    # the values' ranges in their units: R < 2^-12.29, Rc < 2^-15.29, Rt < 2^-5.5
    assert sin_r(0) * 2 ** 76 < 2 ** 64 and cos_r(0) * 2 ** 79 < 2 ** 64 and tan_r(u_max) * 2 ** 69 < 2 ** 64
    parts = [
        "inline constexpr int kTrigSteps = %d; // steps of pi/%d in pi/2" % (TABLE, 1 << STEP_LOG2),
        g.constant("kPiOver4", g.fixed(pi / 4, 128), "pi/4, unit 2^-128"),
        g.constant("kSixth", g.fixed(mpfr(1) / 6, 130), "1/6, unit 2^-130"),
        g.constant("kThird", g.fixed(mpfr(1) / 3, 129), "1/3, unit 2^-129"),
        g.array("kTrigSin", "u128", table, "sin(j pi/1024) for j = 0..512, unit 2^-127"),
        g.array("kSinTail", "u64", ps_fixed, "Ps(u) = 1/5! - u/7! + u^2/9!, unsigned, lowest power first, unit 2^-70"),
        g.array("kCosTail", "u64", pc_fixed, "Pc(u) = 1/4! - u/6! + u^2/8!, unsigned, lowest power first, unit 2^-68"),
        g.array("kTanTail", "u64", pt_fixed,
                "Pt(u) = 2/15 + 17u/315 + 62u^2/2835 + 1382u^3/155925, lowest power first, unit 2^-66"),
        g.constant("kSin120", g.fixed(mpfr(1) / 120, 134), "1/120, unit 2^-134"),
        g.array("kSinSeries", "u64", sin_series,
                "R(u) ~ 1/7! - u/9! + ... fitted on [0, 2^-6], magnitudes (alternating), lowest power first, unit 2^-76"),
        g.constant("kCos24", g.fixed(mpfr(1) / 24, 132), "1/24, unit 2^-132"),
        g.constant("kCos720", g.fixed(mpfr(1) / 720, 73), "1/720, unit 2^-73", "u64"),
        g.array("kCosSeries", "u64", cos_series,
                "Rc(u) ~ 1/8! - u/10! + ... fitted on [0, 2^-6], magnitudes (alternating), lowest power first, "
                "unit 2^-79"),
        g.constant("kTan2Over15", g.fixed(mpfr(2) / 15, 130), "2/15, unit 2^-130"),
        g.constant("kTan17Over315", g.fixed(mpfr(17) / 315, 132), "17/315, unit 2^-132"),
        g.array("kTanSeries", "u64", tan_series,
                "Rt(u) ~ 62/2835 + 1382u/155925 + ... fitted on [0, 2^-6], lowest power first, unit 2^-69"),
        g.array("kInvPi", "u64", words,
                "the bits of 2^-128/pi, 64 to a word, the first bit of word 0 weighing 2^-1"),
    ]
    g.write(path, "trig", parts)
