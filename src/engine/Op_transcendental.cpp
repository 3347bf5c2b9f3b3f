// Transcendental operators and the factorial. Each handler tests its limit,
// records its error and returns without writing, or replaces the top value
// with the library's own function of it (numeric/ExtendedMath.h).
// An argument left infinite or NaN by an earlier fault of the run only has to
// pass through without harm: the run reports that fault at its end.
#include <polonaise/Polonaise_inverse.h>

#include <polonaise/mathematicb.h>

#include "engine/Operators.h"
#include "numeric/ExtendedMath.h"
#include "numeric/Real.h"

namespace polonaise {

namespace {
constexpr TExtended kExpLimit = 11356.0L;    // e^11356 is about 7.05E4931, below the largest extended
constexpr double kTrigLimit = 1E18;          // exactly 10^18 (a double: see Ranged)
constexpr TExtended kFactLimit = 1545.0L;    // 1545! is about 8.0E4257
constexpr TExtended kAhtanAtOne = 1.1E4932L; // artanh(+-1), a fixed value just below the largest

using op::Ranged;
constexpr Ranged kExp{Ranged::Above, 11356.0, 6, xmath::Exp}; // kExpLimit
constexpr Ranged kLn{Ranged::NotPositive, 0.0, 17, xmath::Ln};
constexpr Ranged kSin{Ranged::MagnitudeAbove, kTrigLimit, 10, xmath::Sin};
constexpr Ranged kCos{Ranged::MagnitudeAbove, kTrigLimit, 11, xmath::Cos};
constexpr Ranged kTan{Ranged::MagnitudeAbove, kTrigLimit, 12, xmath::Tan};
constexpr Ranged kAsin{Ranged::MagnitudeAbove, 1.0, 15, xmath::Asin};
constexpr Ranged kAcos{Ranged::MagnitudeAbove, 1.0, 16, xmath::Acos};
constexpr Ranged kAtan{Ranged::None, 0.0, 0, xmath::Atan};
} // namespace

const Ranged* op::RangedOf(int keyword) noexcept {
  switch (keyword) {
  case 5:
    return &kExp;
  case 6:
    return &kLn;
  case 13:
    return &kSin;
  case 14:
    return &kCos;
  case 15:
    return &kTan;
  case 16:
    return &kAsin;
  case 17:
    return &kAcos;
  case 18:
    return &kAtan;
  default:
    return nullptr;
  }
}

#define X FStack[FTop]

void TPolonaise_inverse::Op_exp() {
  if (kExp.Outside(X)) return SetError(kExp.code);
  X = kExp.function(X);
}

void TPolonaise_inverse::Op_ln() {
  if (kLn.Outside(X)) return SetError(kLn.code);
  X = kLn.function(X);
}

void TPolonaise_inverse::Op_hsin() {
  if (real::Abs(X) > kExpLimit) return SetError(7);
  X = X < 0.0L ? -xmath::Sinh(-X) : xmath::Sinh(X);
}

void TPolonaise_inverse::Op_hcos() {
  if (real::Abs(X) > kExpLimit) return SetError(8);
  X = xmath::Cosh(real::Abs(X));
}

void TPolonaise_inverse::Op_htan() {
  if (real::Abs(X) > kExpLimit)
    X = X <= 0.0L ? -1.0L : 1.0L;
  else
    X = xmath::Tanh(X);
}

void TPolonaise_inverse::Op_ahsin() { X = X < 0.0L ? -xmath::Asinh(-X) : xmath::Asinh(X); }

void TPolonaise_inverse::Op_ahcos() {
  if (real::Abs(X) < 1.0L) return SetError(13);
  X = X < 0.0L ? -xmath::Acosh(-X) : xmath::Acosh(X);
}

void TPolonaise_inverse::Op_ahtan() {
  const TExtended m = real::Abs(X);
  if (m > 1.0L) return SetError(14);
  // At +-1 the fixed value, without the library's pole (a division by zero).
  X = m == 1.0L ? real::CopySign(kAhtanAtOne, X) : xmath::Atanh(X);
}

void TPolonaise_inverse::Op_sin() {
  if (kSin.Outside(X)) return SetError(kSin.code);
  X = kSin.function(X);
}

void TPolonaise_inverse::Op_cos() {
  if (kCos.Outside(X)) return SetError(kCos.code);
  X = kCos.function(X);
}

void TPolonaise_inverse::Op_tan() {
  if (kTan.Outside(X)) return SetError(kTan.code);
  X = kTan.function(X);
}

void TPolonaise_inverse::Op_asin() {
  if (kAsin.Outside(X)) return SetError(kAsin.code);
  X = kAsin.function(X);
}

void TPolonaise_inverse::Op_acos() {
  if (kAcos.Outside(X)) return SetError(kAcos.code);
  X = kAcos.function(X);
}

void TPolonaise_inverse::Op_atan() { X = kAtan.function(X); }

void TPolonaise_inverse::Op_fact() {
  if (real::Abs(X) > kFactLimit) return SetError(9);
  X = RealFactorial(X);
}

#undef X

} // namespace polonaise
