// The pure operators: the value each one computes, shared by the operator
// handlers and the fused form of a compiled program. For two operands, x is
// the value pushed first and a the value pushed last ("x a /" is a / x); every
// step of a formula is one extended-precision operation rounded once.
#pragma once

#include <cmath>

namespace polonaise::op {

constexpr long double Truth(bool b) noexcept { return b ? 1.0L : 0.0L; }

// Fuzzy results are clamped to [0, 1] by strict tests (0, 1 and a negative
// zero stay as computed): two-operand connectives test the upper bound first.
constexpr long double ClampHighLow(long double v) noexcept {
  if (v > 1.0L) v = 1.0L;
  if (!(v >= 0.0L)) v = 0.0L;
  return v;
}
// "non" tests the lower bound first.
constexpr long double ClampLowHigh(long double v) noexcept {
  if (!(v >= 0.0L)) v = 0.0L;
  if (v > 1.0L) v = 1.0L;
  return v;
}

// The tests of values that stand for the flags (see Polonaise_inverse_fused.cpp)
// raise no flag themselves: a run handed over to the step run that then ends
// normally must leave none behind. Half of v differs from v exactly when v is
// a number other than zero (infinities and zeros are their own halves, a NaN
// is unordered); halving raises nothing but, for the tiniest numbers,
// underflow and inexact. The comparisons are quiet ones.
inline bool NonzeroFinite(long double v) noexcept { return __builtin_islessgreater(v * 0.5L, v); }
// Whether v is a number, neither infinite nor NaN. A fault of the run leaves
// a value that is not.
inline bool Finite(long double v) noexcept { return NonzeroFinite(v) || v == 0.0L; }

inline long double PlusMinus(long double x) noexcept { return -x; }
inline long double Abs(long double x) noexcept { return std::fabs(x); }
inline long double NonValue(long double x) noexcept { return 1.0L - x; }
inline long double Non(long double x) noexcept { return ClampLowHigh(NonValue(x)); }

inline long double Add(long double a, long double x) noexcept { return a + x; }
inline long double Sub(long double a, long double x) noexcept { return a - x; }
inline long double Mul(long double a, long double x) noexcept { return a * x; }
inline long double Div(long double a, long double x) noexcept { return a / x; } // x tested for zero first

inline long double Lt(long double a, long double x) noexcept { return Truth(a < x); }
inline long double Eq(long double a, long double x) noexcept { return Truth(!(a < x || a > x)); }
inline long double Gt(long double a, long double x) noexcept { return Truth(!(a <= x)); }
inline long double Ge(long double a, long double x) noexcept { return Truth(!(a < x)); }
inline long double Le(long double a, long double x) noexcept { return Truth(a <= x); }
inline long double Ne(long double a, long double x) noexcept { return Truth(a < x || a > x); }

// The fuzzy connectives: the value before clamping, then the result.
inline long double EtValue(long double a, long double x) noexcept { return x * a; }
inline long double OuValue(long double a, long double x) noexcept { return (x + a) - (x * a); }
inline long double ExoValue(long double a, long double x) noexcept { return (x + a) - ((2.0L * x) * a); }
inline long double SansValue(long double a, long double x) noexcept { return a - (x * a); }
inline long double NetValue(long double a, long double x) noexcept { return 1.0L - (a * x); }
inline long double NouValue(long double a, long double x) noexcept { return ((1.0L - x) - a) + (x * a); }
inline long double NexoValue(long double a, long double x) noexcept { return ((1.0L - a) - x) + ((2.0L * a) * x); }
inline long double NsansValue(long double a, long double x) noexcept { return (1.0L - a) + (a * x); }

inline long double Et(long double a, long double x) noexcept { return ClampHighLow(EtValue(a, x)); }
inline long double Ou(long double a, long double x) noexcept { return ClampHighLow(OuValue(a, x)); }
inline long double Exo(long double a, long double x) noexcept { return ClampHighLow(ExoValue(a, x)); }
inline long double Sans(long double a, long double x) noexcept { return ClampHighLow(SansValue(a, x)); }
inline long double Net(long double a, long double x) noexcept { return ClampHighLow(NetValue(a, x)); }
inline long double Nou(long double a, long double x) noexcept { return ClampHighLow(NouValue(a, x)); }
inline long double Nexo(long double a, long double x) noexcept { return ClampHighLow(NexoValue(a, x)); }
inline long double Nsans(long double a, long double x) noexcept { return ClampHighLow(NsansValue(a, x)); }

// The functions of the extended language. Rounding to a whole number is
// exact, and a zero result keeps the sign of x, as IEEE 754 rounds.
inline long double Sqrt(long double x) noexcept { return std::sqrt(x); } // x < 0 tested first
inline long double Floor(long double x) noexcept { return std::floor(x); }
inline long double Ceil(long double x) noexcept { return std::ceil(x); }
inline long double Trunc(long double x) noexcept { return std::trunc(x); }
inline long double Round(long double x) noexcept { return std::round(x); } // a half away from zero
// x - trunc(x) is exact; for a whole x it is zero with the sign of x.
inline long double Frac(long double x) noexcept { return std::copysign(x - std::trunc(x), x); }
// -1, 1, or x itself when it is a zero (0 or -0).
inline long double Sign(long double x) noexcept {
  return __builtin_isgreater(x, 0.0L) ? 1.0L : __builtin_isless(x, 0.0L) ? -1.0L : x;
}
inline long double Recip(long double x) noexcept { return 1.0L / x; } // x tested for zero first
inline long double Square(long double x) noexcept { return x * x; }
// fmod: a - n x for the whole n nearest a / x towards zero, exact, with the
// sign of a (x tested for zero first).
inline long double Mod(long double a, long double x) noexcept { return std::fmod(a, x); }
// The comparisons of these are quiet: the handlers raise the invalid
// operation for a NaN themselves, as a comparison operator does.
// The lesser, -0 before 0; for operands that compare equal otherwise, x.
inline long double Min(long double a, long double x) noexcept {
  if (__builtin_isless(a, x)) return a;
  if (__builtin_isless(x, a)) return x;
  return std::signbit(a) ? a : x;
}
// The greater, 0 before -0; for operands that compare equal otherwise, x.
inline long double Max(long double a, long double x) noexcept {
  if (__builtin_isgreater(a, x)) return a;
  if (__builtin_isgreater(x, a)) return x;
  return std::signbit(a) ? x : a;
}
inline long double Atan2(long double a, long double x) noexcept { return std::atan2(a, x); } // the angle of (x, a)
inline long double Hypot(long double a, long double x) noexcept { return std::hypot(a, x); }
// The choice of "x a c si": a when the condition c is at least 1/2.
inline long double Choice(long double c, long double a, long double x) noexcept {
  return __builtin_isgreaterequal(c, 0.5L) ? a : x;
}

// The functions of one operand that test nothing but their operand's range:
// outside it the handler records Code, inside it the value is Function's.
// The machine code tests the range and calls Function itself.
struct Ranged {
  enum Test {
    None,           // every number
    Above,          // outside when x > Bound
    NotPositive,    // outside when !(x > 0)
    MagnitudeAbove, // outside when |x| > Bound
  } test;
  double bound; // exact (11356, 10^18 or 1)
  int code;
  long double (*function)(long double) noexcept;

  bool Outside(long double x) const noexcept {
    switch (test) {
    case Above:
      return x > bound;
    case NotPositive:
      return !(x > 0.0L);
    case MagnitudeAbove:
      return std::fabs(x) > bound;
    default:
      return false;
    }
  }
};

// exp, ln, sin, cos, tan, asin, acos and atan by keyword; null for the others.
const Ranged* RangedOf(int keyword) noexcept;
// log and log2 of the extended language by opcode; null for the others.
const Ranged* ExtendedRangedOf(int opcode) noexcept;

} // namespace polonaise::op
