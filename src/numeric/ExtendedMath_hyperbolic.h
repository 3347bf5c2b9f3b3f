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
#include "numeric/ExtendedMath_log.h"

namespace polonaise::xmath {

// e^x and e^-x for x in [2^-70, 2^14) (x = |argument|, so K >= 0; ExpReduce), as
// e^x + e^-x = (A + A C + B S) 2^k and e^x - e^-x = (B + B C + A S) 2^k with
// A = P + N and B = P - N of unit 2^-126, P = T[j] and N = T'[j] 2^-2k in
// [0, 1] (N = 1 for k = j = 0, A = 2 then), C and S of unit 2^-136. A and B
// are within 2^-125 (the table's rounding and one bit shifted out), C and S
// as ExpEvenOdd gives them, or ExpEvenOddAbsolute without kRelative; kNear
// as for ExpReduce.
struct ExpPair {
  u128 a, b; // unit 2^-126: A < 3, B < 2
  u128 c, s; // unit 2^-136
  int k;
};

template <bool kRelative = true, bool kNear = false>
[[gnu::always_inline]] inline ExpPair ExpPairOf(const Fields& x) {
  i64 K;
  u128 U;
  ExpReduce<kNear>(x, K, U);
  const ExpParts e = kRelative ? ExpEvenOdd(U) : ExpEvenOddAbsolute(U);
  const unsigned j = static_cast<unsigned>(K) & 255;
  const int k = static_cast<int>(K >> 8);
  // e^x 2^-k without e^u: T[j], unit 2^-126; e^-x 2^-k without e^-u:
  // T[256 - j] 2^(-2k-1), or 2^-2k for j = 0 (T[0] = 1 of unit 2^-127)
  const u128 p = tables::kExp2[j].Unsigned() >> 1;
  const u128 n = ShiftRight(tables::kExp2[(256 - j) & 255].Unsigned(), 2 * k + 2 - (j == 0));
  return {p + n, p - n, e.c, e.s, k};
}

// (a + a c + b s) of unit 2^-126, for a and b of unit 2^-126 and c, s of
// unit 2^-136: (a c + b s) >> 128 of unit 2^-134 from the high halves of
// the products (as MulHi, without the carries of their low halves: within
// 6 units), shifted to 2^-126; within 2^-125 of the exact value.
inline u128 Combine(u128 a, u128 b, u128 c, u128 s) {
  const u128 products = Mul64(Hi(a), Hi(c)) + Mul64(Hi(b), Hi(s)) + Hi(Mul64(Hi(a), Lo(c))) + Hi(Mul64(Lo(a), Hi(c))) +
                        Hi(Mul64(Hi(b), Lo(s))) + Hi(Mul64(Lo(b), Hi(s)));
  return a + (products >> 8);
}

// sqrt(m) for m >= 2^126 in 64.64 fixed point, as RootOf but without its
// Newton step, in two parts: a 64-bit approximation root and the correction
// low (unit 2^-64, of either sign, below 2^78 in magnitude), sqrt(m) = root
// + low. root is the double-precision root of a = m 2^-126 (within 2^-52),
// y ~ 1/sqrt(a) that root times the reciprocal of a, side by side (both
// seeds that the exact remainder below corrects), then sqrt(m) = root +
// (m - root^2) / (2 root) - O(2^-104 root): within 2^-103 of the exact
// root, relatively. As for RootOf's seed, the double-precision operations
// decide only the bits below that bound (the same on every processor; in
// another rounding mode, they may move there).
struct RootParts {
  u64 root;
  i128 low;
};

inline RootParts RootOfCoarseParts(u128 m) {
  const u64 top = Hi(m); // m 2^-126 in units of 2^-62; half of it, sticky, as a signed integer
  const double a = static_cast<double>(static_cast<i64>((top >> 1) | (top & 1))) * 0x1p-61;
  const double root = __builtin_sqrt(a); // in [1, 2], 2 where a rounds up to 4
  // sqrt(m) 2^-64 of unit 2^-64, 2^64 taken as 2^64 - 1
  const u128 whole = static_cast<u128>(static_cast<i64>(root * 0x1p61)) << 2;
  const u64 r = static_cast<u64>(whole - (whole >> 64));
  const u64 y = static_cast<u64>(static_cast<i64>(root * (1.0 / a) * 0x1p62)) << 1; // 1/sqrt(a), unit 2^-63
  const i128 rest = static_cast<i128>(m - Mul64(r, r));                             // small, of either sign
  return {r, MulHiSigned(rest, y) * 2};
}

// ln((m + beyond) 2^(E - 127)) for m >= 2^127 and a small correction
// beyond (|beyond| < 2^80): the reduction of m's top half chosen without
// waiting for beyond (LogOfSplit's, with beyond in its last step: r moves by
// less than 2^-47, the series' range keeps its margin), as precise as
// LogOfSplit.
[[gnu::always_inline]] inline Signed LogOfSplitAndBeyond(u128 m, i128 beyond, int E) {
  using namespace tables;
  detail::Reduced a = detail::Reduce(Hi(m), E);
  const u64 c12 = u64{kLogC1[a.i]} * kLogC2[a.i2 + kLogReach]; // c1 c2, unit 2^-42
  a.r += ((static_cast<i128>(Lo(m)) + beyond) * static_cast<i128>(c12)) >> 36;
  return detail::LogOfReducedShort(a);
}

// a b for a signed a and an unsigned b, in one product: a = u - 2^64 [a < 0]
// for u the bits of a.
inline i128 SignedProduct(i64 a, u64 b) {
  return static_cast<i128>(Mul64(static_cast<u64>(a), b) - (static_cast<u128>(a < 0 ? b : 0) << 64));
}

// (n / d) 2^127 for d >= 2^127 and n < d, within 2^4 units: from one
// hardware division, y = floor((2^127 - 1) / Hi(d)) ~ 2^191 / d within
// 2^-62 relatively, and one step of Newton's correction, n y 2^-191 (1 + e)
// with e = 1 - d y 2^-191 computed exactly (and e^2 < 2^-124 left out). No
// branch: Div's corrections of its digits depend on the bits.
inline u128 Quotient(u128 n, u128 d) {
  u64 unused;
  const u64 y = DivideWord(~u64{0} >> 1, ~u64{0}, Hi(d), unused);
  // e 2^127 (|e| < 2^-61.9), from d y = Hi(d) y 2^64 + Lo(d) y
  const i128 e =
      static_cast<i128>((static_cast<u128>(1) << 127) - Mul64(Hi(d), y)) - static_cast<i128>(MulHi64(Lo(d), y));
  const u128 q0 = MulHi(n, y); // n y 2^-64 = (n / d) 2^127 (1 - e)
  return q0 + static_cast<u128>(SignedProduct(static_cast<i64>(e >> 3), Hi(q0)) >> 60);
}

// 2^253 / d for d in [2^126, 2^128) (in (2^125, 2^127]), within 2^3 units,
// without normalizing d: y = floor((2^125 - 1) / Hi(d)) ~ 2^189 / d within
// 2^-61 relatively, from one hardware division, then y 2^64 (1 + e) with
// e = 1 - d y 2^-189 computed exactly (e^2 < 2^-122 left out).
inline u128 ReciprocalBelow(u128 d) {
  u64 unused;
  const u64 y = DivideWord(~u64{0} >> 3, ~u64{0}, Hi(d), unused);
  // e 2^125 (|e| < 2^-61), from d y = Hi(d) y 2^64 + Lo(d) y
  const i128 e =
      static_cast<i128>((static_cast<u128>(1) << 125) - Mul64(Hi(d), y)) - static_cast<i128>(MulHi64(Lo(d), y));
  const i64 e2 = static_cast<i64>(e >> 2); // e 2^123, below 2^62
  return (static_cast<u128>(y) << 64) + static_cast<u128>(SignedProduct(e2, y) >> 59);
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
inline TExtended OddNearZero(const Fields& f, const OddSeries& c) {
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
