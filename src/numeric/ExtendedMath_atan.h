// The kernels of the arctangents, shared by the functions built on the angle
// of a point, both on steps c = j/256 (the generator
// scripts/tables/families/atan.py checks the reduced arguments' bounds and
// the series' truncation errors):
//
// - AngleOf, the angle of (X, Y) for 0 < Y <= X: atan(c) + atan(u) with c
//   the nearest step to Y/X and u = (Y - c X)/(X + c Y), |u| < 2^-8.99, from
//   one wide division of exact integers;
// - ArcsineOf, the angle of (p, q) on the unit circle for 0 < q <= p:
//   asin(c) + asin(v) with c the nearest step to q and
//   v = q sqrt(1 - c^2) - c p, |v| < 2^-8.49, without a division.
//
// atan v and asin v are v (1 -+ delta(v^2)) by a short polynomial. The
// octants are the callers': by a swap of the coordinates, pi/2 - R, pi - R
// or pi/2 + R in fixed point.
//
// The arcsine and the arccosine have a faster kernel too, on a table of
// polynomials for F(w) = asin(sqrt w)/sqrt w on [0, 1/4] (within 2^-88.66):
// ArcsineBelowHalf, asin |x| = |x| F(x^2) for |x| < 1/2, no square root;
// ArccosineAboveHalf, acos |x| = sqrt(4z) F(z) for z = (1 - |x|)/2 where
// |x| >= 1/2, the root from a double-precision seed. Where their result lies
// too close to a midpoint to round it (one random argument in 2^22),
// ArcsineOf decides.
#pragma once

#include "numeric/ExtendedMath_atan_tables.h"
#include "numeric/ExtendedMath_core.h"

