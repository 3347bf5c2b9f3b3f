// The kernels of the hyperbolic functions and their inverses:
//
// - e^x and e^-x from one evaluation of the exponential's kernel (ExpEvenOdd):
//   x 256 log2(e) = K + f, K = 256 k + j, then e^x = 2^k T[j] e^u and
//   e^-x = 2^-k T'[j] e^-u with T'[j] = 2^(-j/256) = T[256 - j] / 2 (1 for
//   j = 0), e^u = 1 + C + S and e^-u = 1 + C - S: their sum and difference
//   come from A = T + T' 2^-2k and B = T - T' 2^-2k, without cancellation
//   (B, the only difference, is exact);
// - the odd series next to 0, x + c3 x^3 + c5 x^5 + c7 x^7, summed in 192
//   bits: where x + c3 x^3 is a midpoint between two extended reals (x with
//   few bits, a multiple of 3), the next terms decide.
#pragma once

#include "numeric/ExtendedMath_exp.h"

namespace polonaise::xmath {

// e^x and e^-x for x in [2^-70, 2^14) (x = |argument|, so K >= 0), as
// e^x + e^-x = (A + A C + B S) 2^k and e^x - e^-x = (B + B C + A S) 2^k with
// A = P + N and B = P - N of unit 2^-126, P = T[j] and N = T'[j] 2^-2k in
// [0, 1] (N = 1 for k = j = 0, A = 2 then), C and S of unit 2^-136. A and B
// are within 2^-125 (the table's rounding and one bit shifted out), C and S
// as ExpEvenOdd gives them.
struct ExpPair {
  u128 a, b; // unit 2^-126: A < 3, B < 2
  u128 c, s; // unit 2^-136
  int k;
};

[[gnu::always_inline]] inline ExpPair ExpPairOf(const Fields& x) {
  i64 K;
  u128 F;
  ExpArgument(x, K, F);
  const ExpParts e = ExpEvenOdd(F);
  const unsigned j = static_cast<unsigned>(K) & 255;
  const int k = static_cast<int>(K >> 8);
  // e^x 2^-k without e^u: T[j], unit 2^-126; e^-x 2^-k without e^-u:
  // T[256 - j] 2^(-2k-1), or 2^-2k for j = 0 (T[0] = 1 of unit 2^-127)
  const u128 p = tables::kExp2[j].Unsigned() >> 1;
  const u128 n = ShiftRight(tables::kExp2[(256 - j) & 255].Unsigned(), 2 * k + 2 - (j == 0));
  return {p + n, p - n, e.c, e.s, k};
}

// (a + a c + b s) of unit 2^-126, for a and b of unit 2^-126 and c, s of
// unit 2^-136: the sum of the two products of unit 2^-134 is shifted to
// 2^-126, within 2^-125 of the exact value.
inline u128 Combine(u128 a, u128 b, u128 c, u128 s) { return a + ((MulHi(a, c) + MulHi(b, s)) >> 8); }

// a + b for a.e >= b.e (truncated, as Add), without branches: which of the
// two is larger and whether the sum carries are as good as random.
inline Wide AddBelow(Wide a, Wide b) {
  const int d = a.e - b.e;
  const u128 low = (b.m >> (d & 127)) & -static_cast<u128>(d < 128);
  const u128 sum = a.m + low;
  const unsigned carry = sum < a.m;
  return {(sum >> carry) | (static_cast<u128>(carry) << 127), a.e + static_cast<int>(carry)};
}

// a + b in either order, without branches.
inline Wide AddEither(Wide a, Wide b) {
  const bool swap = a.e < b.e;
  const u128 mask = -static_cast<u128>(swap);
  const Wide high{(a.m & ~mask) | (b.m & mask), swap ? b.e : a.e};
  const Wide low{(b.m & ~mask) | (a.m & mask), swap ? a.e : b.e};
  return AddBelow(high, low);
}

// The coefficients of an odd series x + c3 x^3 + c5 x^5 + c7 x^7 + ...
// (their magnitudes, within 2^-126, and their signs), for x small enough
// that the terms after x^7 are below 2^-160 of x.
struct OddSeries {
  Wide c3, c5, c7;
  bool minus3, minus5, minus7;
};

// f(x) = x + c3 x^3 + c5 x^5 + c7 x^7 for a finite x with 2^-33 <= |x| <
// 2^-20 (so |c9 x^9| < 2^-160 |x| for |c9| < 1), rounded once: summed in
// 192 bits, x's top bit at 2^190, each term within 2^-164 of x. Where x +
// c3 x^3 is a midpoint (c3 = +-1/3 or +-1/6 and x a multiple of 3 with few
// bits: x = 3 2^-31 for instance), c5 x^5, at least 2^-139 of x, decides.
inline long double OddNearZero(const Fields& f, const OddSeries& c) {
  const Wide x = FromFields(f), x2 = Mul(x, x), x3 = Mul(x2, x), x5 = Mul(x3, x2), x7 = Mul(x5, x2);
  const int k = 190 - f.exponent; // x in units of 2^-k: its significand 2^127
  U192 v = Place(f.significand, 127);
  const auto term = [&](Wide power, Wide coefficient, bool minus) {
    const U192 t = Place(Mul(power, coefficient), k);
    v = minus ? Sub(v, t) : Add(v, t);
  };
  term(x3, c.c3, c.minus3);
  term(x5, c.c5, c.minus5);
  term(x7, c.c7, c.minus7);
  int shift;
  v = Normalize(v, shift); // v 2^(exponent - 190 - shift)
  return RoundInexact(f.negative, v, f.exponent + 1 - shift);
}

} // namespace polonaise::xmath
