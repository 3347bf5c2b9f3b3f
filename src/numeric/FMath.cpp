// The gamma function: one branch per range of the argument, each carried in
// the wide numbers of the extended functions (numeric/Wide.h) and rounded
// once at the end, so that the rounding of each step (a recurrence of up to
// 13 factors, a rational function, Stirling's formula) costs nothing.
//
// - |x| <= 13: the recurrence Gamma(y + 1) = y Gamma(y) brings x into (2, 3)
//   (or next to zero), then the rational function of the coefficient tables
//   (or 1/Gamma(1 + y) by its polynomial next to zero);
// - x > 13: Stirling's formula, Gamma(x) = e^L with
//   L = (x - 1/2) ln x - x + ln sqrt(2 pi) + S(x) and Stirling's series S to
//   x^-19 (the first term left out is below 2^-73 relatively from 13 on);
// - x < -13: the reflection Gamma(-z) = -pi / (z sin(pi d) Gamma(z)), with
//   d the distance of z to the nearest whole number.
#include <polonaise/FMath.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>
#include <type_traits>

#include "numeric/ExtendedMath_core.h"
#include "numeric/ExtendedMath_exp.h"
#include "numeric/ExtendedMath_log.h"
#include "numeric/ExtendedMath_trig.h"
#include "numeric/FMath_wide.h"
#include "numeric/Real.h"

