// Transcendental operators and the factorial. Each handler tests its limit,
// records its error and returns without writing, or replaces the top value.
// An argument left infinite or NaN by an earlier fault of the run only has to
// pass through without harm: the run reports that fault at its end.
#include <polonaise/Polonaise_inverse.h>

#include <cmath>

#include <polonaise/mathematicb.h>

namespace polonaise {

namespace {
constexpr long double kExpLimit = 11356.0L;    // e^11356 is about 7.05E4931, below the largest extended
constexpr long double kTrigLimit = 1E18L;      // exactly 10^18, below 2^63 where reduction ends
constexpr long double kFactLimit = 1545.0L;    // 1545! is about 8.0E4257
constexpr long double kAhtanAtOne = 1.1E4932L; // artanh(+-1), a fixed value just below the largest
} // namespace

#define X FStack[FTop]

void TPolonaise_inverse::Op_exp() {
  if (X > kExpLimit) return SetError(6);
  X = std::exp(X); // underflows quietly to 0 for very negative X
}

void TPolonaise_inverse::Op_ln() {
  if (!(X > 0.0L)) return SetError(17);
  X = std::log(X);
}

void TPolonaise_inverse::Op_hsin() {
  if (std::fabs(X) > kExpLimit) return SetError(7);
  X = X < 0.0L ? -std::sinh(-X) : std::sinh(X);
}

void TPolonaise_inverse::Op_hcos() {
  if (std::fabs(X) > kExpLimit) return SetError(8);
  X = std::cosh(std::fabs(X));
}

void TPolonaise_inverse::Op_htan() {
  if (std::fabs(X) > kExpLimit)
    X = X <= 0.0L ? -1.0L : 1.0L;
  else
    X = std::tanh(X);
}

void TPolonaise_inverse::Op_ahsin() { X = X < 0.0L ? -std::asinh(-X) : std::asinh(X); }

void TPolonaise_inverse::Op_ahcos() {
  if (std::fabs(X) < 1.0L) return SetError(13);
  X = X < 0.0L ? -std::acosh(-X) : std::acosh(X);
}

void TPolonaise_inverse::Op_ahtan() {
  const long double m = std::fabs(X);
  if (m > 1.0L) return SetError(14);
  // At +-1 the fixed value, without the library's pole (a division by zero).
  X = m == 1.0L ? std::copysign(kAhtanAtOne, X) : std::atanh(X);
}

void TPolonaise_inverse::Op_sin() {
  if (std::fabs(X) > kTrigLimit) return SetError(10);
  X = std::sin(X);
}

void TPolonaise_inverse::Op_cos() {
  if (std::fabs(X) > kTrigLimit) return SetError(11);
  X = std::cos(X);
}

void TPolonaise_inverse::Op_tan() {
  if (std::fabs(X) > kTrigLimit) return SetError(12);
  X = std::tan(X);
}

void TPolonaise_inverse::Op_asin() {
  if (std::fabs(X) > 1.0L) return SetError(15);
  X = std::asin(X);
}

void TPolonaise_inverse::Op_acos() {
  if (std::fabs(X) > 1.0L) return SetError(16);
  X = std::acos(X);
}

void TPolonaise_inverse::Op_atan() { X = std::atan(X); }

void TPolonaise_inverse::Op_fact() {
  if (std::fabs(X) > kFactLimit) return SetError(9);
  X = RealFactorial(X);
}

#undef X

} // namespace polonaise
