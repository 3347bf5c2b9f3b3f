// The kernel of the powers, shared by the functions built on b^y: for a
// positive base b and a wide exponent y, t = y ln b from the finer
// logarithm (LogOfFine), then b^y = e^t as 2^((K + F) / 256) from the finer
// exponential (Exp2Fine) with t 256 log2(e) = K + F 2^-128, or, where |t| is
// below 2^-32, as 1 + t + t^2/2 + t^3/6 summed exactly in 192 bits (where the
// leading terms put the power on a midpoint, the next decide).
#pragma once

#include "numeric/ExtendedMath_exp.h"
#include "numeric/ExtendedMath_log.h"

namespace polonaise::xmath {

// b^y as v 2^(e - 191), v's top bit set, or beyond the format's range: Above,
// at or beyond 2^16384 (rounds to infinity), Below, below 2^-16446 (rounds
// to zero). v's bits below the 128th are zero but where b^y is next to 1.
struct Power {
  enum Range { Within, Above, Below };
  U192 v;
  int e = 0;
  Range range = Within;
};

namespace detail {

// e^t for |t| < 2^-32: 1 + t + t^2/2 + t^3/6 in units of 2^-191 (2^-192 below
// 1), the first term left out below 2^-132.
inline Power PowNearOne(const Signed& t) {
  static constexpr Wide kSixth = Ratio(1, 6);
  if (t.w.e < -100) return {{static_cast<u128>(1) << 127, 0}, 0}; // within 2^-99 of 1: rounds to 1
  const Wide t2 = Mul(t.w, t.w);
  const Wide half = {t2.m, t2.e - 1};
  const Wide sixth = Mul(Mul(t2, t.w), kSixth);
  if (!t.negative) {
    U192 v{static_cast<u128>(1) << 127, 0};
    v = Add(Add(Add(v, Place(t.w, 191)), Place(half, 191)), Place(sixth, 191));
    return {v, 0};
  }
  // 1 - |t| + t^2/2 - |t|^3/6 in [1/2, 1), modulo 2^192
  U192 v = Sub(U192{}, Place(t.w, 192));
  v = Sub(Add(v, Place(half, 192)), Place(sixth, 192));
  return {v, -1};
}

} // namespace detail

// base^y for a positive finite base (its sign is not read) and any y: within
// 2^-96 relatively where |y ln b| is near its largest in range (2^13.5, the
// logarithm's 2^-109.5 times it), 2^-109 where |y ln b| is about 1, and
// within 2^-140 of 1 + t + t^2/2 + t^3/6 where |t| = |y ln b| < 2^-32.
//
// t 256 log2(e) is a wide number of 128 bits: below 2^22 in magnitude, its
// fraction F keeps more than 104 bits (within 2^-104, 2^-112 relatively in
// the power), and at 2^23 or beyond the power is out of range.
inline Power PowOf(const Fields& base, const Signed& y) {
  const Signed l = LogOfFine(base.significand, base.exponent);
  if (l.w.m == 0 || y.w.m == 0) return {{static_cast<u128>(1) << 127, 0}, 0}; // b = 1 or y = 0
  const Signed t = {Mul(l.w, y.w), l.negative != y.negative};
  if (t.w.e < -32) [[unlikely]]
    return detail::PowNearOne(t);
  const Wide v = Mul(t.w, Wide{tables::kLog2e, 8}); // |t| 256 log2(e) = m 2^(e - 127)
  if (v.e >= 23) return {{}, 0, t.negative ? Power::Below : Power::Above};
  // |v| = K + F 2^-128, then for a negative t, -(K + f) = (-K - 1) + (1 - f),
  // or -K when f = 0, without branches (as ExpArgument)
  i64 K = static_cast<i64>(ShiftRight(v.m, 127 - v.e));
  u128 F = v.e >= -1 ? ShiftLeft(v.m, v.e + 1) : ShiftRight(v.m, -1 - v.e);
  const i64 flip = -static_cast<i64>(t.negative);
  K = (K ^ flip) + (static_cast<i64>(F == 0) & -flip);
  const u128 wide = static_cast<u128>(static_cast<i128>(flip));
  F = (F ^ wide) - wide;
  if (K >= 16384 * 256) return {{}, 0, Power::Above};
  if (K < -16447 * 256) return {{}, 0, Power::Below};
  const Wide w = Exp2Fine(K, F);
  return {{w.m, 0}, w.e};
}

} // namespace polonaise::xmath
