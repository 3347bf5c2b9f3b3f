// The gamma function: one branch per range of the argument, each reduced to a
// rational or Stirling approximation on a small interval, and Stirling's
// formula formed in parts that keep it within a few ulps.
#include <polonaise/FMath.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <iterator>
#include <numbers>

namespace polonaise {
namespace {

constexpr long double kFaultValue = 1.797693134862315e308L;
constexpr long double kSqrt2Pi = 2.50662827463100050241576528481104525L;
constexpr long double kPi = std::numbers::pi_v<long double>;
// Below this, pi / (|Z sin(pi D)| Gamma(Z)) would leave the double range.
constexpr long double kReflectionBound = 1.74756892189523061476E-308L;
constexpr long double kNearZeroBound = 1.0L / 32.0L;
constexpr long double kStirlingStart = 13.0L;
// Gamma(Z), and with it Q of the reflection, leaves the extended range at
// about 1755 while Gamma(-Z) is still representable: from here on the
// reflection divides by the parts of Gamma(Z) in turn.
constexpr long double kReflectionHugeGamma = 1700.0L;
// From here on |Gamma(-Z)| < 1e-5000, below the smallest subnormal.
constexpr long double kReflectionZero = 1800.0L;

// ln Gamma(x) - ((x - 1/2) ln x - x + ln sqrt(2 pi)) by Stirling's series up
// to x^-19, for x >= 13: the first term left out is below 6e-23 there.
long double StirlingSeries(long double x) {
  static constexpr long double c[] = {
      -174611.0L / 125400.0L, 43867.0L / 244188.0L, -3617.0L / 122400.0L, 1.0L / 156.0L,  -691.0L / 360360.0L,
      1.0L / 1188.0L,         -1.0L / 1680.0L,      1.0L / 1260.0L,       -1.0L / 360.0L, 1.0L / 12.0L};
  const long double w = 1.0L / x, w2 = w * w;
  long double r = c[0];
  for (std::size_t i = 1; i < std::size(c); ++i) r = r * w2 + c[i];
  return r * w;
}

// The parts of Gamma(x) = sqrt(2 pi) h (h e) (1 + m) for x >= 13: the half
// power h = x^((x - 1/2)/2), e = e^-x and m = e^series - 1. Forming
// x^(x - 1/2) e^-x as e^((x - 1/2) ln x - x) would turn the rounding of an
// exponent near 10^4 into thousands of ulps; each part here is within about
// an ulp (the library's power, exponential and expm1 from exact arguments:
// x - 1/2 is exact). The library's power may flag an overflow for a finite
// result: the flag is kept only if it was raised before.
struct StirlingParts {
  long double half, exp, series;
};

StirlingParts Parts(long double x) {
  const bool before = std::fetestexcept(FE_OVERFLOW) != 0;
  const long double half = std::pow(x, (x - 0.5L) * 0.5L);
  if (!before && std::isfinite(half)) std::feclearexcept(FE_OVERFLOW);
  return {half, std::exp(-x), std::expm1(StirlingSeries(x))};
}

} // namespace

long double MathFaultValue(int Code) { return Code == FaultSingularity || Code == FaultOverflow ? kFaultValue : 0.0L; }

long double PolyEval(long double X, std::span<const long double> Coefficients, int Degree) {
  if (Coefficients.empty()) return 0.0L;
  const int last = std::min(Degree, static_cast<int>(Coefficients.size()) - 1);
  long double r = Coefficients[0];
  for (int i = 1; i <= last; ++i) r = r * X + Coefficients[static_cast<std::size_t>(i)];
  return r;
}

int GammaSign(long double X) {
  if (X > 0.0L) return 1;
  // Every extended real of magnitude 2^64 or more is even.
  const long double whole = std::trunc(std::fabs(X));
  return whole < 0x1p64L && std::fmod(whole, 2.0L) == 1.0L ? 1 : -1;
}

long double GammaStirling(long double X) {
  const StirlingParts p = Parts(X);
  const long double g = kSqrt2Pi * p.half * (p.half * p.exp);
  return g + g * p.series;
}

long double GammaNearZero(long double X, long double Z) {
  if (X == 0.0L) return MathFaultValue(FaultSingularity);
  if (X > 0.0L) return Z / (X * PolyEval(X, RecipGammaPosTable, 8));
  const long double t = -X;
  return Z / (t * PolyEval(t, RecipGammaNegTable, 8));
}

long double Gamma(long double X) {
  const int g = GammaSign(X);
  // Poles: 0 and the negative whole numbers (an infinite X counts as whole).
  if (X == 0.0L || (X < 0.0L && X == std::trunc(X))) return g * MathFaultValue(FaultSingularity);
  // Beyond the double range, as the callers of this library expect.
  if (X > GammaOverflowBound) return MathFaultValue(FaultOverflow);
  const long double z = std::fabs(X);
  // Large positive X: Stirling's formula is accurate from 13 on.
  if (z > kStirlingStart && X > 0.0L) return g * GammaStirling(X);
  if (z > kStirlingStart) {
    // Large negative X: reflection, Gamma(-z) = -pi / (z sin(pi z) Gamma(z)),
    // with sin(pi z) taken as +-sin(pi D) for the distance D to the nearest
    // whole number.
    if (z > kReflectionZero) return g * 0.0L;
    long double n = std::trunc(z);
    long double d = z - n;
    if (d > 0.5L) {
      n += 1.0L;
      d = z - n;
    }
    const long double zs = std::fabs(z * std::sin(kPi * d));
    if (z > kReflectionHugeGamma) {
      // Gamma(z) nears the end of the range: divide by its parts in turn, so
      // that the tiny result underflows gradually at the last step instead.
      const StirlingParts p = Parts(z);
      const long double q = zs * kSqrt2Pi * (1.0L + p.series);
      return g * (kPi / q / p.half / (p.half * p.exp));
    }
    const long double q = zs * GammaStirling(z);
    if (q <= kReflectionBound) return g * MathFaultValue(FaultOverflow);
    return g * (kPi / q);
  }
  // Small |X|: the recurrence Gamma(y + 1) = y Gamma(y) brings X into [2, 3)
  // (or near zero), keeping Gamma(X) = p Gamma(y).
  long double p = 1.0L;
  long double y = X;
  while (y >= 3.0L) {
    y -= 1.0L;
    p *= y;
  }
  while (y < -kNearZeroBound) {
    p /= y;
    y += 1.0L;
  }
  // Near zero the pole dominates: 1/Gamma(1 + y) is a smooth polynomial.
  if (y <= kNearZeroBound) return GammaNearZero(y, p);
  while (y < 2.0L) {
    p /= y;
    y += 1.0L;
  }
  if (y == 2.0L) return p;
  // On (2, 3) a rational function of y - 2.
  const long double t = y - 2.0L;
  return p * PolyEval(t, GammaNumTable, 7) / PolyEval(t, GammaDenTable, 8);
}

} // namespace polonaise
