// The exponential, from the kernel of ExtendedMath_exp.h.
#include "numeric/ExtendedMath_exp.h"
#include "numeric/ExtendedMath.h"

namespace polonaise::xmath {

namespace {

// e^x for 2^-70 <= |x| < 2^-32: 1 + x + x^2/2 summed exactly in 192 bits
// (where it is a midpoint, the next terms decide), with the rest of the
// series, x^3/6 + x^4/24 + x^5/120 (the first term left out is below
// 2^-200), from wide numbers.
TExtended ExpNearZero(const Fields& f) {
  static constexpr Wide kSixth = Ratio(1, 6), kTwentyFourth = Ratio(1, 24), kHundredTwentieth = Ratio(1, 120);
  const Wide x = FromFields(f), x2 = Mul(x, x), x3 = Mul(x2, x);
  const Wide odd = Add(Mul(x3, kSixth), Mul(Mul(x3, x2), kHundredTwentieth)); // |x|^3/6 + |x|^5/120
  const Wide even = Mul(Mul(x2, x2), kTwentyFourth);                          // x^4/24
  const u128 square = Mul64(f.significand, f.significand);                    // x^2 = square 2^(2 exponent - 126)
  if (!f.negative) { // 1 + x + x^2/2 + ..., in [1, 2): units of 2^-191
    U192 v{static_cast<u128>(1) << 127, 0};
    v = Add(v, Place(f.significand, f.exponent + 128));
    v = Add(v, Place(square, 2 * f.exponent + 64));
    v = Add(v, Place(Add(odd, even), 191));
    return RoundInexact(false, v, 0);
  }
  // 1 - |x| + x^2/2 - ..., in [1/2, 1): units of 2^-192, modulo 2^192
  U192 v = Sub(U192{}, Place(f.significand, f.exponent + 129));
  v = Add(v, Place(square, 2 * f.exponent + 65));
  v = Sub(v, Place(Sub(odd, even), 192));
  return RoundInexact(false, v, -1);
}

} // namespace

TExtended Exp(TExtended x) noexcept {
  const Fields f = Split(x);
  if (f.kind != Fields::Finite) [[unlikely]] {
    if (f.kind == Fields::Zero) return 1.0L;
    if (f.kind == Fields::NaN) return x + x;
    return f.negative ? 0.0L : x;
  }
  if (f.exponent < -70) return 1.0L; // e^x = 1 + x + ... rounds to 1
  if (f.exponent < -32) return ExpNearZero(f);
  if (f.exponent >= 14) return f.negative ? 0.0L : Overflow(false);
  i64 K;
  u128 F;
  ExpArgument(f, K, F);
  if (K >= 16384 * 256) return Overflow(false);
  if (K < -16450 * 256) return 0.0L; // below half the smallest subnormal, 2^-16446
  const Wide w = Exp2Scaled(K, F);
  return Round(false, w.m, w.e);
}

} // namespace polonaise::xmath
