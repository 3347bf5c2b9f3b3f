// The factorial of a real number and its helpers.
#include <polonaise/mathematicb.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include <polonaise/FMath.h>

namespace polonaise {
namespace {

constexpr long double kLnSqrt2Pi = 0.918938533204672741695L;
// Non-whole arguments from here on go through Stirling's formula, below
// through the recurrence of Gamma.
constexpr long double kStirlingPathStart = 13.0L;
// Past this every factorial leaves the extended range (1754! is the last
// finite whole one); it also keeps the nearest whole number within an int.
constexpr long double kFactorialOverflow = 1755.0L;

} // namespace

long double StirlingLnGamma(long double X) { return std::log(X) * (X - 0.5L) - X + kLnSqrt2Pi; }

long double IntFactorial(int N) {
  long double r = N < 0 ? -1.0L : 1.0L;
  const long long m = N < 0 ? -static_cast<long long>(N) : N;
  // Once the product has overflowed nothing changes: stop instead of running
  // on to a huge N.
  for (long long k = 2; k <= m && std::isfinite(r); ++k) r *= static_cast<long double>(k);
  return r;
}

long double RealFactorial(long double X) {
  const long double s = X >= 0.0L ? 1.0L : -1.0L;
  if (X == 0.0L) return s;
  // An infinity or a NaN (left by an earlier fault) passes through.
  if (!std::isfinite(X)) return X;
  const long double a = std::fabs(X);
  // Subnormal: Gamma(1 + a) = 1 - 0.577a + ... is 1 to the last bit, while
  // the Gamma path would form 1/a beyond the range.
  if (a < LDBL_MIN) return s;
  // Beyond the range: overflow as the products would.
  if (a > kFactorialOverflow) return s * (a * std::numeric_limits<long double>::max());
  const int n = static_cast<int>(std::trunc(a + 0.5L)); // nearest, halves up
  // Whole: the product 1 x 2 x ... x n.
  if (a == std::trunc(a)) return s * IntFactorial(n);
  // Below 13: a Gamma(a), by the recurrence and the rational function.
  if (a < kStirlingPathStart) return Gamma(a) * (s * a);
  // From 13 on: Gamma(x) by Stirling's formula at x = a + 1, carried as
  // h + l where a + 1 is not exact, with Gamma(h + l) = Gamma(h) (1 + l psi(h))
  // and psi(h) = ln h - 1/(2h) to far more than the correction needs.
  const long double h = a + 1.0L, l = a - (h - 1.0L);
  const long double g = GammaStirling(h);
  if (l == 0.0L) return s * g;
  return s * (g + g * (l * (std::log(h) - 0.5L / h)));
}

} // namespace polonaise