namespace polonaise::xmath {

namespace detail {

// (v^2) >> 128, at most 2 below: the product of the low halves left out.
inline u128 SquareHi(u128 v) {
  const u64 h = Hi(v), l = Lo(v);
  return Mul64(h, h) + (Mul64(h, l) >> 63);
}

// V (1 - delta(w)) for the arctangent, V (1 + delta(w)) for the arcsine,
// for w = v^2 of unit 2^-140 below 2^-16.9 and V the significand of v in any
// unit: delta = k1 w + k2 w^2 + w^3 G(w), G(w) = g0 + g1 w + g2 w^2 + g3 w^3
// (with the signs of the arctangent's series: 1/3, -1/5, 1/7, -1/9, ...).
// delta is within 2^-113 (the series' tail is below 2^-124, the product
// w^3 G(w) the largest error), so the result is within 2^-113 of V's value
// relatively, 2^-121.4 absolutely where v is below 2^-8.45.
template <bool kArcsine>
[[gnu::always_inline]] inline u128 OddSeries(u128 V, u128 w) {
  using namespace tables;
  constexpr u128 k1 = kArcsine ? kAsinK1 : kAtanK1, k2 = kArcsine ? kAsinK2 : kAtanK2;
  constexpr const u64* gs = kArcsine ? kAsinG : kAtanG;
  const u64 wn = Hi(w << 4); // w, unit 2^-80 (below 2^63.1)
  // G(w), unit 2^-66, by Estrin's scheme: (g0 + g1 w) + w^2 (g2 + g3 w)
  const u64 w2n = MulHi64(wn, wn); // w^2, unit 2^-96
  u64 low, high, G;
  if constexpr (kArcsine) {
    low = gs[0] + (MulHi64(wn, gs[1]) >> 16);
    high = gs[2] + (MulHi64(wn, gs[3]) >> 16);
    G = low + (MulHi64(w2n, high) >> 32);
  } else {
    low = gs[0] - (MulHi64(wn, gs[1]) >> 16);
    high = gs[2] - (MulHi64(wn, gs[3]) >> 16);
    G = low + (MulHi64(w2n, high) >> 32);
  }
  const u128 w2 = SquareHi(w);                             // w^2, unit 2^-152
  const u64 w3 = MulHi64(wn, Hi(w2 << 9));                 // w^3, unit 2^-113 (w2 << 9 is below 2^127.4)
  const u128 t1 = MulHi(w, k1);                            // k1 w, unit 2^-140
  const u128 t2 = MulHi(w2, k2) >> 12;                     // |k2| w^2, unit 2^-140
  const u128 t3 = static_cast<u128>(MulHi64(w3, G)) << 25; // w^3 G(w), unit 2^-140 (from 2^-115)
  const u128 delta = kArcsine ? t1 + t2 + t3 : t1 - t2 + t3;
  const u128 product = MulHi(V, delta) >> 12; // V delta
  return kArcsine ? V + product : V - product;
}

// Q with Q 2^-127 = a/b for a and b of 128 bits with their top bits set (so
// Q in (2^126, 2^128)), to within 2^5 units of Q, without a branch: one
// division for a reciprocal of b's top word, a first digit from it, the
// exact remainder and a second digit from the reciprocal again.
[[gnu::always_inline]] inline u128 QuotientOf(u128 a, u128 b) {
  u64 rest;
  // 2^191/b, within 2 (b's top word, at least 2^63, is within 2^-63 of b 2^-64)
  const u64 r = DivideWord((u64{1} << 63) - 1, ~u64{0}, Hi(b), rest);
  const u64 q1 = MulHi64(Hi(a), r); // (a/b) 2^63, within 4
  // a/b = (a4 2^63 - rho) / (b4 2^63) with a4, b4 = a, b 2^-4: the remainder
  // rho = a4 2^63 - q1 b4 is below 4 b4 < 2^126 in magnitude, so that it is
  // exact modulo 2^128
  const u128 a4 = a >> 4, b4 = b >> 4;
  const i128 rho = static_cast<i128>((a4 << 63) - Mul64(q1, Lo(b4)) - (static_cast<u128>(q1 * Hi(b4)) << 64));
  // (rho / b4) 2^64 = rho r 2^-123, below 2^66 in magnitude, within 2^4
  const i128 q2 = MulHiSigned(rho, r) >> 59;
  return (static_cast<u128>(q1) << 64) + static_cast<u128>(q2);
}

// sqrt(m) for m >= 2^126 in 64.64 fixed point, as RootOf of Wide.h gives it
// (within 2^6 units), from a seed by a table instead of a double: shorter,
// without leaving the integer unit.
[[gnu::always_inline]] inline u128 RootByTable(u128 m) {
  using tables::kRootSeed;
  const u64 top = Hi(m); // a = top 2^-62 in [1, 4)
  const Words& s = kRootSeed[(top >> 55) - 128];
  // y ~ 1/sqrt(a), unit 2^-63: within 2^-17 relatively, then 2^-33 and
  // 2^-60.9 after two Newton steps y + y (1 - a y^2)/2 (the generator checks
  // the seed and the steps)
  u64 y = s.hi - MulHi64(s.lo, top << 9);
  const i64 rest0 = static_cast<i64>((u64{1} << 60) - MulHi64(MulHi64(y, y), top)); // 1 - a y^2, unit 2^-60
  y += static_cast<u64>(static_cast<i64>((static_cast<i128>(rest0) * static_cast<i128>(y)) >> 64) << 3);
  const i128 rest1 = (static_cast<i128>(1) << 124) - static_cast<i128>(MulHi(Mul64(y, y), top)); // unit 2^-124
  y += static_cast<u64>(MulHiSigned(rest1, y) >> 61);
  // root ~ sqrt(m) = m y 2^-126, then sqrt(m) = root + (m - root^2) / (2 root)
  const u64 root = static_cast<u64>(MulHi(m, y) >> 62);
  const i128 rest = static_cast<i128>(m - Mul64(root, root));
  return (static_cast<u128>(root) << 64) + static_cast<u128>(MulHiSigned(rest, y) * 2);
}

// sqrt(a), within 2^-121 relatively, as Sqrt of Wide.h.
[[gnu::always_inline]] inline Wide SquareRoot(Wide a) {
  const int odd = (a.e - 127) & 1;
  return Normalize(RootByTable(a.m >> odd), (a.e - 127 + odd) / 2 + 63);
}

// (a b) >> 128 for a and b of 128 bits from three products, the carry
// between the middle ones left out too: at most 3 below the exact quotient.
[[gnu::always_inline]] inline u128 ProductHi(u128 a, u128 b) {
  return Mul64(Hi(a), Hi(b)) + Hi(Mul64(Hi(a), Lo(b))) + Hi(Mul64(Lo(a), Hi(b)));
}

// v^2 in unit 2^-140 for a wide v below 2^-8.45 (v.e <= -9).
inline u128 SquareOf(Wide v) { return ShiftRight(SquareHi(v.m), -2 * v.e - 14); }

} // namespace detail

// atan u for a wide 0 < u < 2^-8.45: within 2^-113 relatively.
inline Wide AtanOfSmall(Wide u) { return Normalize(detail::OddSeries<false>(u.m, detail::SquareOf(u)), u.e); }

// asin v for a wide 0 < v < 2^-8.45: within 2^-113 relatively.
inline Wide AsinOfSmall(Wide v) { return Normalize(detail::OddSeries<true>(v.m >> 1, detail::SquareOf(v)), v.e + 1); }

namespace detail {

// F(w) = asin(sqrt w)/sqrt w in unit 2^-127 for w of unit 2^-130 below 1/4
// (as W), by the polynomial of degree 8 in t = w - j/256 on w's interval
// j = floor(256 w) (the generator checks it within 2^-91 of F), summed as
// c0 + t (c1 + c2 t) + t^3 S(t): the first terms in 128 bits from t exact,
// the tail S = c3 + ... + c8 t^5 in 64 bits from t's top word, the two
// chains of products side by side. Within 2^-88.66 of F, relatively.
//
// The budget, in absolute terms (F in [1, 1.05), t < 2^-8, every term
// positive, every truncation downwards; the generator checks the bounds on
// the coefficients): S of unit 2^-67, below 2^-3.37, within 3.01 units
// (three truncations, and S's slope, below 2^-3.4, times t's truncation to
// 64 bits, 2^-72: 2^-8.4 units); t^3 of unit 2^-88 within 5 units
// (3 t^2 2^-72 from t's truncation, th 2^-80 from t^2's, one of its own);
// t^3 S then within 2^-89.05 (t^3's error times S) + 2^-89.41 (S's times
// t^3) + 2^-91 (the product's truncation), and c0 + t (c1 + c2 t) within
// 2^-126: the sum lies within 2^-88.02 below the polynomial. Raised by
// 2^-89, about half of that, it lies within 2^-89 of it on either side, and
// with the fit's 2^-90.93 within 2^-88.66 of F.
[[gnu::always_inline]] inline u128 RatioOfArcsine(u128 W) {
  const u64* c = tables::kAsinPieces[Hi(W) >> 58]; // j: W's top 6 bits
  const u128 T = W << 6;                           // t: the bits below j's, unit 2^-136, exact
  const u64 th = Hi(T);                            // t, unit 2^-72, within 2^-72 below
  // S by Estrin's scheme: (c3 + c4 t) + t^2 (c5 + c6 t) + t^4 (c7 + c8 t)
  const u64 t2 = MulHi64(th, th); // t^2, unit 2^-80
  const u64 t3 = MulHi64(t2, th); // t^3, unit 2^-88
  const u64 t4 = MulHi64(t2, t2); // t^4, unit 2^-96
  const u64 low = c[6] + (MulHi64(c[7], th) >> 8);
  const u64 middle = c[8] + (MulHi64(c[9], th) >> 8);
  const u64 high = c[10] + (MulHi64(c[11], th) >> 8);
  const u64 S = low + (MulHi64(t2, middle) >> 16) + (MulHi64(t4, high) >> 32); // unit 2^-67
  const u128 Q = U128(c[2], c[3]) + (ProductHi(T, U128(c[4], c[5])) >> 8);     // c1 + c2 t, unit 2^-130
  constexpr u128 kHalfTruncation = static_cast<u128>(1) << 38;                 // 2^-89
  return U128(c[0], c[1]) + kHalfTruncation + (ProductHi(T, Q) >> 11)          // c0 + t Q
         + (static_cast<u128>(MulHi64(t3, S)) << 36);                          // t^3 S, from unit 2^-91
}

// sqrt(M 2^64) in 64.64 fixed point for M in [2^62, 2^64) (so in
// [2^127, 2^128 - 2^64]), within 2^28 units (2^-99 relatively): from the
// double-precision root of M and its reciprocal (seeds, their quotient
// started beside the root), corrected once by the exact remainder: the root
// R within 2^13 of sqrt(M 2^64), the remainder's quotient by 2R within
// 2^-50 of its 2^76.8 units, the correction's second order below 2^25.
[[gnu::always_inline]] inline u128 RootOfWord(u64 M) {
  const double a = static_cast<double>(static_cast<i64>(M >> 1)) * 0x1p-61; // M 2^-62 in [1, 4)
  const double inverse = 0x1p62 / a;
  const double r = __builtin_sqrt(a);                                              // in [1, 2), within 2^-52
  const u64 R = static_cast<u64>(static_cast<i64>(r * 0x1p62 - 0x1p10)) << 1;      // sqrt(M 2^64) - 2^11, within 2^12.8
  const u64 y = static_cast<u64>(static_cast<i64>(r * inverse)) << 1;              // 2^63 / r = 2^126 / R, within 2^-50
  const i128 rest = static_cast<i128>((static_cast<u128>(M) << 64) - Mul64(R, R)); // below 2^79 in magnitude
  return (static_cast<u128>(R) << 64) + static_cast<u128>(MulHiSigned(rest, y) * 2); // + rest / (2R), unit 2^-64
}

} // namespace detail

// m 2^(e - 127) as a wide number for m whose top bit is bit 126 or 127, by a
// shift without a branch or a search for the top bit.
inline Wide NormalizeOneBit(u128 m, int e) {
  const u64 clear = (Hi(m) >> 63) ^ 1;
  return {m + (m & -static_cast<u128>(clear)), e - static_cast<int>(clear)}; // m << clear
}

// asin |x| for |x| = significand 2^(exponent - 63) below 1/2, with
// -24 <= exponent <= -2, without a square root: |x| F(x^2). The result
// Y 2^(e - 127), Y's top bit set, is within 2^-88.6 of the exact value
// relatively (below 2^39.4 units of Y).
[[gnu::always_inline]] inline Wide ArcsineBelowHalf(u64 significand, int exponent) {
  const u128 square = Mul64(significand, significand);
  const int shift = -2 * exponent - 4; // 0 to 44: square >> shift in two words, without a test for 64
  const u64 high = Hi(square) >> shift, low = (Lo(square) >> shift) | ((Hi(square) << 1) << (63 - shift));
  const u128 F = detail::RatioOfArcsine(U128(high, low)); // w = x^2 of unit 2^-130, exact at exponent -2
  const u128 Y = MulHi(F, significand);                   // |x| F = Y 2^(exponent - 126), Y in [2^126, 2^127.07)
  return NormalizeOneBit(Y, exponent + 1);
}

// acos |x| for |x| = significand 2^-64 in [1/2, 1): 2 asin(sqrt z) =
// sqrt(4z) F(z) for z = (1 - |x|)/2 in (0, 1/4], exact, as P 2^(-126 - h)
// with P in [2^126, 2^127.07) (unnormalized): within 2^-88.6 of the exact
// value relatively.
struct Arccosine {
  u128 P;
  int h; // 0 to 32
  // The value in unit 2^-126, P >> h, truncated: two words, without a test
  // for a shift of 64.
  u128 Fixed() const { return U128(Hi(P) >> h, (Lo(P) >> h) | ((Hi(P) << 1) << (63 - h))); }
};
[[gnu::always_inline]] inline Arccosine ArccosineAboveHalf(u64 significand) {
  const u64 k = -significand; // 1 - |x| = k 2^-64, 0 < k <= 2^63
  // z of unit 2^-130, below 2^128 (2^128 - 1 for |x| = 1/2, z = 1/4: F's
  // error from the missing 2^-130 is below 2^-131)
  const u128 F = detail::RatioOfArcsine((static_cast<u128>(k) << 65) - (k >> 63));
  // sqrt(4z) = sqrt(2k) 2^-32 = sqrt(M) 2^(-31 - h) for M = (k << L) >> (1 - L's
  // parity), L = k's leading zeros, h = (L + parity)/2: M in [2^62, 2^64),
  // exact (its lost bit zero)
  const int L = std::countl_zero(k), odd = L & 1;
  const u64 M = (k << L) >> (1 - odd);
  const u128 root = detail::RootOfWord(M); // sqrt(M) 2^96, within 2^-99 relatively
  return {detail::ProductHi(root, F), (L + odd) / 2};
}

// Whether Y (top bit set) rounds to 64 bits as every value within 2^41
// units of it does: its last 64 bits not within 2^41 of the midpoint 2^63.
inline bool RoundsAsItsNeighbours(u128 Y) { return Lo(Y) - ((u64{1} << 63) - (u64{1} << 41)) >= u64{1} << 42; }

// An angle in [0, pi/4] as the kernels give it: in fixed point, or as a wide
// number where it may be small (below 2^-9), to keep its relative precision.
struct Angle {
  u128 fixed = 0; // unit 2^-128, where !small
  Wide wide;      // where small
  bool small = false;
};

// The angle of the point (X, Y), atan(Y/X) in (0, pi/4], for wide
// 0 < Y <= X: within 2^-112 relatively (2^-110 where Y has more than 110
// significant bits, which the reduction cuts).
[[gnu::always_inline]] inline Angle AngleOf(Wide X, Wide Y) {
  using namespace tables;
  const int d = X.e - Y.e;  // >= 0
  if (d >= 10) [[unlikely]] // Y/X < 2^-9
    return {0, AtanOfSmall(Div(Y, X)), true};
  // X and Y in one unit: yc below 2^110, xc below 2^119, 256 xc + j yc
  // below 2^128; for significands of 64 bits nothing is lost.
  const u128 yc = Y.m >> 18, xc = X.m >> (18 - d);
  const u64 a = Hi(xc), b = Hi(yc);      // a >= 2^45: b/a within 2^-45 of Y/X
  const u64 j = (512 * b + a) / (2 * a); // round(256 b/a), |Y/X - j/256| <= 2^-9 + 2^-45
  if (j == 0) [[unlikely]]
    return {0, AtanOfSmall(Div(Y, X)), true};
  const i128 n = static_cast<i128>(yc << 8) - static_cast<i128>(xc * j); // 256 (Y - c X), exact
  const u128 den = (xc << 8) + yc * j;                                   // 256 (X + c Y), exact
  u128 angle = kAtanTable[j].Unsigned();                                 // atan c, unit 2^-128
  if (n != 0) [[likely]] {
    const u128 magnitude = static_cast<u128>(n < 0 ? -n : n);
    const int za = LeadingZeros(magnitude), zb = LeadingZeros(den);
    // |u| = (a/b) 2^(zb - za) = q 2^(zb - za - 127) with q within 2^-121
    // relatively; |u| < 2^-8.99 makes za - zb >= 8.
    const u128 q = detail::QuotientOf(magnitude << za, den << zb);
    const u128 U = ShiftRight(q, za - zb - 7); // |u|, unit 2^-134
    // atan |u| within 2^-113 |u| < 2^-122: with the quotient's and the
    // table's roundings the angle is within 2^-121.8 absolutely, and at least
    // atan(2^-9 - 2^-45), so within 2^-112 relatively
    const u128 t = detail::OddSeries<false>(U, detail::SquareHi(U)) >> 6; // unit 2^-128
    const u128 negate = -static_cast<u128>(n < 0);
    angle += (t ^ negate) - negate;
  }
  return {angle, {}, false};
}

// The angle of the point (p, q) of the unit circle, asin q in (0, pi/4],
// for wide 0 < q <= p < 1 with q >= 2^-24: within 2^-111 relatively where
// q and p are within 2^-121 relatively.
[[gnu::always_inline]] inline Angle ArcsineOf(Wide p, Wide q) {
  using namespace tables;
  if (q.e < -9) [[unlikely]] // q < 2^-9
    return {0, AsinOfSmall(q), true};
  const u128 qf = q.m >> (-q.e - 1), pf = p.m;                                 // q and p, unit 2^-128 (p.e = -1)
  const u64 j = static_cast<u64>((qf + (static_cast<u128>(1) << 119)) >> 120); // round(256 q), 1..181
  // v = q sqrt(1 - c^2) - c p, unit 2^-128, within 2^-121
  const i128 v = static_cast<i128>(MulHi(qf, kAsinCosine[j].Unsigned())) -
                 static_cast<i128>((pf >> 8) * j + (((pf & 255) * j) >> 8));
  const u128 V = static_cast<u128>(v < 0 ? -v : v) << 6; // |v|, unit 2^-134
  // asin |v| within 2^-121.4 absolutely: with v's error the angle, at least
  // 2^-9, is within 2^-111 relatively
  const u128 t = detail::OddSeries<true>(V, detail::SquareHi(V)) >> 6; // unit 2^-128
  const u128 negate = -static_cast<u128>(v < 0);
  return {kAsinTable[j].Unsigned() + ((t ^ negate) - negate), {}, false};
}

// The wide number c ? a : b, without a branch.
inline Wide Select(bool c, Wide a, Wide b) {
  const u128 mask = -static_cast<u128>(c);
  return {(a.m & mask) | (b.m & ~mask), c ? a.e : b.e};
}

// C + R or C - R for C of unit 2^-126 (0, pi/2 or pi) and a wide angle R in
// [0, pi/4] (so R.e <= -1): the sum in fixed point, to within 2^-125.
inline Wide Offset(u128 C, bool subtract, Wide R) {
  const u128 r = ShiftRight(R.m, 1 - R.e); // R, unit 2^-126
  const u128 negate = -static_cast<u128>(subtract);
  return Normalize(C + ((r ^ negate) - negate), 1);
}

// C + R or C - R rounded, with a sign, for C of unit 2^-126 (0, pi/2 or pi)
// and an angle R of the kernels; R alone keeps its relative precision.
[[gnu::always_inline]] inline TExtended RoundAngle(bool negative, u128 C, bool subtract, const Angle& R) {
  Wide w;
  if (R.small) [[unlikely]]
    w = C == 0 ? R.wide : Offset(C, subtract, R.wide);
  else {
    const u128 negate = -static_cast<u128>(subtract);
    w = Normalize(C + (((R.fixed >> 2) ^ negate) - negate), 1); // unit 2^-126
  }
  return Round(negative, w.m, w.e, true);
}

// a / b as Div gives it, and whether it is exact (the remainder zero, and
// no bit of a lost in the first step).
inline Wide DivExact(Wide a, Wide b, bool& exact) {
  u128 r = a.m;
  int e = a.e - b.e - 1;
  bool lost = false;
  if (r >= b.m) {
    lost = r & 1;
    r >>= 1;
    ++e;
  }
  const u64 q1 = detail::QuotientDigit(r, 0, b.m);
  const u64 q2 = detail::QuotientDigit(r, 0, b.m);
  exact = !lost && r == 0;
  return Normalize(U128(q1, q2), e);
}

// head + tail or head - tail rounded, for a head of at most 127 significant
// bits (its last bit zero), exact, and a tail below head/4 known to within a
// few units of 2^-188 of the head, relatively: the sum is exact in 192 bits,
// so that where the head is a midpoint, the tail decides. A subtracted tail
// is taken one unit larger: the value is never exactly the head.
inline TExtended RoundSum(bool negative, Wide head, Wide tail, bool subtract) {
  // units of 2^(head.e - 190)
  const U192 h{head.m >> 1, 0};
  const U192 t = Place(tail, 190 - head.e);
  U192 v = subtract ? Sub(h, Add(t, U192{0, 1})) : Add(h, t);
  int shift;
  v = Normalize(v, shift);
  return RoundInexact(negative, v, head.e + 1 - shift);
}

} // namespace polonaise::xmath
