// The arctangent, the angle of a point, the arcsine and the arccosine, from
// the kernels of ExtendedMath_atan.h: atan x is the angle of (1, x); asin x
// and acos x come from the table of F(w) = asin(sqrt w)/sqrt w, |x| F(x^2)
// below 1/2 and sqrt(4z) F(z), z = (1 - |x|)/2, above, and where that cannot
// decide the rounding, from the angle of (sqrt(1 - x^2), x) on the unit
// circle, with 1 - x^2 exact in integers.
#include "numeric/ExtendedMath_atan.h"
#include "numeric/ExtendedMath.h"

namespace polonaise::xmath {

namespace {

using tables::kPi;
using tables::kPiHalf;

constexpr Wide kOne{static_cast<u128>(1) << 127, 0};

// A constant c 2^-126 (pi/4, pi/2, 3pi/4, pi) rounded, with a sign.
TExtended RoundConstant(bool negative, u128 c) {
  const Wide w = Normalize(c, 1);
  return Round(negative, w.m, w.e, true);
}

TExtended RoundWide(bool negative, Wide w) { return Round(negative, w.m, w.e, true); }

// atan x for an x of at most 64 significant bits below 2^-24: x - x^3/3 +
// x^5/5 - x^7/7 (the first term left out is below 2^-192 x), the head x
// exact: where it is a midpoint, the tail decides.
TExtended AtanNearZero(bool negative, Wide x) {
  static constexpr Wide kThirdW = Ratio(1, 3), kFifthW = Ratio(1, 5), kSeventhW = Ratio(1, 7);
  const Wide x2 = Mul(x, x), x3 = Mul(x2, x), x5 = Mul(x3, x2), x7 = Mul(x5, x2);
  const Wide tail = Add(Sub(Mul(x3, kThirdW), Mul(x5, kFifthW)), Mul(x7, kSeventhW));
  return RoundSum(negative, x, tail, true);
}

// asin x for an x of 64 bits below 2^-24: x + x^3/6 + 3x^5/40 + 5x^7/112,
// the head x exact.
TExtended AsinNearZero(bool negative, Wide x) {
  static constexpr Wide kSixth = Ratio(1, 6), kC5 = Ratio(3, 40), kC7 = Ratio(5, 112);
  const Wide x2 = Mul(x, x), x3 = Mul(x2, x), x5 = Mul(x3, x2), x7 = Mul(x5, x2);
  const Wide tail = Add(Add(Mul(x3, kSixth), Mul(x5, kC5)), Mul(x7, kC7));
  return RoundSum(negative, x, tail, false);
}

// The integer square root of v < 2^40 when v is a perfect square, or 0.
u64 ExactRoot(u64 v) {
  u64 r = u64{1} << ((std::bit_width(v) + 1) / 2); // >= sqrt(v)
  for (;;) {
    const u64 next = (r + v / r) / 2;
    if (next >= r) break;
    r = next;
  }
  return r * r == v ? r : 0;
}

// acos(1 - e) for e = k 2^-64 with 0 < k < 2^32 where 2e is a square
// (root n 2^-32): sqrt(2e) (1 + e/12 + 3e^2/160 + 5e^3/896 + 35e^4/18432),
// the head sqrt(2e) exact, so that where it is a midpoint the tail decides.
TExtended AcosNearOne(u64 k, u64 n) {
  using tables::kAcosSeries;
  const Wide e = Normalize(k, 63); // k 2^-64
  Wide t = Normalize(kAcosSeries[3].Unsigned(), -1);
  for (int i = 2; i >= 0; --i) t = Add(Normalize(kAcosSeries[i].Unsigned(), -1), Mul(e, t));
  const Wide root = Normalize(n, 95); // n 2^-32
  return RoundSum(false, root, Mul(root, Mul(e, t)), false);
}

// sqrt(1 - x^2) for |x| = significand 2^(exponent - 63) with
// -24 <= exponent <= -1: 1 - x^2 in unit 2^-128 is exact for |x| >= 1/2 (it
// is 2^128 - significand^2) and within 2^-128 below; within 2^-121
// relatively.
[[gnu::always_inline]] inline Wide Cosine(u64 significand, int exponent) {
  const u128 rest = -(Mul64(significand, significand) >> (-2 * exponent - 2)); // 1 - x^2, unit 2^-128
  return detail::SquareRoot(Normalize(rest, -1));
}

// x + x, out of line: a zero as it is, a NaN quiet (called with the
// argument where it lies, so that the common path reads it only as integers).
[[gnu::noinline]] TExtended Twice(TExtended x) { return x + x; }
[[gnu::noinline]] TExtended Sum(TExtended y, TExtended x) { return y + x; }

bool Above(Wide a, Wide b) { return a.e > b.e || (a.e == b.e && a.m > b.m); }

// Whether |x| = significand 2^(exponent - 63) is above 1/sqrt(2) = 2^63.5
// 2^-64 (irrational: never equal), known before sqrt(1 - x^2) is.
bool AboveHalfRoot(u64 significand, int exponent) {
  return exponent == -1 && significand > 0xB504F333F9DE6484u; // floor(2^63.5)
}

// asin x for 2^-24 <= |x| < 1 as the angle of (s, |x|) on the unit circle,
// s = sqrt(1 - x^2), for |x| <= 1/sqrt(2); beyond, pi/2 - the angle of
// (|x|, s).
[[gnu::always_inline]] inline TExtended AsinOnCircle(u64 significand, int exponent, bool negative) {
  const Wide w{static_cast<u128>(significand) << 64, exponent}, s = Cosine(significand, exponent);
  if (AboveHalfRoot(significand, exponent)) [[unlikely]]
    return RoundAngle(negative, kPiHalf, true, ArcsineOf(w, s));
  return RoundAngle(negative, 0, false, ArcsineOf(s, w));
}

// acos x for 2^-24 <= |x| < 1: for |x| >= 1/sqrt(2), the angle R of (|x|, s)
// on the unit circle, or pi - R for x < 0; otherwise pi/2 -+ the angle of
// (s, |x|).
[[gnu::always_inline]] inline TExtended AcosOnCircle(u64 significand, int exponent, bool negative) {
  const Wide w{static_cast<u128>(significand) << 64, exponent}, s = Cosine(significand, exponent);
  if (AboveHalfRoot(significand, exponent)) [[unlikely]] {
    const u64 k = -significand; // 1 - x = k 2^-64
    if (!negative && k < u64{1} << 32) [[unlikely]] {
      if (const u64 n = ExactRoot(2 * k); n != 0) return AcosNearOne(k, n);
    }
    return RoundAngle(false, negative ? kPi : 0, negative, ArcsineOf(w, s));
  }
  return RoundAngle(false, kPiHalf, !negative, ArcsineOf(s, w));
}

// The same out of line, for the arguments whose value the table's
// polynomials leave within 2^-87 of a midpoint (one random argument in
// 2^22): the kernel on the unit circle, within 2^-111.
[[gnu::noinline]] TExtended AsinByCircle(u64 significand, int exponent, bool negative) {
  return AsinOnCircle(significand, exponent, negative);
}
[[gnu::noinline]] TExtended AcosByCircle(u64 significand, int exponent, bool negative) {
  return AcosOnCircle(significand, exponent, negative);
}

// The angle of (x, y) where either is zero or not finite, as C99's Annex F
// gives them.
TExtended Atan2Special(TExtended y, TExtended x, const Fields& fy, const Fields& fx) {
  if (fy.kind == Fields::NaN || fx.kind == Fields::NaN) return Sum(y, x);
  const u128 quarter = kPiHalf >> 1;
  if (fy.kind == Fields::Infinite) {
    if (fx.kind == Fields::Infinite) return RoundConstant(fy.negative, fx.negative ? kPi - quarter : quarter);
    return RoundConstant(fy.negative, kPiHalf);
  }
  if (fy.kind == Fields::Zero || fx.kind == Fields::Infinite) // y zero, or finite against an infinite x
    return fx.negative ? RoundConstant(fy.negative, kPi) : (fy.negative ? -0.0L : 0.0L);
  return RoundConstant(fy.negative, kPiHalf); // x zero
}

} // namespace

TExtended Atan(TExtended x) noexcept {
  const Fields f = Split(x);
  if (f.kind != Fields::Finite) [[unlikely]] {
    if (f.kind == Fields::Infinite) return RoundConstant(f.negative, kPiHalf);
    return Twice(x); // a zero as it is, a NaN quiet
  }
  const Wide w = FromFields(f);
  if (f.exponent < -9) [[unlikely]] {
    if (f.exponent < -33) return Round(f.negative, w.m, w.e); // x - x^3/3 rounds to x
    if (f.exponent < -24) return AtanNearZero(f.negative, w); // the head x - x^3/3 may be a midpoint
    return RoundWide(f.negative, AtanOfSmall(w));
  }
  // |x| < 1: the angle of (1, |x|); beyond: pi/2 - the angle of (|x|, 1).
  const bool beyond = f.exponent >= 0;
  const Angle R = AngleOf(Select(beyond, w, kOne), Select(beyond, kOne, w));
  return RoundAngle(f.negative, kPiHalf & -static_cast<u128>(beyond), beyond, R);
}

TExtended Atan2(TExtended y, TExtended x) noexcept {
  const Fields fy = Split(y), fx = Split(x);
  if (fy.kind != Fields::Finite || fx.kind != Fields::Finite) [[unlikely]]
    return Atan2Special(y, x, fy, fx);
  const Wide ax = FromFields(fx), ay = FromFields(fy);
  // The octant: R = angle of (X, Y) with Y <= X, then R, pi/2 - R, pi - R or pi/2 + R.
  const bool swap = Above(ay, ax), left = fx.negative;
  const Wide X = Select(swap, ay, ax), Y = Select(swap, ax, ay);
  const u128 C = swap ? kPiHalf : (left ? kPi : 0);
  if (X.e - Y.e >= 25 && C == 0) [[unlikely]] {
    // atan q = q - q^3/3 + ... for q = Y/X < 2^-24: exactly a quotient of
    // 64 bits, its head may be a midpoint (at any precision, subnormal
    // results too)
    bool exact;
    const Wide q = DivExact(Y, X, exact);
    if (exact) return AtanNearZero(fy.negative, q);
    return RoundWide(fy.negative, AtanOfSmall(q));
  }
  return RoundAngle(fy.negative, C, swap != left, AngleOf(X, Y));
}

TExtended Asin(TExtended x) noexcept {
  const Fields f = Split(x);
  if (f.kind != Fields::Finite) [[unlikely]] {
    if (f.kind == Fields::Infinite) return InvalidResult();
    return Twice(x);
  }
  if (f.exponent >= 0) [[unlikely]] {
    if (f.exponent == 0 && f.significand == u64{1} << 63) return RoundConstant(f.negative, kPiHalf);
    return InvalidResult();
  }
  if (f.exponent < -24) [[unlikely]] {
    const Wide w = FromFields(f);
    if (f.exponent < -33) return Round(f.negative, w.m, w.e); // x + x^3/6 rounds to x
    return AsinNearZero(f.negative, w);
  }
  Wide v;
  if (f.exponent < -1) { // |x| < 1/2: |x| F(x^2), no square root
    v = ArcsineBelowHalf(f.significand, f.exponent);
  } else { // pi/2 - acos |x| of unit 2^-126: acos |x| <= pi/3 within 2^-88.6
    // relatively, so that the difference, at least pi/6, lies within
    // 2^-87.6 relatively (below 2^40.4 units once normalized)
    const Arccosine c = ArccosineAboveHalf(f.significand);
    v = NormalizeOneBit((kPiHalf - c.Fixed()) << 1, 0); // below 2^126.65 before the shift
  }
  if (RoundsAsItsNeighbours(v.m)) [[likely]]
    return Round(f.negative, v.m, v.e, true);
  return AsinByCircle(f.significand, f.exponent, f.negative); // within 2^-87 of a midpoint: the finer kernel decides
}

TExtended Acos(TExtended x) noexcept {
  const Fields f = Split(x);
  if (f.kind != Fields::Finite) [[unlikely]] {
    if (f.kind == Fields::Infinite) return InvalidResult();
    if (f.kind == Fields::Zero) return RoundConstant(false, kPiHalf);
    return Twice(x);
  }
  if (f.exponent >= 0) [[unlikely]] {
    if (f.exponent == 0 && f.significand == u64{1} << 63) return f.negative ? RoundConstant(false, kPi) : 0.0L;
    return InvalidResult();
  }
  if (f.exponent < -24) [[unlikely]] { // pi/2 -+ asin |x|, asin |x| = |x| + |x|^3/6 to within 2^-123
    static constexpr Wide kSixth = Ratio(1, 6);
    const Wide w = FromFields(f);
    return RoundWide(false, Offset(kPiHalf, !f.negative, Add(w, Mul(Mul(Mul(w, w), w), kSixth))));
  }
  Wide v;
  if (f.exponent < -1) { // |x| < 1/2: pi/2 -+ |x| F(x^2), no square root
    const Wide a = ArcsineBelowHalf(f.significand, f.exponent);
    // asin |x| of unit 2^-126 (a.e <= -1), within 2^-89.5 + 2^-126 absolutely,
    // so that the angle, at least pi/3, is within 2^-89.5 relatively: below
    // 2^38.5 units once normalized
    const u128 r = a.m >> (1 - a.e);
    const u128 negate = -static_cast<u128>(!f.negative);
    v = NormalizeOneBit(kPiHalf + ((r ^ negate) - negate), 1); // in [2^126.07, 2^127.07)
  } else { // acos |x| within 2^-88.6 relatively; for x < 0, pi - acos |x| of
    // unit 2^-126, at least 2pi/3, within 2^-89.6 (either below 2^39.4 units
    // once normalized), chosen without a branch
    const Arccosine c = ArccosineAboveHalf(f.significand);
    const Wide above{kPi - c.Fixed(), 1}; // at least 2pi/3: its top bit set
    v = Select(f.negative, above, NormalizeOneBit(c.P, 1 - c.h));
  }
  if (RoundsAsItsNeighbours(v.m)) [[likely]]
    return Round(false, v.m, v.e, true);
  return AcosByCircle(f.significand, f.exponent, f.negative); // within 2^-87 of a midpoint
}

} // namespace polonaise::xmath
