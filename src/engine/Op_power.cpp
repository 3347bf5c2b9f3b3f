// Powers and roots: "x a ^" is a to the power x, "x a /^" is a to the power
// 1/x. A negative base is accepted when the exponent is within a relative
// 1e-9 of a whole number, or is a fraction with an odd denominator (the real
// odd root raised to the numerator).
#include <polonaise/Polonaise_inverse.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

#include <polonaise/mathematicb.h>

#include "numeric/FpuFlags.h"

namespace polonaise {

namespace {

constexpr long double WholeTolerance = 1e-9L; // the extended real nearest to 10^-9
constexpr int FractionPrecision = 40;         // relative tolerance 2^-40 for the fraction of the exponent
constexpr long double TwoTo63 = 9223372036854775808.0L;
constexpr long double kMaxBinaryExponent = 16383; // the largest extended real is below 2^16384

// B^k: square-and-multiply over the bits of |k|, lowest bit first, each
// product rounded; for k < 0 the reciprocal of that. The sign follows the
// parity of k exactly. A power beyond the range overflows. For k < 0 with
// B^|k| beyond the range the result lies below the normal range, tiny or
// zero, and forming B^|k| would report a spurious overflow: the library's
// power gives it directly. One that underflows to zero for k < 0 leaves a
// reciprocal beyond the range, reported as an overflow.
long double IntPower(long double B, std::int32_t k) {
  if (k == 0) return 1;
  std::uint32_t bits = k < 0 ? 0u - static_cast<std::uint32_t>(k) : static_cast<std::uint32_t>(k);
  if (k < 0 && std::fabs(B) > 1 && bits * std::log2(std::fabs(B)) > kMaxBinaryExponent) return std::pow(B, k);
  long double result = 1;
  long double square = B;
  for (;;) {
    if (bits & 1u) result *= square;
    bits >>= 1;
    if (bits == 0) break;
    square *= square; // only squares that the result still needs
  }
  if (k > 0) return result;
  if (result == 0) {
    fpu::Raise(FE_OVERFLOW);
    return std::copysign(std::numeric_limits<long double>::infinity(), result);
  }
  return 1 / result;
}

// B^E as the calculator's power function defines it: 1 for E = 0, 0 for
// B = 0 and E > 0, the integer power for a whole E within the 32-bit range,
// and e^(E ln B) otherwise, where the logarithm of a negative B is an invalid
// operation. powl stands for e^(E ln B): it is the same function, rounded
// better.
long double Power(long double B, long double E) {
  if (E == 0) return 1;
  if (B == 0 && E > 0) return 0;
  if (E == std::trunc(E) && std::fabs(E) <= 2147483647.0L) return IntPower(B, static_cast<std::int32_t>(E));
  if (B < 0) {
    fpu::Raise(FE_INVALID);
    return std::numeric_limits<long double>::quiet_NaN();
  }
  return std::pow(B, E);
}

// E rounded half away from zero (the truncation of E + 0.5, or of E - 0.5 for
// E <= 0) to a 64-bit integer, of which the low 32 bits are kept as a signed
// integer. A truncation beyond the 64-bit range, and any E of magnitude 2^63
// or more, is an invalid operation, whose integer result has zero low bits.
std::int32_t NearestWhole(long double E) {
  const long double shifted = E > 0 ? E + 0.5L : E - 0.5L;
  if (!(shifted < TwoTo63 && shifted >= -TwoTo63 && std::fabs(E) < TwoTo63)) {
    fpu::Raise(FE_INVALID);
    return 0;
  }
  const auto whole = static_cast<std::int64_t>(shifted);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

// A negative base a to the power num/den, den odd: (-1)^num |a|^(num/den).
// The second power has a whole exponent, so it is an integer power when num
// fits 32 bits, and the logarithm of a negative number otherwise.
long double OddRoot(long double a, std::int64_t num, std::int64_t den) {
  const long double root = Power(-a, 1 / static_cast<long double>(den));
  return Power(-root, static_cast<long double>(num));
}

} // namespace

#define X FStack[FTop]
#define A FStack[FTop + 1]

void TPolonaise_inverse::Op_pow() {
  --FTop;
  const long double x = X, a = A;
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
    X = Power(a, x);
    return;
  }
  const std::int32_t n = NearestWhole(x);
  if (std::fabs(n / x - 1) < WholeTolerance) {
    X = IntPower(a, n);
    return;
  }
  std::int64_t num, den;
  if (!RationalApprox(x, FractionPrecision, num, den) || den % 2 == 0) return SetError(20);
  X = OddRoot(a, num, den);
}

void TPolonaise_inverse::Op_root() {
  --FTop;
  const long double x = X, a = A;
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
    X = Power(a, 1 / x);
    return;
  }
  const long double e = 1 / x;
  const std::int32_t n = NearestWhole(e);
  if (std::fabs(n * x - 1) < WholeTolerance) {
    X = IntPower(a, n);
    return;
  }
  std::int64_t num, den;
  if (!RationalApprox(e, FractionPrecision, num, den) || den % 2 == 0) return SetError(23);
  X = OddRoot(a, num, den);
}

#undef X
#undef A

} // namespace polonaise