namespace polonaise {
namespace {

using namespace xmath;

constexpr TExtended kFaultValue = 1.797693134862315e308L;
// Below this, pi / (|Z sin(pi D)| Gamma(Z)) would leave the double range.
constexpr TExtended kReflectionBound = 1.74756892189523061476E-308L;
constexpr TExtended kNearZeroBound = 1.0L / 32.0L;
constexpr TExtended kStirlingStart = 13.0L;
// From here on |Gamma(-Z)| < 1e-5000, below the smallest subnormal.
constexpr TExtended kReflectionZero = 1800.0L;

// The coefficients of a table as signed wide numbers (exact).
template <std::size_t N>
struct WideTable {
  Signed c[N];
  explicit WideTable(const std::array<TExtended, N>& t) {
    for (std::size_t i = 0; i < N; ++i) c[i] = ToSigned(t[i]);
  }
};

// The wide coefficients of one of the tables, made once.
template <const auto& Table>
const auto& Widened() {
  static const WideTable<std::tuple_size_v<std::remove_cvref_t<decltype(Table)>>> t(Table);
  return t;
}

// PolyEval of a table in wide numbers: each step within 2^-125 of its exact
// value.
template <const auto& Table>
Signed WidePoly(const Signed& x) {
  const auto& t = Widened<Table>();
  Signed r = t.c[0];
  for (std::size_t i = 1; i < std::size(t.c); ++i) r = Add(Mul(r, x), t.c[i]);
  return r;
}

} // namespace

namespace gamma {

Signed NearZero(const Signed& y, const Signed& z) {
  if (!y.negative) return Div(z, Mul(y, WidePoly<RecipGammaPosTable>(y)));
  const Signed t = Negate(y);
  return Div(z, Mul(t, WidePoly<RecipGammaNegTable>(t)));
}

Signed Small(TExtended X) {
  const Signed one = ToSigned(1.0L), two = ToSigned(2.0L), three = ToSigned(3.0L);
  const Signed bound = ToSigned(kNearZeroBound);
  Signed p = one, y = ToSigned(X);
  const auto less = [](const Signed& a, const Signed& b) { // a < b
    if (a.negative != b.negative) return a.negative && (a.w.m != 0 || b.w.m != 0);
    return a.negative ? Less(b.w, a.w) : Less(a.w, b.w);
  };
  while (!less(y, three)) { // y >= 3
    y = Sub(y, one);
    p = Mul(p, y);
  }
  while (less(y, Negate(bound))) { // y < -1/32
    p = Div(p, y);
    y = Add(y, one);
  }
  if (!less(bound, y)) return NearZero(y, p); // -1/32 <= y <= 1/32
  while (less(y, two)) {
    p = Div(p, y);
    y = Add(y, one);
  }
  const Signed t = Sub(y, two);
  if (t.w.m == 0) return p;
  return Div(Mul(p, WidePoly<GammaNumTable>(t)), WidePoly<GammaDenTable>(t));
}

Signed LnStirling(Wide x) {
  // Stirling's series S(x) x = 1/12 - w/360 + w^2/1260 - ... in w = 1/x^2,
  // signed fixed point of unit 2^-126, by Horner's scheme.
  static constexpr std::int64_t kSeries[][2] = {
      {-174611, 125400}, {43867, 244188}, {-3617, 122400}, {1, 156},  {-691, 360360},
      {1, 1188},         {-1, 1680},      {1, 1260},       {-1, 360}, {1, 12},
  };
  const Wide inverse = Div(Wide{static_cast<u128>(1) << 127, 0}, x);
  const Wide w = Mul(inverse, inverse); // 1/x^2 <= 1/169, as a fraction of unit 2^-128:
  const u128 w128 = ShiftRight(w.m, -(w.e + 1));
  i128 series = 0;
  for (const auto& c : kSeries) {
    const i128 coefficient = ((static_cast<i128>(c[0]) << 104) / c[1]) << 22; // within 2^-104
    series = coefficient + MulHiSigned(series, w128);
  }
  const Signed s = Mul(Signed{Normalize(static_cast<u128>(series), 1), false}, Signed{inverse, false});
  // (x - 1/2) ln x - x + ln sqrt(2 pi) + S(x); x - 1/2 is exact
  const Signed lnx = LogOf(x.m, x.e);
  const Wide half = Sub(x, Wide{static_cast<u128>(1) << 127, -1});
  Signed l = Sub(Mul(Signed{half, false}, lnx), Signed{x, false});
  l = Add(l, Signed{gamma::LnSqrt2Pi(), false});
  return Add(l, s);
}

Signed SinPi(TExtended d) { return SinPiOf(Split(d)); }

Signed Exp(const Signed& l, bool& overflow) {
  i64 K;
  u128 F;
  ExpArgument(l, K, F);
  overflow = K >= 16384 * 256;
  if (K < -17000 * 256) return {}; // far below the range
  const Wide w = Exp2Scaled(K, F);
  return {w, false};
}

} // namespace gamma

TExtended MathFaultValue(int Code) { return Code == FaultSingularity || Code == FaultOverflow ? kFaultValue : 0.0L; }

TExtended PolyEval(TExtended X, std::span<const TExtended> Coefficients, int Degree) {
  if (Coefficients.empty()) return 0.0L;
  const int last = std::min(Degree, static_cast<int>(Coefficients.size()) - 1);
  TExtended r = Coefficients[0];
  for (int i = 1; i <= last; ++i) r = r * X + Coefficients[static_cast<std::size_t>(i)];
  return r;
}

int GammaSign(TExtended X) {
  if (X > 0.0L) return 1;
  // Every extended real of magnitude 2^64 or more is even.
  const TExtended whole = real::Trunc(real::Abs(X));
  return whole < 0x1p64L && real::Fmod(whole, 2.0L) == 1.0L ? 1 : -1;
}

TExtended GammaStirling(TExtended X) {
  bool overflow;
  const Signed g = gamma::Exp(gamma::LnStirling(FromFields(Split(X))), overflow);
  if (overflow) return Overflow(false);
  return Round(g);
}

TExtended GammaNearZero(TExtended X, TExtended Z) {
  if (X == 0.0L) return MathFaultValue(FaultSingularity);
  return Round(gamma::NearZero(ToSigned(X), ToSigned(Z)));
}

TExtended Gamma(TExtended X) {
  const int g = GammaSign(X);
  // Poles: 0 and the negative whole numbers (an infinite X counts as whole).
  if (X == 0.0L || (X < 0.0L && X == real::Trunc(X))) return g * MathFaultValue(FaultSingularity);
  // Beyond the double range, as the callers of this library expect.
  if (X > GammaOverflowBound) return MathFaultValue(FaultOverflow);
  if (real::IsNaN(X)) return X;
  const TExtended z = real::Abs(X);
  // Large positive X: Stirling's formula is accurate from 13 on.
  if (z > kStirlingStart && X > 0.0L) return GammaStirling(X);
  if (z > kStirlingStart) {
    // Large negative X: reflection, Gamma(-z) = -pi / (z sin(pi z) Gamma(z)),
    // with sin(pi z) taken as +-sin(pi D) for the distance D to the nearest
    // whole number. Gamma(z) is a wide number here, beyond the format's
    // range too.
    if (z > kReflectionZero) return g * 0.0L;
    TExtended n = real::Trunc(z);
    TExtended d = z - n; // exact
    if (d > 0.5L) {
      n += 1.0L;
      d = z - n;
    }
    bool overflow;
    const Signed gz = gamma::Exp(gamma::LnStirling(FromFields(Split(z))), overflow);
    const Signed sine = gamma::SinPi(d);
    Signed q = Mul(Mul(ToSigned(z), sine), gz);
    q.negative = false; // |z sin(pi D)| Gamma(z)
    if (!Less(ToSigned(kReflectionBound).w, q.w)) return g * MathFaultValue(FaultOverflow);
    Signed r = Div(Signed{gamma::Pi(), false}, q);
    r.negative = g < 0;
    return Round(r);
  }
  return Round(gamma::Small(X));
}

} // namespace polonaise
