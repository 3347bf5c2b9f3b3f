// The factorial of a real number and its helpers.
#include <polonaise/mathematicb.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include <polonaise/FMath.h>

#include "numeric/ExtendedMath.h"
#include "numeric/FMath_wide.h"
#include "numeric/Real.h"

namespace polonaise {
namespace {

constexpr TExtended kLnSqrt2Pi = 0.918938533204672741695L;
// Non-whole arguments from here on go through Stirling's formula, below
// through the recurrence of Gamma.
constexpr TExtended kStirlingPathStart = 13.0L;
// Past this every factorial leaves the extended range (1754! is the last
// finite whole one); it also keeps the nearest whole number within an int.
constexpr TExtended kFactorialOverflow = 1755.0L;

} // namespace

TExtended StirlingLnGamma(TExtended X) { return xmath::Ln(X) * (X - 0.5L) - X + kLnSqrt2Pi; }

TExtended IntFactorial(int N) {
  TExtended r = N < 0 ? -1.0L : 1.0L;
  const long long m = N < 0 ? -static_cast<long long>(N) : N;
  // Once the product has overflowed nothing changes: stop instead of running
  // on to a huge N.
  for (long long k = 2; k <= m && real::IsFinite(r); ++k) r *= static_cast<TExtended>(k);
  return r;
}

TExtended RealFactorial(TExtended X) {
  const TExtended s = X >= 0.0L ? 1.0L : -1.0L;
  if (X == 0.0L) return s;
  // An infinity or a NaN (left by an earlier fault) passes through.
  if (!real::IsFinite(X)) return X;
  const TExtended a = real::Abs(X);
  // Subnormal: Gamma(1 + a) = 1 - 0.577a + ... is 1 to the last bit, while
  // the Gamma path would form 1/a beyond the range.
  if (a < LDBL_MIN) return s;
  // Beyond the range: overflow as the products would.
  if (a > kFactorialOverflow) return s * (a * std::numeric_limits<TExtended>::max());
  const int n = static_cast<int>(real::Trunc(a + 0.5L)); // nearest, halves up
  // Whole: the product 1 x 2 x ... x n.
  if (a == real::Trunc(a)) return s * IntFactorial(n);
  using xmath::Signed;
  Signed g;
  if (a < kStirlingPathStart) { // a Gamma(a), by the recurrence and the rational function
    g = Mul(gamma::Small(a), xmath::ToSigned(a));
  } else { // Gamma(a + 1) by Stirling's formula, a + 1 exact as a wide number
    bool overflow;
    g = gamma::Exp(gamma::LnStirling(Add(xmath::ToSigned(a), xmath::ToSigned(1.0L)).w), overflow);
    if (overflow) return xmath::Overflow(s < 0);
  }
  g.negative = s < 0;
  return Round(g);
}

} // namespace polonaise
