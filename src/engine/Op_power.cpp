// Powers and roots: "x a ^" is a to the power x, "x a /^" is a to the power
// 1/x. A negative base is accepted when the exponent is within a relative
// 1e-9 of a whole number, or is a fraction with an odd denominator (the real
// odd root raised to the numerator). Every result is the library's power
// (numeric/ExtendedMath_pow.h) of the exponent of its rule, 1/x and num/den
// carried in 128 bits: within an ulp, and exact where the power is
// representable.
#include <polonaise/Polonaise_inverse.h>

#include <cfenv>
#include <cstdint>

#include <polonaise/mathematicb.h>

#include "numeric/ExtendedMath.h"
#include "numeric/ExtendedMath_pow.h"
#include "numeric/FpuFlags.h"
#include "numeric/Real.h"

namespace polonaise {

namespace {

constexpr TExtended WholeTolerance = 1e-9L; // the extended real nearest to 10^-9
constexpr int FractionPrecision = 40;       // relative tolerance 2^-40 for the fraction of the exponent
constexpr TExtended TwoTo63 = 9223372036854775808.0L;

// b^y for b > 0 and an exponent y carried as a wide number (1/x or num/den
// to within 2^-126): the library's power kernel, rounded once; beyond the
// range an infinity with the overflow flag, below it zero. An infinite b
// (an overflow the run reports after this step) stays infinite, or gives 0
// for y < 0, as the power of IEEE 754 does.
TExtended WidePower(TExtended b, const xmath::Signed& y) {
  if (real::IsInf(b)) return y.w.m == 0 ? 1 : y.negative ? 0 : b;
  const xmath::Power p = xmath::PowOf(xmath::Split(b), y);
  if (p.range == xmath::Power::Above) return xmath::Overflow(false);
  if (p.range == xmath::Power::Below) return 0;
  return xmath::RoundInexact(false, p.v, p.e);
}

// b^(num/den) for b > 0 and the exact fraction num/den (den >= 1), whatever
// the size of num: an exact power or root stays exact.
TExtended FractionPower(TExtended b, std::int64_t num, std::int64_t den) {
  if (den == 1) return xmath::Pow(b, static_cast<TExtended>(num));
  return WidePower(
      b, xmath::Div(xmath::ToSigned(static_cast<TExtended>(num)), xmath::ToSigned(static_cast<TExtended>(den))));
}

// b^(1/x) for b > 0 and the exact x. Where 1/x is representable (x a power
// of two) it is the power of it; otherwise 1/x is carried as a wide number.
// A reciprocal beyond the range has overflowed already.
TExtended RootPower(TExtended b, TExtended x) {
  const TExtended q = 1 / x;
  const xmath::Fields f = xmath::Split(x);
  if (f.significand == std::uint64_t{1} << 63 || !real::IsFinite(q) || q == 0) return xmath::Pow(b, q);
  return WidePower(b, xmath::Div(xmath::ToSigned(1.0L), xmath::ToSigned(x)));
}

// (-1)^n |a|^n for a whole n by the library's power, exact wherever the power
// is representable.
TExtended SignedPower(TExtended a, std::int64_t n) {
  const TExtended r = xmath::Pow(real::Abs(a), static_cast<TExtended>(n));
  return n % 2 != 0 ? -r : r;
}

// E rounded half away from zero (the truncation of E + 0.5, or of E - 0.5 for
// E <= 0) to a 64-bit integer, of which the low 32 bits are kept as a signed
// integer. A truncation beyond the 64-bit range, and any E of magnitude 2^63
// or more, is an invalid operation, whose integer result has zero low bits.
std::int32_t NearestWhole(TExtended E) {
  const TExtended shifted = E > 0 ? E + 0.5L : E - 0.5L;
  if (!(shifted < TwoTo63 && shifted >= -TwoTo63 && real::Abs(E) < TwoTo63)) {
    fpu::Raise(fpu::Invalid);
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
  if (!real::IsNaN(x) && !real::IsNaN(a)) return false;
  fpu::Raise(fpu::Invalid);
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
    X = xmath::Pow(a, x);
    return;
  }
  const std::int32_t n = NearestWhole(x);
  if (real::Abs(n / x - 1) < WholeTolerance) {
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
  if (real::Abs(n * x - 1) < WholeTolerance) {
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
