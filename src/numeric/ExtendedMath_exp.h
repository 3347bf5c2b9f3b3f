// The kernel of the exponentials, shared by the functions built on e^x:
// x 256 log2(e) = K + f, then 2^((K + f) / 256) = 2^(K >> 8) T[K & 255] e^u
// with u = f ln 2 / 256 in [0, 2^-8.53), a table of 256 powers of two and a
// polynomial (the generator scripts/tables/families/exp.py states its
// truncation error).
#pragma once

#include "numeric/ExtendedMath_core.h"
#include "numeric/ExtendedMath_exp_tables.h"

namespace polonaise::xmath {

// 2^((K + F 2^-128) / 256) for |K| < 2^40 and F a fraction of unit 2^-128:
// within 2^-83 relatively.
inline Wide Exp2Scaled(i64 K, u128 F) {
  using namespace tables;
  const u128 U = MulHi(F, kLn2); // u 2^136
  const u64 uv = Hi(U);          // u 2^72
  u64 h = kExpTail[4];           // H(u), unit 2^-64, by Horner's scheme
  for (int k = 3; k >= 0; --k) h = kExpTail[k] + (Hi(Mul64(h, uv)) >> 8);
  const u128 u2 = MulHi(U, U);                  // u^2 2^144
  const u128 u3 = Mul64(Hi(u2), uv);            // u^3 2^152
  const u128 tail = Mul64(Hi(u3), h);           // u^3 H(u) 2^152
  const u128 e1 = U + (u2 >> 9) + (tail >> 16); // e^u - 1, unit 2^-136
  const u128 t = kExp2[K & 255].Unsigned();     // 2^(j/256), unit 2^-127
  return {t + (MulHi(t, e1) >> 8), static_cast<int>(K >> 8)};
}

// 2^((K + F 2^-128) / 256) as Exp2Scaled, for the powers, whose wide
// exponent asks for more: within 2^-111 relatively. e^u - 1 is u + u^2/2 +
// u^3/6 + u^4/24 in 128 bits and u^5 G(u) from a 64-bit Horner scheme (G of
// unit 2^-70, within 2^-69, times u^5 < 2^-42.6; the truncation of the series
// is below 2^-119), each term within a few units of 2^-136.
inline Wide Exp2Fine(i64 K, u128 F) {
  using namespace tables;
  static constexpr u128 kSixth = Ratio(1, 6).m, kTwentyFourth = Ratio(1, 24).m; // units 2^-130, 2^-132
  static_assert(Ratio(1, 6).e == -3 && Ratio(1, 24).e == -5);
  const u128 U = MulHi(F, kLn2); // u 2^136
  const u64 uv = Hi(U);          // u 2^72
  u64 g = kExpTailFine[5];       // G(u), unit 2^-70
  for (int k = 4; k >= 0; --k) g = kExpTailFine[k] + (Hi(Mul64(g, uv)) >> 8);
  const u128 u2 = MulHi(U, U);          // u^2 2^144
  const u128 u3 = MulHi(u2, U);         // u^3 2^152
  const u128 u4 = MulHi(u2, u2);        // u^4 2^160
  const u64 u5 = Hi(Mul64(Hi(u4), uv)); // u^5 2^104
  const u128 tail = Mul64(u5, g);       // u^5 G(u) 2^174
  const u128 e1 = U + (u2 >> 9) + (MulHi(u3, kSixth) >> 18) + (MulHi(u4, kTwentyFourth) >> 28) +
                  (tail >> 38);             // e^u - 1, unit 2^-136
  const u128 t = kExp2[K & 255].Unsigned(); // 2^(j/256), unit 2^-127
  return {t + (MulHi(t, e1) >> 8), static_cast<int>(K >> 8)};
}

// x 256 log2(e) = K + F 2^-128 for a finite x with 2^-70 <= |x| < 2^14
// (F in [0, 2^128)), to within 2^-104 absolutely.
inline void ExpArgument(const Fields& x, i64& K, u128& F) {
  // x 256 log2(e) = P 2^-s with P = significand kLog2e (192 bits) and
  // s = 182 - exponent in [169, 252]; P = top 2^64 + bottom.
  const u128 lo = Mul64(x.significand, Lo(tables::kLog2e));
  const u128 top = Mul64(x.significand, Hi(tables::kLog2e)) + Hi(lo);
  const u64 bottom = Lo(lo);
  const int s = 182 - x.exponent;
  K = static_cast<i64>(ShiftRight(top, s - 64));
  const int k = s - 128; // F = (P >> k) mod 2^128
  F = k >= 64 ? top >> (k - 64) : (top << (64 - k)) | (bottom >> k);
  // For a negative x, -(K + f) = (-K - 1) + (1 - f), or -K when f = 0:
  // without branches, since signs are as good as random.
  const i64 flip = -static_cast<i64>(x.negative); // 0 or all ones
  K = (K ^ flip) + (static_cast<i64>(F == 0) & -flip);
  const u128 wide = static_cast<u128>(static_cast<i128>(flip));
  F = (F ^ wide) - wide;
}

// L 256 log2(e) = K + F 2^-128 for a signed wide L with |L| < 2^30, to
// within 2^-93 absolutely (so e^L within 2^-100 relatively from
// Exp2Scaled's argument).
inline void ExpArgument(const Signed& L, i64& K, u128& F) {
  if (L.w.m == 0) {
    K = 0, F = 0;
    return;
  }
  const Wide y = Mul(L.w, Wide{tables::kLog2e, 8}); // |L| 256 log2(e) = m 2^(e - 127)
  if (y.e < 0) {                                    // below 1: no whole part
    K = 0;
    F = ShiftRight(y.m, -(y.e + 1));
  } else {
    K = static_cast<i64>(y.m >> (127 - y.e));
    F = y.m << (y.e + 1);
  }
  if (L.negative) { // -(K + f) = (-K - 1) + (1 - f), or -K when f = 0
    K = F != 0 ? -K - 1 : -K;
    F = -F;
  }
}

// (a b) >> 128 as MulHi, without the carry of the middle products' low
// halves: at most 3 below the exact quotient, in fewer instructions.
constexpr u128 MulHiQuick(u128 a, u128 b) {
  return Mul64(Hi(a), Hi(b)) + Hi(Mul64(Hi(a), Lo(b))) + Hi(Mul64(Lo(a), Hi(b)));
}

// (a a) >> 128, at most 2 below the exact quotient: MulHi(a, a) with its
// two middle products one.
inline u128 Square(u128 a) {
  const u128 middle = Mul64(Hi(a), Lo(a)); // twice: its top 65 bits
  return Mul64(Hi(a), Hi(a)) + (middle >> 63);
}

// x 256 log2(e) = K + f for a positive x with an exponent from -70 to 13,
// and the reduced argument u = x - K ln 2 / 256 itself, U of unit 2^-136,
// computed as x - K c modulo 2^128 (c = ln 2 / 256 rounded down, kLn2 of
// that unit): K from 64 bits of log2(e) rounded down, so that it is the
// integer part of x 256 log2(e) or 1 below it, and u in [0, ln 2 / 256 +
// 2^-60) (the polynomials' ranges keep their margins). U is x exactly where
// K = 0, and within K units otherwise (2^-113 at most).
// With kNear, the caller knows that the exponent is at least -9 (and K's
// shift below 64).
template <bool kNear = false>
[[gnu::always_inline]] inline void ExpReduce(const Fields& x, i64& K, u128& U) {
  using namespace tables;
  // x 256 log2(e) = (significand Hi(kLog2e)) 2^(exponent - 118)
  const u64 top = MulHi64(x.significand, Hi(kLog2e));
  K = kNear ? static_cast<i64>(top >> ((54 - x.exponent) & 63)) : static_cast<i64>(ShiftRight(top, 54 - x.exponent));
  const u128 kc = Mul64(static_cast<u64>(K), Lo(kLn2)) + (static_cast<u128>(static_cast<u64>(K) * Hi(kLn2)) << 64);
  U = (static_cast<u128>(x.significand) << (x.exponent + 73)) - kc;
}

// The even and odd parts of e^u for the u of Exp2Scaled or ExpReduce, U =
// u 2^136 in [0, 2^127.5): e^u = 1 + C + S and e^-u = 1 + C - S, C = cosh u -
// 1 and S = sinh u, both of unit 2^-136. S is within 2^-100 of sinh u and C
// within 2^-98 u of cosh u - 1, relatively to u however small u is (so that
// e^u - 1 = C + S keeps its relative precision next to 0); absolutely, both
// are within 2^-108.
struct ExpParts {
  u128 c, s;
};

[[gnu::always_inline]] inline ExpParts ExpEvenOdd(u128 U) {
  using namespace tables;
  const u128 U2 = Square(U);                 // u^2, unit 2^-144 (< 2^126.95)
  const u64 v = Hi(U2);                      // u^2, unit 2^-80 (< 2^62.95)
  const u128 U3 = MulHiQuick(U, U2);         // u^3, unit 2^-152 (< 2^126.5)
  const u128 s3 = MulHiQuick(U3, kExpSixth); // u^3/6, unit 2^-154 (< 2^125.9)
  // Ps(u^2) and Pc(u^2) of unit 2^-70 and 2^-68, by Horner's scheme in v:
  // each product of unit 2^-86 or 2^-84, shifted back
  u64 ps = kSinhTail[2], pc = kCoshTail[2];
  ps = kSinhTail[1] + (MulHi64(ps, v) >> 16);
  pc = kCoshTail[1] + (MulHi64(pc, v) >> 16);
  ps = kSinhTail[0] + (MulHi64(ps, v) >> 16);
  pc = kCoshTail[0] + (MulHi64(pc, v) >> 16);
  const u128 s5 = MulHi(Mul64(Hi(U3), v), ps); // u^5 Ps: u^5 of unit 2^-168 (< 2^125.4), the product 2^-174
  const u128 c4 = MulHi(Mul64(v, v), pc);      // u^4 Pc: u^4 of unit 2^-160 (< 2^125.9), the product 2^-164
  return {(U2 >> 9) + (c4 >> 28), U + (s3 >> 18) + (s5 >> 38)};
}

// ExpEvenOdd where only absolute precision counts (cosh; e^u - 1 away from
// 0): C and S within 2^-90 absolutely, from fewer and narrower products:
// S = u + u^3 K(u^2), K = 1/6 + u^2 Ps(u^2).
[[gnu::always_inline]] inline ExpParts ExpEvenOddAbsolute(u128 U) {
  using namespace tables;
  constexpr u64 kSixth66 = Hi(kExpSixth) + (Lo(kExpSixth) >> 63); // 1/6, unit 2^-66
  const u128 U2 = Square(U);                                      // u^2, unit 2^-144 (< 2^126.95)
  const u64 v = Hi(U2);                                           // u^2, unit 2^-80 (< 2^62.95)
  u64 ps = kSinhTail[2], pc = kCoshTail[2];                       // Ps and Pc of unit 2^-70 and 2^-68, as in ExpEvenOdd
  ps = kSinhTail[1] + (MulHi64(ps, v) >> 16);
  pc = kCoshTail[1] + (MulHi64(pc, v) >> 16);
  ps = kSinhTail[0] + (MulHi64(ps, v) >> 16);
  pc = kCoshTail[0] + (MulHi64(pc, v) >> 16);
  const u64 k = kSixth66 + (MulHi64(ps, v) >> 20);                // K, unit 2^-66
  const u128 s3 = MulHi(MulHi(U, static_cast<u64>(U2 >> 63)), k); // u^3 of unit 2^-153 (< 2^127.4), times K: 2^-155
  const u64 c4 = MulHi64(MulHi64(v, v), pc);                      // u^4 of unit 2^-96 (< 2^61.9), times Pc: 2^-100
  return {(U2 >> 9) + (static_cast<u128>(c4) << 36), U + (s3 >> 19)};
}

} // namespace polonaise::xmath
