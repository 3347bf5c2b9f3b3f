// The sine, cosine and tangent, from the kernel of ExtendedMath_trig.h.
#include "numeric/ExtendedMath_trig.h"
#include "numeric/ExtendedMath.h"

namespace polonaise::xmath {

namespace {

// The result outside the finite nonzero numbers, or false: sin and tan of
// a zero are that zero, cos of it 1 (one: whether it is); an infinity has no
// sine, a NaN passes.
bool Special(long double x, const Fields& f, bool one, long double& result) {
  if (f.kind == Fields::Finite) [[likely]]
    return false;
  if (f.kind == Fields::Zero)
    result = one ? 1.0L : f.negative ? -0.0L : 0.0L;
  else if (f.kind == Fields::NaN)
    result = x + x;
  else
    result = InvalidResult();
  return true;
}

// x itself, from its fields (rather than from a copy through the x87 unit).
long double Itself(const Fields& f) { return Round(f.negative, static_cast<u128>(f.significand) << 64, f.exponent); }

// cos x for 2^-32 <= |x| < 2^-10: 1 - x^2/2 summed exactly in 192 bits
// (where it is a midpoint, the rest decides), then x^4 Pc(x^2) from wide
// numbers, within 2^-100 of x^4/24 - x^6/720 + ... relatively.
long double CosNearZero(const Fields& f) {
  using namespace tables;
  const u128 square = Mul64(f.significand, f.significand);  // x^2 = square 2^(2 exponent - 126)
  U192 v = Sub(U192{}, Place(square, 2 * f.exponent + 65)); // 1 - x^2/2 in [1/2, 1): units of 2^-192, modulo 2^192
  const u64 u = static_cast<u64>(square >> (44 - 2 * f.exponent)); // x^2, unit 2^-82
  u64 pc = kCosTail[2];                                            // unit 2^-68
  for (int k = 1; k >= 0; --k) pc = kCosTail[k] - (MulHi64(pc, u) >> 18);
  const Wide x2 = Normalize(square, 2 * f.exponent + 1);
  const Wide tail = Mul(Mul(x2, x2), Normalize(pc, 59));
  v = Add(v, Place(tail, 192));
  return RoundInexact(false, v, -1);
}

} // namespace

long double Sin(long double x) noexcept {
  const Fields f = Split(x);
  if (long double special; Special(x, f, false, special)) [[unlikely]]
    return special;
  if (f.exponent < -32) return Itself(f); // x (1 - x^2/6 + ...) rounds to x: x^2/6 < 2^-66
  const detail::Angle a = f.exponent < -10 ? detail::Direct(f) : detail::Reduce(f);
  const Signed s = SinOfAngle(a, a.n);
  return Round(s.negative != f.negative, s.w.m, s.w.e, true);
}

long double Cos(long double x) noexcept {
  const Fields f = Split(x);
  if (long double special; Special(x, f, true, special)) [[unlikely]]
    return special;
  if (f.exponent < -32) return 1.0L; // 1 - x^2/2 + ... rounds to 1: x^2/2 < 2^-65
  if (f.exponent < -10) return CosNearZero(f);
  const detail::Angle a = detail::Reduce(f);
  const Signed s = SinOfAngle(a, a.n + 512);
  return Round(s.negative, s.w.m, s.w.e, true);
}

long double Tan(long double x) noexcept {
  const Fields f = Split(x);
  if (long double special; Special(x, f, false, special)) [[unlikely]]
    return special;
  if (f.exponent < -32) return Itself(f); // x (1 + x^2/3 + ...) rounds to x: x^2/3 < 2^-65
  const detail::Angle a = f.exponent < -10 ? detail::Direct(f) : detail::Reduce(f);
  const Signed t = TanOfAngle(a);
  return Round(t.negative != f.negative, t.w.m, t.w.e, true);
}

} // namespace polonaise::xmath
