// The hyperbolic functions and their inverses, from the kernels of
// ExtendedMath_hyperbolic.h, ExtendedMath_exp.h and ExtendedMath_log.h.
//
// Error budgets before the one rounding, relatively:
// - sinh, |x| >= 2^-20: B + B C + A S from ExpPairOf and ExpEvenOdd, a sum
//   of positive terms (B = T - T' 2^-2k exact): the reduced argument exact
//   where K = 0 and within 2^-113 otherwise, S within 2^-100 relatively, A
//   and B within 2^-125, the sum within 2^-125 of its unit and at least
//   2^-19 of it: within 2^-100;
// - cosh, |x| >= 2^-32: A + A C + B S with ExpEvenOddAbsolute (C and S within
//   2^-90 absolutely), a sum of at least 1: within 2^-89;
// - tanh, 2^-20 <= |x| < 1/16: (e^2x - 1) / (e^2x + 1), e^2x - 1 relatively
//   within 2^-98 (at least 2^-8.5 once j or k is nonzero, C + S relatively
//   exact when both are 0), Quotient within 2^-123: within 2^-97;
// - tanh, 1/16 <= |x| < 32: 1 - 2 / (e^2x + 1), e^2x within 2^-90
//   (ExpEvenOddAbsolute), ReciprocalBelow within 2^-122: 1 - tanh within
//   2^-90 of itself, tanh within 2^-86 (2^-87 from 1/8 on);
// - asinh, 2^-20 <= |x| < 2^63: ln(|x| + sqrt(x^2 + 1)), x^2 + 1 within
//   2^-124, the root within 2^-103 (RootOfCoarseParts; RootOf below 2^-6,
//   within 2^-121, where t - 1 is small), the logarithm from LogOfSplit
//   (and beyond): within 2^-103 absolutely, 2^-102 relatively where t is
//   within 2^-14 of 1, so within 2^-89 at worst (|x| near 2^-14), 2^-97
//   from 2^-6 on;
// - acosh, 1 < x < 2^63: x^2 - 1 exact, the root within 2^-103 and t - 1 at
//   least sqrt(2 (x - 1)) >= 2^-31.5 within 2^-95, the logarithm as for
//   asinh;
// - atanh, 2^-20 <= |x| < 1: -ln((1 - |x|) / (1 + |x|)) / 2, 1 -+ |x| exact,
//   Quotient within 2^-123, the logarithm as for asinh;
// - from 2^63 on, asinh and acosh as ln 2|x| (LogOf, within 2^-97 there);
// - next to 0, the odd series of OddNearZero within 2^-160, cosh's 1 + x^2/2
//   + x^4/24 in 192 bits within 2^-190, and acosh's series in r where
//   2 (x - 1) is the square r^2 of a number with few bits.
#include "numeric/ExtendedMath_hyperbolic.h"
#include "numeric/ExtendedMath.h"
#include "numeric/ExtendedMath_log.h"

