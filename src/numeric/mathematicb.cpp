// The factorial of a real number and its helpers.
#include <polonaise/mathematicb.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include <polonaise/FMath.h>

namespace polonaise {
namespace {

constexpr long double kLnSqrt2Pi = 0.918938533204672741695L;
// Non-whole arguments from here on go through LnGammaRatio, below through Gamma.
constexpr long double kGammaPathEnd = 100.0L;
// Past this every factorial leaves the extended range (1754! is the last
// finite whole one); it also keeps the nearest whole number within an int.
constexpr long double kFactorialOverflow = 1755.0L;

// The tail of Stirling's series for ln Gamma(x),
//   1/(12x) - 1/(360x^3) + 1/(1260x^5) - 1/(1680x^7) + 1/(1188x^9),
// for x >= 100, where the first term left out is below 1e-24.
long double StirlingTail(long double x) {
  const long double w = 1.0L / x;
  const long double w2 = w * w;
  return w * ((((w2 / 1188.0L - 1.0L / 1680.0L) * w2 + 1.0L / 1260.0L) * w2 - 1.0L / 360.0L) * w2 + 1.0L / 12.0L);
}

// ln Gamma(a + 1) - ln Gamma(n + 1) for a whole n >= 100 and |a - n| <= 1/2,
// accurate to about 1e-18 absolute, so that exp of it is accurate to a few
// ulps. With x0 = n + 1, f = a - n and Stirling's series, the difference is
//   f (ln x0 - 1) + (a + 1/2) ln(1 + f/x0) + tail(a + 1) - tail(x0):
// every term is at most a few units, so no large logarithms (ln 1545! is
// about 9800) cancel and their rounding never reaches the result.
long double LnGammaRatio(int n, long double a) {
  const long double x0 = static_cast<long double>(n) + 1.0L;
  const long double f = a - static_cast<long double>(n); // exact: a and n are within a factor 2
  const long double lnRatio = std::log1p(f / x0);        // ln((a + 1) / x0)
  return f * (std::log(x0) - 1.0L) + (a + 0.5L) * lnRatio + (StirlingTail(a + 1.0L) - StirlingTail(x0));
}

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
  // Below 100: a Gamma(a), well inside the range where Gamma is defined.
  if (a < kGammaPathEnd) return Gamma(a) * (s * a);
  // From 100 on: the product n! of the whole path scaled by Gamma(a + 1) / Gamma(n + 1).
  // The ratio lies within about e^+-3.7, so nothing overflows before the
  // result does, and its error (a few ulps) adds to that of n!.
  return s * (IntFactorial(n) * std::exp(LnGammaRatio(n, a)));
}

} // namespace polonaise
