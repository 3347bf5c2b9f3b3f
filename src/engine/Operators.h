// The pure operators: the value each one computes, shared by the operator
// handlers and the fused form of a compiled program. For two operands, x is
// the value pushed first and a the value pushed last ("x a /" is a / x); every
// step of a formula is one extended-precision operation rounded once.
#pragma once

#include "numeric/ExtendedMath.h"
#include "numeric/Real.h"
#include <cmath>

namespace polonaise::op {

constexpr TExtended Truth(bool b) noexcept { return b ? 1.0L : 0.0L; }

// Fuzzy results are clamped to [0, 1] by strict tests (0, 1 and a negative
// zero stay as computed): two-operand connectives test the upper bound first.
inline TExtended ClampHighLow(TExtended v) noexcept {
  if (v > 1.0L) v = 1.0L;
  if (!(v >= 0.0L)) v = 0.0L;
  return v;
}
// "non" tests the lower bound first.
inline TExtended ClampLowHigh(TExtended v) noexcept {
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
inline bool NonzeroFinite(TExtended v) noexcept { return real::IsLessGreater(v * 0.5L, v); }
// Whether v is a number, neither infinite nor NaN. A fault of the run leaves
// a value that is not.
inline bool Finite(TExtended v) noexcept { return NonzeroFinite(v) || v == 0.0L; }

inline TExtended PlusMinus(TExtended x) noexcept { return -x; }
inline TExtended Abs(TExtended x) noexcept { return real::Abs(x); }
inline TExtended NonValue(TExtended x) noexcept { return 1.0L - x; }
inline TExtended Non(TExtended x) noexcept { return ClampLowHigh(NonValue(x)); }

inline TExtended Add(TExtended a, TExtended x) noexcept { return a + x; }
inline TExtended Sub(TExtended a, TExtended x) noexcept { return a - x; }
inline TExtended Mul(TExtended a, TExtended x) noexcept { return a * x; }
inline TExtended Div(TExtended a, TExtended x) noexcept { return a / x; } // x tested for zero first

inline TExtended Lt(TExtended a, TExtended x) noexcept { return Truth(a < x); }
inline TExtended Eq(TExtended a, TExtended x) noexcept { return Truth(!(a < x || a > x)); }
inline TExtended Gt(TExtended a, TExtended x) noexcept { return Truth(!(a <= x)); }
inline TExtended Ge(TExtended a, TExtended x) noexcept { return Truth(!(a < x)); }
inline TExtended Le(TExtended a, TExtended x) noexcept { return Truth(a <= x); }
inline TExtended Ne(TExtended a, TExtended x) noexcept { return Truth(a < x || a > x); }

// The fuzzy connectives: the value before clamping, then the result.
inline TExtended EtValue(TExtended a, TExtended x) noexcept { return x * a; }
inline TExtended OuValue(TExtended a, TExtended x) noexcept { return (x + a) - (x * a); }
inline TExtended ExoValue(TExtended a, TExtended x) noexcept { return (x + a) - ((2.0L * x) * a); }
inline TExtended SansValue(TExtended a, TExtended x) noexcept { return a - (x * a); }
inline TExtended NetValue(TExtended a, TExtended x) noexcept { return 1.0L - (a * x); }
inline TExtended NouValue(TExtended a, TExtended x) noexcept { return ((1.0L - x) - a) + (x * a); }
inline TExtended NexoValue(TExtended a, TExtended x) noexcept { return ((1.0L - a) - x) + ((2.0L * a) * x); }
inline TExtended NsansValue(TExtended a, TExtended x) noexcept { return (1.0L - a) + (a * x); }

inline TExtended Et(TExtended a, TExtended x) noexcept { return ClampHighLow(EtValue(a, x)); }
inline TExtended Ou(TExtended a, TExtended x) noexcept { return ClampHighLow(OuValue(a, x)); }
inline TExtended Exo(TExtended a, TExtended x) noexcept { return ClampHighLow(ExoValue(a, x)); }
inline TExtended Sans(TExtended a, TExtended x) noexcept { return ClampHighLow(SansValue(a, x)); }
inline TExtended Net(TExtended a, TExtended x) noexcept { return ClampHighLow(NetValue(a, x)); }
inline TExtended Nou(TExtended a, TExtended x) noexcept { return ClampHighLow(NouValue(a, x)); }
inline TExtended Nexo(TExtended a, TExtended x) noexcept { return ClampHighLow(NexoValue(a, x)); }
inline TExtended Nsans(TExtended a, TExtended x) noexcept { return ClampHighLow(NsansValue(a, x)); }

// The functions of the extended language. Rounding to a whole number is
// exact, and a zero result keeps the sign of x, as IEEE 754 rounds.
inline TExtended Sqrt(TExtended x) noexcept { return real::Sqrt(x); } // x < 0 tested first
inline TExtended Floor(TExtended x) noexcept { return real::Floor(x); }
inline TExtended Ceil(TExtended x) noexcept { return real::Ceil(x); }
inline TExtended Trunc(TExtended x) noexcept { return real::Trunc(x); }
inline TExtended Round(TExtended x) noexcept { return real::RoundHalfAway(x); } // a half away from zero
// x - trunc(x) is exact; for a whole x it is zero with the sign of x.
inline TExtended Frac(TExtended x) noexcept { return real::CopySign(x - real::Trunc(x), x); }
// -1, 1, or x itself when it is a zero (0 or -0).
inline TExtended Sign(TExtended x) noexcept {
  return real::IsGreater(x, 0.0L) ? 1.0L : real::IsLess(x, 0.0L) ? -1.0L : x;
}
inline TExtended Recip(TExtended x) noexcept { return 1.0L / x; } // x tested for zero first
inline TExtended Square(TExtended x) noexcept { return x * x; }
// fmod: a - n x for the whole n nearest a / x towards zero, exact, with the
// sign of a (x tested for zero first).
inline TExtended Mod(TExtended a, TExtended x) noexcept { return real::Fmod(a, x); }
// The comparisons of these are quiet: the handlers raise the invalid
// operation for a NaN themselves, as a comparison operator does.
// The lesser, -0 before 0; for operands that compare equal otherwise, x.
inline TExtended Min(TExtended a, TExtended x) noexcept {
  if (real::IsLess(a, x)) return a;
  if (real::IsLess(x, a)) return x;
  return real::SignBit(a) ? a : x;
}
// The greater, 0 before -0; for operands that compare equal otherwise, x.
inline TExtended Max(TExtended a, TExtended x) noexcept {
  if (real::IsGreater(a, x)) return a;
  if (real::IsGreater(x, a)) return x;
  return real::SignBit(a) ? x : a;
}
inline TExtended Atan2(TExtended a, TExtended x) noexcept { return xmath::Atan2(a, x); } // the angle of (x, a)
inline TExtended Hypot(TExtended a, TExtended x) noexcept { return xmath::Hypot(a, x); }
// The choice of "x a c si": a when the condition c is at least 1/2.
inline TExtended Choice(TExtended c, TExtended a, TExtended x) noexcept {
  return real::IsGreaterEqual(c, 0.5L) ? a : x;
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
  double bound; // exact (11356, 10^18 or 1): the machine code reads it as a double
  int code;
  TExtended (*function)(TExtended) noexcept;

  bool Outside(TExtended x) const noexcept {
    switch (test) {
    case Above:
      return x > bound;
    case NotPositive:
      return !(x > 0.0L);
    case MagnitudeAbove:
      return real::Abs(x) > bound;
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
