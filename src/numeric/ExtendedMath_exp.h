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

} // namespace polonaise::xmath
