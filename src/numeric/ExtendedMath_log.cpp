// The natural, binary and decimal logarithms, from the kernel of
// ExtendedMath_log.h.
#include "numeric/ExtendedMath_log.h"
#include "numeric/ExtendedMath.h"
#include "numeric/ExtendedMath_exp_tables.h"

namespace polonaise::xmath {

namespace {

// The result of a logarithm outside the positive finite numbers, or false.
bool Special(TExtended x, const Fields& f, TExtended& result) {
  if (f.kind == Fields::Finite && !f.negative) [[likely]]
    return false;
  if (f.kind == Fields::Zero)
    result = PoleResult(true);
  else if (f.kind == Fields::NaN)
    result = x + x;
  else if (f.negative)
    result = InvalidResult();
  else
    result = x; // +infinity
  return true;
}

// ln(1 + r) for r = R 2^-64 (0 < |R| < 2^50: the argument's own bits): the
// head r - r^2/2 of the series is exact in 128 bits; where it puts the
// result on a midpoint, the rest r^3 H(r) decides, summed in 192 bits.
TExtended LnNearOne(i128 r) {
  const i64 R = static_cast<i64>(r >> 69); // r is a multiple of 2^-64
  const u64 magnitude = static_cast<u64>(R < 0 ? -R : R);
  // |ln(1 + r)| = |R| 2^-64 -+ R^2 2^-129 + |r|^3 H(r), minus for r > 0
  const u128 square = Mul64(magnitude, magnitude);
  const u128 head = (static_cast<u128>(magnitude) << 65) + (R < 0 ? square : 0) - (R > 0 ? square : 0);
  const Wide w = Normalize(magnitude, 63);                            // |r|
  const Wide h = Normalize(static_cast<u64>(detail::LogTail(r)), 63); // H(r), positive
  int shift;
  const U192 v = Normalize(Add(U192{head, 0}, Place(Mul(Mul(Mul(w, w), w), h), 193)), shift); // units of 2^-193
  return RoundInexact(R < 0, v, -2 - shift);
}

// The logarithm of x times a wide constant c 2^(ce - 127): log2 and log10,
// whose rounding no dyadic head decides (the constant is irrational).
TExtended ScaledLog(TExtended x, u128 c, int ce) {
  const Fields f = Split(x);
  if (TExtended special; Special(x, f, special)) [[unlikely]]
    return special;
  // Next to 1 the logarithm is ln(1 + r) alone, which LogOfReduced keeps
  // relatively exact however small; elsewhere the shorter kernel suffices.
  const detail::Reduced a = detail::Reduce(f.significand, f.exponent);
  const Signed l = detail::NearOne(a) ? detail::LogOfReduced(a) : detail::LogOfReducedShort(a);
  if (l.w.m == 0) return 0.0L;
  const Wide w = Mul(l.w, Wide{c, ce});
  return Round(l.negative, w.m, w.e);
}

} // namespace

TExtended Ln(TExtended x) noexcept {
  const Fields f = Split(x);
  if (TExtended special; Special(x, f, special)) [[unlikely]]
    return special;
  const detail::Reduced a = detail::Reduce(f.significand, f.exponent);
  if (detail::NearOne(a)) [[unlikely]] {
    if (a.r == 0) return 0.0L;
    return LnNearOne(a.r);
  }
  const Signed l = detail::LogOfReducedShort(a);
  return Round(l.negative, l.w.m, l.w.e);
}

TExtended Log2(TExtended x) noexcept { return ScaledLog(x, tables::kLog2e, 0); }
TExtended Log10(TExtended x) noexcept { return ScaledLog(x, tables::kLog10e, -2); }

} // namespace polonaise::xmath
