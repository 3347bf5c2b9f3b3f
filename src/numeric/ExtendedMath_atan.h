// The kernel of the arctangents, shared by the functions built on the angle
// of a point: for 0 < Y <= X, atan(Y/X) = atan(c) + atan(u) with c = j/256
// the nearest step to t = Y/X, a table of 257 arctangents, and
// u = (Y - c X)/(X + c Y), |u| < 2^-8.99, from one wide division of exact
// integers; atan(u) = u (1 - delta(u^2)) by a short polynomial (the
// generator scripts/tables/families/atan.py checks the bound on u and the
// polynomial's truncation error). The octants are the callers': by a swap of
// the coordinates, pi/2 - R, pi - R or pi/2 + R in fixed point.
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

// delta(w) = w/3 - w^2/5 + w^3/7 - ... - w^6/13 for w = u^2 of unit 2^-128
// below 2^-17.99: unit 2^-128, within 2^-117 (the series' tail, of w^7/15,
// is below 2^-129).
inline u128 AtanDelta(u128 w) {
  using namespace tables;
  const u64 wv = static_cast<u64>(w >> 47); // w, unit 2^-81 (below 2^63.01)
  u64 g = kAtanTail[3];                     // G(w) = 1/7 - w/9 + w^2/11 - w^3/13, unit 2^-66
  for (int k = 2; k >= 0; --k) g = kAtanTail[k] - (MulHi64(g, wv) >> 17);
  const u128 p = kFifth - (MulHi(w, g) >> 2); // 1/5 - w G(w), unit 2^-128, within 2^-82
  return MulHi(w, kThird) - MulHi(SquareHi(w), p);
}

// The significand A of atan(u) = u (1 - delta(u^2)) = A 2^(u.e - 127) for a
// wide u below 2^-8.99 (so u.e <= -9): A in (2^127 - 2^110, 2^128), within
// 2^-116 relatively.
inline u128 AtanSignificand(Wide u) {
  const u128 w = ShiftRight(SquareHi(u.m), -2 * u.e - 2); // u^2, unit 2^-128
  return u.m - MulHi(u.m, AtanDelta(w));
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

} // namespace detail

// The wide number c ? a : b, without a branch.
inline Wide Select(bool c, Wide a, Wide b) {
  const u128 mask = -static_cast<u128>(c);
  return {(a.m & mask) | (b.m & ~mask), c ? a.e : b.e};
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

// atan(u) for a wide 0 < u < 2^-8.99: within 2^-116 relatively.
inline Wide AtanOfSmall(Wide u) { return Normalize(detail::AtanSignificand(u), u.e); }

// The angle of the point (X, Y), atan(Y/X) in (0, pi/4], for wide
// 0 < Y <= X: within 2^-115 relatively (2^-110 where Y has more than 110
// significant bits, which the reduction cuts).
[[gnu::always_inline]] inline Wide AngleOf(Wide X, Wide Y) {
  using namespace tables;
  const int d = X.e - Y.e; // >= 0
  if (d >= 10) [[unlikely]]
    return AtanOfSmall(Div(Y, X)); // Y/X < 2^-9
  // X and Y in one unit: yc below 2^110, xc below 2^119, 256 xc + j yc
  // below 2^128; for significands of 64 bits nothing is lost.
  const u128 yc = Y.m >> 18, xc = X.m >> (18 - d);
  const u64 a = Hi(xc), b = Hi(yc);      // a >= 2^45: b/a within 2^-45 of Y/X
  const u64 j = (512 * b + a) / (2 * a); // round(256 b/a), |Y/X - j/256| <= 2^-9 + 2^-45
  if (j == 0) [[unlikely]]
    return AtanOfSmall(Div(Y, X));
  const i128 n = static_cast<i128>(yc << 8) - static_cast<i128>(xc * j); // 256 (Y - c X), exact
  const u128 den = (xc << 8) + yc * j;                                   // 256 (X + c Y), exact
  u128 angle = kAtanTable[j].Unsigned();                                 // atan(c), unit 2^-128
  if (n != 0) [[likely]] {
    const u128 magnitude = static_cast<u128>(n < 0 ? -n : n);
    const int za = LeadingZeros(magnitude), zb = LeadingZeros(den);
    // |u| = (a/b) 2^(zb - za) = q 2^(zb - za - 127), within 2^-121 relatively
    const u128 q = detail::QuotientOf(magnitude << za, den << zb);
    const int zq = LeadingZeros(q); // 0 or 1
    const Wide u{q << zq, zb - za - zq};
    const u128 t = ShiftRight(detail::AtanSignificand(u), -u.e - 1);        // atan |u|, unit 2^-128
    const u128 negate = -static_cast<u128>(n < 0);
    angle += (t ^ negate) - negate;
  }
  return Normalize(angle, -1); // at least atan(2^-9 - 2^-45): within 2^-116 relatively
}

// C + R or C - R for C of unit 2^-126 (0, pi/2 or pi) and an angle R in
// [0, pi/4] (so R.e <= -1): the sum in fixed point, to within 2^-125.
inline Wide Offset(u128 C, bool subtract, Wide R) {
  const u128 r = ShiftRight(R.m, 1 - R.e); // R, unit 2^-126
  const u128 negate = -static_cast<u128>(subtract);
  return Normalize(C + ((r ^ negate) - negate), 1);
}

// head + tail or head - tail rounded, for a head of at most 127 significant
// bits (its last bit zero), exact, and a tail below head/4 known to within a
// few units of 2^-188 of the head, relatively: the sum is exact in 192 bits,
// so that where the head is a midpoint, the tail decides. A subtracted tail
// is taken one unit larger: the value is never exactly the head.
inline long double RoundSum(bool negative, Wide head, Wide tail, bool subtract) {
  // units of 2^(head.e - 190)
  const U192 h{head.m >> 1, 0};
  const U192 t = Place(tail, 190 - head.e);
  U192 v = subtract ? Sub(h, Add(t, U192{0, 1})) : Add(h, t);
  int shift;
  v = Normalize(v, shift);
  return RoundInexact(negative, v, head.e + 1 - shift);
}

} // namespace polonaise::xmath
