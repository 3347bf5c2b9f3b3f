// The sine, cosine and tangent, from the kernel of ExtendedMath_trig.h.
#include "numeric/ExtendedMath_trig.h"
#include "numeric/ExtendedMath.h"

namespace polonaise::xmath {

namespace {

// The result outside the finite nonzero numbers, or false: sin and tan of
// a zero are that zero, cos of it 1 (one: whether it is); an infinity has no
// sine, a NaN passes.
bool Special(TExtended x, const Fields& f, bool one, TExtended& result) {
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
TExtended Itself(const Fields& f) { return Round(f.negative, static_cast<u128>(f.significand) << 64, f.exponent); }

// Whether x (finite) lies in [2^-32, 2^-3), where the series take it: one
// unsigned comparison.
bool InSeries(const Fields& f) { return static_cast<unsigned>(f.exponent + 32) < 29; }

// An empty asm statement on n: the compiler no longer knows its value.
// Applied to the reduction's N in sin and cos, it keeps what the reduction
// knows of N (its test of N mod 512) out of the kernel's code, which the
// compiler then lays out with fewer spilled registers: 8 to 10 instructions
// fewer a call, 0.3 to 0.7 ns on the benchmark's ranges above 2^-3 (tan's
// code is shorter without it).
[[gnu::always_inline]] inline void Opaque(unsigned& n) { __asm__("" : "+r"(n)); }

} // namespace

// Below 2^-3 (and from 2^-32 on) the series, without reduction; the
// branch says unlikely so that the reduction's code is laid out (and its
// registers allocated) as the main path.
TExtended Sin(TExtended x) noexcept {
  const Fields f = Split(x);
  if (TExtended special; Special(x, f, false, special)) [[unlikely]]
    return special;
  if (InSeries(f)) [[unlikely]] {
    const Wide s = SinSeries(f);
    return Round(f.negative, s.m, s.e, true);
  }
  if (f.exponent < -32) return Itself(f); // x (1 - x^2/6 + ...) rounds to x: x^2/6 < 2^-66
  detail::Angle a = detail::Reduce(f);
  Opaque(a.n);
  const Signed s = SinOfAngle(a, a.n);
  return Round(s.negative != f.negative, s.w.m, s.w.e, true);
}

TExtended Cos(TExtended x) noexcept {
  const Fields f = Split(x);
  if (TExtended special; Special(x, f, true, special)) [[unlikely]]
    return special;
  if (InSeries(f)) [[unlikely]]
    return CosSeries(f);
  if (f.exponent < -32) return 1.0L; // 1 - x^2/2 + ... rounds to 1: x^2/2 < 2^-65
  detail::Angle a = detail::Reduce(f);
  Opaque(a.n);
  const Signed s = SinOfAngle(a, a.n + 512);
  return Round(s.negative, s.w.m, s.w.e, true);
}

TExtended Tan(TExtended x) noexcept {
  const Fields f = Split(x);
  if (TExtended special; Special(x, f, false, special)) [[unlikely]]
    return special;
  if (InSeries(f)) [[unlikely]] {
    const Wide t = TanSeries(f);
    return Round(f.negative, t.m, t.e, true);
  }
  if (f.exponent < -32) return Itself(f); // x (1 + x^2/3 + ...) rounds to x: x^2/3 < 2^-65
  const detail::Angle a = detail::Reduce(f);
  const Signed t = TanOfAngle(a);
  return Round(t.negative != f.negative, t.w.m, t.w.e, true);
}

} // namespace polonaise::xmath