namespace polonaise::xmath {

namespace {

constexpr OddSeries kSinhSeries{Ratio(1, 6), Ratio(1, 120), Ratio(1, 5040), false, false, false};
constexpr OddSeries kTanhSeries{Ratio(1, 3), Ratio(2, 15), Ratio(17, 315), true, false, true};
constexpr OddSeries kAsinhSeries{Ratio(1, 6), Ratio(3, 40), Ratio(5, 112), true, false, true};
constexpr OddSeries kAtanhSeries{Ratio(1, 3), Ratio(1, 5), Ratio(1, 7), false, false, false};
// acosh(1 + r^2/2) = r - r^3/24 + 3 r^5/640 - 5 r^7/7168 + ...
constexpr OddSeries kAcoshSeries{Ratio(1, 24), Ratio(3, 640), Ratio(5, 7168), true, false, true};

// cosh x for |x| < 2^-32: 1 + x^2/2 summed exactly in 192 bits, x^4/24 from
// wide numbers (x^6/720, the first term left out, is below 2^-201).
[[gnu::noinline]] TExtended CoshNearZero(const Fields& f) {
  static constexpr Wide kTwentyFourth = Ratio(1, 24);
  const Wide x = FromFields(f), x2 = Mul(x, x);
  const u128 square = Mul64(f.significand, f.significand); // x^2 = square 2^(2 exponent - 126)
  U192 v{static_cast<u128>(1) << 127, 0};                  // 1 in units of 2^-191
  v = Add(v, Place(square, 2 * f.exponent + 64));          // x^2 / 2
  v = Add(v, Place(Mul(Mul(x2, x2), kTwentyFourth), 191));
  return RoundInexact(false, v, 0);
}

// tanh |x| for 2^-20 <= |x| < 1/16 from the reduced argument (K, U) of 2|x|:
// (e^2x - 1) / (e^2x + 1), e^2x - 1 relatively exact (ExpEvenOdd), both
// shifted as the denominator's normalization asks (the numerator stays
// below it).
TExtended TanhBelowSixteenth(const Fields& f) {
  i64 K;
  u128 U;
  ExpReduce({f.significand, f.exponent + 1, false, Fields::Finite}, K, U); // 2 |x|
  const bool negative = f.negative;
  const ExpParts e = ExpEvenOdd(U);
  const u128 t = tables::kExp2[K & 255].Unsigned();                           // unit 2^-127
  const u128 one = (static_cast<u128>(1) << 126) >> static_cast<int>(K >> 8); // 2^-k
  const u128 m = (t >> 1) + (MulHiQuick(t, e.c + e.s) >> 9);                  // e^2x 2^-k, unit 2^-126
  const int z = LeadingZeros(m + one);
  const Wide q = Normalize(Quotient((m - one) << z, (m + one) << z), 0);
  return Round(negative, q.m, q.e);
}

// asinh |x| for 2^-20 <= |x| < 2^-6, where t - 1 = |x| + sqrt(x^2 + 1) - 1 is
// small: RootOf with its Newton step (y, zz, g and the aligned |x| as Asinh
// has them).
[[gnu::noinline]] TExtended AsinhBelow64th(bool negative, u128 y, int zz, int g, u128 xa) {
  const u128 sum = RootOf(y << zz) + xa;
  const unsigned carry = sum < xa;
  const Signed l = LogOfSplit((sum >> carry) | (static_cast<u128>(carry) << 127), g + static_cast<int>(carry) + 127);
  return Round(negative, l.w.m, l.w.e);
}

} // namespace

TExtended Sinh(TExtended x) noexcept {
  Fields f = Split(x);
  if (f.kind != Fields::Finite) [[unlikely]]
    return x + x; // +-0, +-infinity, a NaN
  const bool negative = f.negative;
  f.negative = false;
  if (f.exponent < -9) [[unlikely]] {
    if (f.exponent < -32) return x; // x + x^3/6 rounds to x
    if (f.exponent < -20) return OddNearZero({f.significand, f.exponent, negative, Fields::Finite}, kSinhSeries);
    const ExpPair p = ExpPairOf(f);
    const Wide w = Normalize(Combine(p.b, p.a, p.c, p.s), p.k);
    return Round(negative, w.m, w.e);
  }
  if (f.exponent >= 14) return Overflow(negative);
  const ExpPair p = ExpPairOf<true, true>(f);
  const Wide w = Normalize(Combine(p.b, p.a, p.c, p.s), p.k); // (e^x - e^-x) / 2
  return Round(negative, w.m, w.e);
}

TExtended Cosh(TExtended x) noexcept {
  Fields f = Split(x);
  if (f.kind != Fields::Finite) [[unlikely]] {
    if (f.kind == Fields::Zero) return 1.0L;
    return x * x; // +infinity for either infinity, a NaN
  }
  f.negative = false;
  if (f.exponent < -9) [[unlikely]] {
    if (f.exponent < -32) return CoshNearZero(f);
    const ExpPair p = ExpPairOf<false>(f);
    const Wide w = Normalize(Combine(p.a, p.b, p.c, p.s), p.k);
    return Round(false, w.m, w.e);
  }
  if (f.exponent >= 14) return Overflow(false);
  const ExpPair p = ExpPairOf<false, true>(f);
  const Wide w = Normalize(Combine(p.a, p.b, p.c, p.s), p.k); // (e^x + e^-x) / 2
  return Round(false, w.m, w.e);
}

TExtended Tanh(TExtended x) noexcept {
  const Fields f = Split(x);
  if (f.kind != Fields::Finite) [[unlikely]] {
    if (f.kind == Fields::Infinite) return f.negative ? -1.0L : 1.0L;
    return x + x; // +-0, a NaN
  }
  if (static_cast<unsigned>(f.exponent + 4) > 8) [[unlikely]] { // |x| below 1/16 or from 32 on
    if (f.exponent < -32) return x;
    if (f.exponent < -20) return OddNearZero(f, kTanhSeries);
    if (f.exponent < -4) return TanhBelowSixteenth(f);
    // From |x| = 32 on, 1 - tanh |x| < 2 e^-64 is far below half the ulp
    // below 1 (2^-65): tanh rounds to +-1.
    return f.negative ? -1.0L : 1.0L;
  }
  i64 K;
  u128 U;
  ExpReduce<true>({f.significand, f.exponent + 1, false, Fields::Finite}, K, U); // 2 |x|
  const int k = static_cast<int>(K >> 8);
  const u128 t = tables::kExp2[K & 255].Unsigned();    // unit 2^-127
  const u128 one = (static_cast<u128>(1) << 126) >> k; // 2^-k
  // From 1/16 on: 1 - 2 / (e^2x + 1), e^2x within 2^-90 (ExpEvenOddAbsolute),
  // so 1 - tanh within 2^-90 of itself and tanh within 2^-86.
  const ExpParts e = ExpEvenOddAbsolute(U);
  const u128 m = (t >> 1) + (MulHiQuick(t, e.c + e.s) >> 9); // e^2x 2^-k, unit 2^-126
  // e^2x + 1 = d 2^(k - 126), d in [2^126, 2^127.6) (at least 2^127 for k =
  // 0): 2 / (e^2x + 1) = 2^(127 - k) / d = Y 2^(-126 - k) for Y = 2^253 / d
  const u128 y = ReciprocalBelow(m + one);
  const u128 r = (static_cast<u128>(1) << 126) - (y >> k); // tanh, unit 2^-126
  const int z = std::countl_zero(Hi(r));                   // 2 to 5: tanh in [1/16.03, 1)
  return Round(f.negative, r << z, 1 - z);
}

TExtended Asinh(TExtended x) noexcept {
  const Fields f = Split(x);
  if (f.kind != Fields::Finite) [[unlikely]]
    return x + x; // +-0, +-infinity, a NaN
  const int e = f.exponent;
  if (e < -20) [[unlikely]]
    return e < -32 ? x : OddNearZero(f, kAsinhSeries);
  // From 2^63 on, asinh |x| = ln 2|x| + 1/(4 x^2) - ..., the second term
  // below 2^-133 of the first.
  if (e >= 63) [[unlikely]] {
    const Signed l = LogOf(f.significand, e + 1);
    return Round(f.negative, l.w.m, l.w.e);
  }
  // x^2 + 1 = y 2^(p - 124) with p = max(2 exponent, 0), y in [2^124,
  // 2^126.4), within 2^-124 relatively (x^2 exact, shifted by 2 + p - 2
  // exponent), then y shifted by 0 or 2 into [2^126, 2^128) for RootOf:
  // sqrt(x^2 + 1) = root 2^g of unit 2^g, g = (p - 124 - zz) / 2 - 64
  const int p = e > 0 ? 2 * e : 0;
  const u128 y = (Mul64(f.significand, f.significand) >> (2 + p - 2 * e)) + (static_cast<u128>(1) << (124 - p));
  const int zz = LeadingZeros(y) & ~1;
  const int g = (p - 124 - zz) / 2 - 64;
  const u128 xa = static_cast<u128>(f.significand) << (e + 63 - p / 2 + zz / 2); // |x| of unit 2^g, exactly
  if (e < -6) [[unlikely]]
    return AsinhBelow64th(f.negative, y, zz, g, xa);
  // |x| + sqrt(x^2 + 1) = (root + |x|) + low of unit 2^g, halved where the
  // first sum carries: the logarithm's reduction chosen from it while low is
  // computed
  const RootParts r = RootOfCoarseParts(y << zz);
  const u128 sum = (static_cast<u128>(r.root) << 64) + xa;
  const unsigned carry = sum < xa;
  const Signed l = LogOfSplitAndBeyond((sum >> carry) | (static_cast<u128>(carry) << 127), r.low >> carry,
                                       g + static_cast<int>(carry) + 127);
  return Round(f.negative, l.w.m, l.w.e);
}

TExtended Acosh(TExtended x) noexcept {
  const Fields f = Split(x);
  const int e = f.exponent;
  if (f.kind != Fields::Finite || f.negative || e < 0) [[unlikely]] {
    if (f.kind == Fields::NaN) return x + x;
    if (f.kind == Fields::Infinite && !f.negative) return x;
    return InvalidResult(); // below 1
  }
  // From 2^63 on, acosh x = ln 2x - 1/(4 x^2) - ..., as for asinh.
  if (e >= 63) [[unlikely]] {
    const Signed l = LogOf(f.significand, e + 1);
    return Round(false, l.w.m, l.w.e);
  }
  // x^2 - 1 = d 2^(2 exponent - 126), exact (1 = 2^(126 - 2 exponent) of
  // that unit), shifted by an even zz into [2^126, 2^128) for RootOf:
  // sqrt(x^2 - 1) = root 2^(exponent - 127 - zz/2), of x's unit 2^(exponent - 127)
  // once shifted by zz/2
  const u128 d = Mul64(f.significand, f.significand) - (static_cast<u128>(1) << (126 - 2 * e));
  if (d == 0) [[unlikely]]
    return 0.0L; // acosh 1
  const int zz = LeadingZeros(d) & ~1;
  const RootParts root = RootOfCoarseParts(d << zz);
  if (e == 0 && f.significand - (u64{1} << 63) < (u64{1} << 20)) [[unlikely]] {
    // x = 1 + d', d' = n 2^-63 with n < 2^20: where 2d' is the square of
    // r = m 2^-31 (n = m^2), acosh x = r - r^3/24 + ... can be a midpoint
    // (x = 1 + 36 2^-63: r = 3 2^-30); the odd series of r decides.
    const u64 n = f.significand - (u64{1} << 63);
    const u128 whole = (static_cast<u128>(root.root) << 64) + static_cast<u128>(root.low);
    const u64 m = static_cast<u64>((whole >> (95 + zz / 2)) + 1) >> 1; // the root 2^31, rounded
    if (m * m == n) {
      const int z = std::countl_zero(m);
      return OddNearZero({m << z, 32 - z, false, Fields::Finite}, kAcoshSeries);
    }
  }
  // x + sqrt(x^2 - 1) = (x + root) + low of unit 2^(exponent - 127), halved
  // where the first sum carries: the logarithm's reduction chosen from it
  // while low is computed
  const u128 a = static_cast<u128>(f.significand) << 64;
  const u128 sum = a + ((static_cast<u128>(root.root) << 64) >> (zz / 2));
  const unsigned carry = sum < a;
  const Signed l = LogOfSplitAndBeyond((sum >> carry) | (static_cast<u128>(carry) << 127),
                                       (root.low >> (zz / 2)) >> carry, e + static_cast<int>(carry));
  return Round(false, l.w.m, l.w.e);
}

TExtended Atanh(TExtended x) noexcept {
  const Fields f = Split(x);
  if (f.kind != Fields::Finite || f.exponent >= 0) [[unlikely]] {
    if (f.kind == Fields::Zero) return x;
    if (f.kind == Fields::NaN) return x + x;
    if (f.kind == Fields::Finite && f.exponent == 0 && f.significand == u64{1} << 63)
      return PoleResult(f.negative); // atanh +-1
    return InvalidResult();          // |x| > 1
  }
  if (f.exponent < -20) [[unlikely]]
    return f.exponent < -32 ? x : OddNearZero(f, kAtanhSeries);
  // |x| = significand 2^(exponent - 63) in units of 2^-127, exact for
  // exponents from -20 to -1
  const u128 magnitude = static_cast<u128>(f.significand) << (64 + f.exponent);
  // ln((1 - |x|) / (1 + |x|)) = -2 atanh |x|: the numerator normalized to
  // 2^126 or above, below the denominator (in [2^127, 2^128))
  const u128 one = static_cast<u128>(1) << 127;
  const int z = LeadingZeros(one - magnitude) - 1;
  const Wide q = Normalize(Quotient((one - magnitude) << z, one + magnitude), -z); // (1 - |x|) / (1 + |x|)
  const Signed l = LogOfSplit(q.m, q.e);
  return Round(f.negative, l.w.m, l.w.e - 1);
}

} // namespace polonaise::xmath
