// Powers and roots: "x a ^" is a to the power x, "x a /^" is a to the power
// 1/x. A negative base is accepted when the exponent is within a relative
// 1e-9 of a whole number, or is a fraction with an odd denominator (the real
// odd root raised to the numerator). Every result is within a few ulps of the
// exact value of its rule: the exponents 1/x and num/den are carried with
// their rounding errors, and exact roots and powers stay exact.
#include <polonaise/Polonaise_inverse.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <polonaise/mathematicb.h>

#include "numeric/FpuFlags.h"

namespace polonaise {

namespace {

constexpr TExtended WholeTolerance = 1e-9L; // the extended real nearest to 10^-9
constexpr int FractionPrecision = 40;       // relative tolerance 2^-40 for the fraction of the exponent
constexpr TExtended TwoTo63 = 9223372036854775808.0L;

// The library's power (within 3 ulps on the reference sweeps, exact wherever
// the power is representable), without the overflow flag that it raises for some finite
// results, such as a base beyond 1e2466 to a small power.
TExtended LibraryPower(TExtended b, TExtended e) {
  const int before = fpu::Pending() & FE_OVERFLOW;
  const TExtended r = std::pow(b, e);
  if (!before && std::isfinite(r) && (fpu::Pending() & FE_OVERFLOW)) std::feclearexcept(FE_OVERFLOW);
  return r;
}

// v with the low 32 bits of its significand cleared: v - High32(v) is exact,
// and so is the product of two such halves.
TExtended High32(TExtended v) {
  std::uint64_t significand;
  std::memcpy(&significand, &v, sizeof significand);
  significand &= 0xFFFFFFFF00000000ull;
  std::memcpy(&v, &significand, sizeof significand);
  return v;
}

// a b = p + e exactly, p the rounded product (none of the partial products
// may leave the normal range).
void TwoProduct(TExtended a, TExtended b, TExtended& p, TExtended& e) {
  const TExtended ah = High32(a), al = a - ah, bh = High32(b), bl = b - bh;
  p = a * b;
  e = (((ah * bh - p) + ah * bl) + al * bh) + al * bl;
}

// ln b to double precision, far more than a correction of 2^-50 needs.
TExtended RoughLog(TExtended b) {
  int e;
  const double m = static_cast<double>(std::frexp(b, &e));
  return e * 0.693147180559945309417 + std::log(m);
}

// b^(h + l) for b > 0 and a correction l below 2^-60 of h: the library's power
// at h, then b^l = 1 + l ln b, whose next term is far below
// the last place. An overflow or underflow at h is the result's own.
TExtended CorrectedPower(TExtended b, TExtended h, TExtended l) {
  const TExtended p = LibraryPower(b, h);
  if (l == 0 || !std::isfinite(p) || p == 0) return p;
  return p + p * (l * RoughLog(b));
}

// The root r of b > 0 with r^index = b exactly, or 0 when there is none. With
// b = M 2^t, M odd, r is R 2^(t/index) with R odd and R^index = M: index
// must divide t, and the whole number nearest to M^(1/index) (in double, far
// closer than 1/2 since R < 2^32) must pass the exact test.
TExtended ExactRoot(TExtended b, std::int64_t index) {
  if (index < 2 || index > 64 || !(b > 0) || !std::isfinite(b)) return 0;
  int e;
  const TExtended m = std::frexp(b, &e); // b = m 2^e, 1/2 <= m < 1
  auto significand = static_cast<std::uint64_t>(std::ldexp(m, 64));
  const int zeros = std::countr_zero(significand);
  significand >>= zeros;
  const int t = e - 64 + zeros;
  if (t % index != 0) return 0;
  const auto whole = static_cast<std::uint64_t>(
      std::llround(std::pow(static_cast<double>(significand), 1.0 / static_cast<double>(index))));
  unsigned __int128 power = 1;
  for (std::int64_t k = 0; k < index && power <= significand; ++k) power *= whole;
  if (power != significand) return 0;
  return std::ldexp(static_cast<TExtended>(whole), static_cast<int>(t / index));
}

// b^(num/den) for b > 0 and the exact fraction num/den (den >= 1): the
// quotient num/den is carried as q + l with l its rounding error, so that the
// exponent is exact to far below the last place whatever the size of num. An
// exact root of b gives an exact result wherever one exists.
TExtended FractionPower(TExtended b, std::int64_t num, std::int64_t den) {
  const auto n = static_cast<TExtended>(num), d = static_cast<TExtended>(den);
  if (den == 1) return LibraryPower(b, n);
  if (const TExtended root = ExactRoot(b, den); root != 0) return LibraryPower(root, n);
  const TExtended q = n / d;
  TExtended p, e;
  TwoProduct(q, d, p, e);
  return CorrectedPower(b, q, ((n - p) - e) / d);
}

// b^(1/x) for b > 0 and the exact x: 1/x carried as q + l, l its rounding
// error. Whole indices with an exact root give it exactly. A reciprocal beyond
// the range has overflowed already; one that is exact needs no correction.
TExtended RootPower(TExtended b, TExtended x) {
  const TExtended q = 1 / x;
  if (!(std::fabs(x) >= 0x1p-8000L && std::fabs(x) <= 0x1p8000L)) return LibraryPower(b, q);
  const TExtended index = std::fabs(x);
  if (index == std::trunc(index) && index <= 64) {
    if (const TExtended root = ExactRoot(b, static_cast<std::int64_t>(index)); root != 0)
      return x > 0 ? root : 1 / root;
  }
  TExtended p, e;
  TwoProduct(x, q, p, e);
  return CorrectedPower(b, q, ((1 - p) - e) / x);
}

// (-1)^n |a|^n for a whole n by the library's power, exact wherever the power
// is representable.
TExtended SignedPower(TExtended a, std::int64_t n) {
  const TExtended r = LibraryPower(std::fabs(a), static_cast<TExtended>(n));
  return n % 2 != 0 ? -r : r;
}

// E rounded half away from zero (the truncation of E + 0.5, or of E - 0.5 for
// E <= 0) to a 64-bit integer, of which the low 32 bits are kept as a signed
// integer. A truncation beyond the 64-bit range, and any E of magnitude 2^63
// or more, is an invalid operation, whose integer result has zero low bits.
std::int32_t NearestWhole(TExtended E) {
  const TExtended shifted = E > 0 ? E + 0.5L : E - 0.5L;
  if (!(shifted < TwoTo63 && shifted >= -TwoTo63 && std::fabs(E) < TwoTo63)) {
    fpu::Raise(FE_INVALID);
    return 0;
  }
  const auto whole = static_cast<std::int64_t>(shifted);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

// A negative base a to the power num/den, den odd: (-1)^num |a|^(num/den)
// for the exact fraction, whatever the size of num.
TExtended OddRoot(TExtended a, std::int64_t num, std::int64_t den) {
  const TExtended r = FractionPower(-a, num, den);
  return num % 2 != 0 ? -r : r;
}

// A NaN operand (bound by the caller) makes the zero tests invalid
// comparisons, as a comparison operator's are: the run ends with the
// invalid-operation fault.
bool NaNOperand(TExtended x, TExtended a) {
  if (!std::isnan(x) && !std::isnan(a)) return false;
  fpu::Raise(FE_INVALID);
  return true;
}

} // namespace

#define X FStack[FTop]
#define A FStack[FTop + 1]

void TPolonaise_inverse::Op_pow() {
  --FTop;
  const TExtended x = X, a = A;
  if (NaNOperand(x, a)) {
    X = x + a;
    return;
  }
  if (x == 0) {
    X = 1;
    return;
  }
  if (a == 0) {
    if (!(x > 0)) return SetError(19);
    X = 0;
    return;
  }
  if (a > 0) {
    X = LibraryPower(a, x);
    return;
  }
  const std::int32_t n = NearestWhole(x);
  if (std::fabs(n / x - 1) < WholeTolerance) {
    X = SignedPower(a, n);
    return;
  }
  std::int64_t num, den;
  if (!RationalApprox(x, FractionPrecision, num, den) || den % 2 == 0) return SetError(20);
  X = OddRoot(a, num, den);
}

void TPolonaise_inverse::Op_root() {
  --FTop;
  const TExtended x = X, a = A;
  if (NaNOperand(x, a)) {
    X = x + a;
    return;
  }
  if (x == 0) {
    if (a != 0) return SetError(21);
    X = 0;
    return;
  }
  if (a == 0) {
    if (!(x > 0)) return SetError(22);
    X = 0;
    return;
  }
  if (a > 0) {
    X = RootPower(a, x);
    return;
  }
  const TExtended e = 1 / x;
  const std::int32_t n = NearestWhole(e);
  if (std::fabs(n * x - 1) < WholeTolerance) {
    X = SignedPower(a, n);
    return;
  }
  std::int64_t num, den;
  if (!RationalApprox(e, FractionPrecision, num, den) || den % 2 == 0) return SetError(23);
  X = OddRoot(a, num, den);
}

#undef X
#undef A

} // namespace polonaise
