// The 80-bit extended real computed with integers only, bit for bit as the
// x87 unit computes it (precision control at 64 bits, rounding to nearest,
// ties to even), for the machines that have no such unit.
//
// Layout: the x87 memory format, 64-bit significand with its explicit integer
// bit in the first 8 bytes, then sign and 15-bit biased exponent in the next
// 2 (little-endian), so that 10 bytes copied to or from a long double on
// x86-64 give the same value. The type is 16 bytes with its padding, like
// long double.
//
// Faults: overflow, invalid operation and division by zero are recorded in a
// sticky flag word of each thread (soft::Flags), in the bits of the x87
// status word (IE 0x01, ZE 0x04, OE 0x08), raised exactly where the x87 unit
// raises them for the same long double operation compiled by g++ -O2 for
// x86-64 (and, for what g++ leaves to the C library, roundl, nearbyintl,
// fmodl, scalbnl, ldexpl and frexpl, where glibc's code raises them). The
// word is only ever set by an operation, never cleared: a caller reads it and
// clears it as the engine does the x87 status word. Inexact, underflow and
// denormal-operand are not recorded.
//
// Encodings the x87 unit rejects as operands (unnormals: an exponent that is
// not zero with the integer bit clear; pseudo-infinities and pseudo-NaNs) are
// invalid operands: the arithmetic, the comparisons, the conversions and the
// classifications that compare raise the invalid operation and give the real
// indefinite (or unordered), as the hardware does. Pseudo-denormals (exponent
// zero with the integer bit set) are read, like the hardware, as denormals
// of exponent 1 - 16383; no result is ever one. Two functions differ there:
// the C library's roundl and frexpl work on an unnormal's fields with
// integers and pass it through (rounded or rescaled as if normal), where
// RoundHalfAway and Frexp treat it as the invalid operand it is.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace polonaise {

namespace soft {

/// The fault flags, with the values of the x87 status word's bits.
inline constexpr unsigned Invalid = 0x01;
inline constexpr unsigned DivideByZero = 0x04;
inline constexpr unsigned Overflow = 0x08;
inline constexpr unsigned AllFaults = Invalid | DivideByZero | Overflow;

namespace detail {
inline thread_local unsigned FaultWord = 0;
} // namespace detail

/// The flags raised on this thread since they were last cleared.
inline unsigned Flags() noexcept { return detail::FaultWord; }
inline void ClearFlags(unsigned flags = AllFaults) noexcept { detail::FaultWord &= ~flags; }
inline void RaiseFlags(unsigned flags) noexcept { detail::FaultWord |= flags & AllFaults; }

} // namespace soft

class TSoftExtended {
public:
  constexpr TSoftExtended() noexcept = default; ///< +0

  /// The value of the given fields (any 80-bit pattern).
  static constexpr TSoftExtended FromBits(std::uint16_t signExponent, std::uint64_t significand) noexcept {
    TSoftExtended x;
    x.FSignificand = significand;
    x.FSignExponent = signExponent;
    return x;
  }
  constexpr std::uint64_t Significand() const noexcept { return FSignificand; }
  constexpr std::uint16_t SignExponent() const noexcept { return FSignExponent; }
  constexpr bool Negative() const noexcept { return (FSignExponent & 0x8000) != 0; }
  constexpr unsigned BiasedExponent() const noexcept { return FSignExponent & 0x7fffu; }

  // Exact conversions (fild, fld of a double or a float: the latter raise the
  // invalid operation for a signalling NaN, which they quieten).
  static TSoftExtended FromInt32(std::int32_t v) noexcept { return FromInt64(v); }
  static TSoftExtended FromInt64(std::int64_t v) noexcept;
  static TSoftExtended FromUint64(std::uint64_t v) noexcept;
  static TSoftExtended FromDouble(double v) noexcept;
  static TSoftExtended FromFloat(float v) noexcept;

  // Truncating conversions: out of range, an infinity or a NaN give the
  // integer indefinite (the lowest value; for uint64 as g++ compiles it: 0
  // from 2^64 up, the two's complement of negative values down to -2^63) and
  // the invalid operation.
  std::int32_t ToInt32() const noexcept;
  std::int64_t ToInt64() const noexcept;
  std::uint64_t ToUint64() const noexcept;
  // Rounded to nearest, with overflow; NaNs keep their leading payload bits.
  double ToDouble() const noexcept;
  float ToFloat() const noexcept;

  friend TSoftExtended operator+(TSoftExtended a, TSoftExtended b) noexcept;
  friend TSoftExtended operator-(TSoftExtended a, TSoftExtended b) noexcept;
  friend TSoftExtended operator*(TSoftExtended a, TSoftExtended b) noexcept;
  friend TSoftExtended operator/(TSoftExtended a, TSoftExtended b) noexcept;
  TSoftExtended& operator+=(TSoftExtended b) noexcept { return *this = *this + b; }
  TSoftExtended& operator-=(TSoftExtended b) noexcept { return *this = *this - b; }
  TSoftExtended& operator*=(TSoftExtended b) noexcept { return *this = *this * b; }
  TSoftExtended& operator/=(TSoftExtended b) noexcept { return *this = *this / b; }
  /// The sign flipped, whatever the value (fchs: no fault, even for a NaN).
  constexpr TSoftExtended operator-() const noexcept { return FromBits(FSignExponent ^ 0x8000, FSignificand); }
  constexpr TSoftExtended operator+() const noexcept { return *this; }

  // == and != are quiet (fucomi: invalid for a signalling NaN only); < <= >
  // >= are ordered (fcomi: invalid for every NaN), as g++ compiles them.
  friend bool operator==(TSoftExtended a, TSoftExtended b) noexcept;
  friend bool operator!=(TSoftExtended a, TSoftExtended b) noexcept { return !(a == b); }
  friend bool operator<(TSoftExtended a, TSoftExtended b) noexcept;
  friend bool operator<=(TSoftExtended a, TSoftExtended b) noexcept;
  friend bool operator>(TSoftExtended a, TSoftExtended b) noexcept { return b < a; }
  friend bool operator>=(TSoftExtended a, TSoftExtended b) noexcept { return b <= a; }

private:
  std::uint64_t FSignificand = 0;
  std::uint16_t FSignExponent = 0;
};

namespace soft {

/// Whether a pattern is one the x87 unit reads as an operand (not an unnormal,
/// a pseudo-infinity or a pseudo-NaN).
constexpr bool IsSupported(TSoftExtended x) noexcept {
  const unsigned e = x.BiasedExponent();
  return e == 0 || (x.Significand() >> 63) != 0;
}

constexpr TSoftExtended Abs(TSoftExtended x) noexcept {
  return TSoftExtended::FromBits(x.SignExponent() & 0x7fff, x.Significand());
}
constexpr TSoftExtended CopySign(TSoftExtended magnitude, TSoftExtended sign) noexcept {
  return TSoftExtended::FromBits((magnitude.SignExponent() & 0x7fff) | (sign.SignExponent() & 0x8000),
                                 magnitude.Significand());
}
constexpr bool SignBit(TSoftExtended x) noexcept { return x.Negative(); }

// As g++ compiles std::isnan, isinf, isfinite and fpclassify: a quiet
// comparison, so that a signalling NaN or an unsupported pattern raises the
// invalid operation (and the latter counts as a NaN).
bool IsNaN(TSoftExtended x) noexcept;
bool IsInf(TSoftExtended x) noexcept;
bool IsFinite(TSoftExtended x) noexcept;
bool IsSubnormal(TSoftExtended x) noexcept;

TSoftExtended Sqrt(TSoftExtended x) noexcept;
// frndint in the rounding mode of each (std::floor, ceil, trunc, rint as g++
// inlines them), and the C library's roundl (half away from zero) and
// nearbyintl (rint without the inexact flag, which is not recorded here).
TSoftExtended Floor(TSoftExtended x) noexcept;
TSoftExtended Ceil(TSoftExtended x) noexcept;
TSoftExtended Trunc(TSoftExtended x) noexcept;
TSoftExtended Rint(TSoftExtended x) noexcept;
TSoftExtended NearbyInt(TSoftExtended x) noexcept;
TSoftExtended RoundHalfAway(TSoftExtended x) noexcept;
/// a - n x for the whole n nearest a / x towards zero, exact, with the sign of a.
TSoftExtended Fmod(TSoftExtended a, TSoftExtended x) noexcept;
/// x 2^e, rounded once (overflow to an infinity, subnormals rounded).
TSoftExtended Scalbn(TSoftExtended x, int e) noexcept;
inline TSoftExtended Ldexp(TSoftExtended x, int e) noexcept { return Scalbn(x, e); }
/// x = m 2^e with 1/2 <= |m| < 1 (m = x and e = 0 for zeros, infinities and NaNs).
TSoftExtended Frexp(TSoftExtended x, int* e) noexcept;

/// The N (1 to 36) significant decimal digits of a finite nonzero x,
/// correctly rounded (ties to even), into Digits, and the decimal exponent E
/// of the rounded value: 10^(E-1) <= |x| < 10^E. Exact, with integers of any
/// length (SoftExtended_text.cpp).
void DecimalDigits(TSoftExtended x, int n, char* digits, int& E);

} // namespace soft

// The decimal conversions of NumberText.h for the software type, with the
// same grammar, layout and results (without the C library: every conversion
// exact, then rounded once). They neither read nor change the fault flags.
// A pseudo-denormal is written at the value the x87 unit gives it, where the
// engine's writer (through the compiler's conversion to binary128) drops its
// integer bit.

/// As TextToExtended: 0, or the 1-based position of the first rejected
/// character (Value is then 0); the value correctly rounded, subnormals
/// included; throws FloatingPointFault(Overflow) beyond the range.
int TextToSoftExtended(std::string_view Text, TSoftExtended& Value);
/// As ExtendedToText: 15 significant digits (after rounding to 18).
std::string SoftExtendedToText(TSoftExtended Value);
void SoftExtendedToText(TSoftExtended Value, std::string& Out);
/// As ExtendedToDigitsText: Digits (1 to 21) significant digits, correctly
/// rounded.
std::string SoftExtendedToDigitsText(TSoftExtended Value, int Digits);
void SoftExtendedToDigitsText(TSoftExtended Value, int Digits, std::string& Out);

} // namespace polonaise

template <>
class std::numeric_limits<polonaise::TSoftExtended> {
  using T = polonaise::TSoftExtended;

public:
  static constexpr bool is_specialized = true;
  static constexpr bool is_signed = true;
  static constexpr bool is_integer = false;
  static constexpr bool is_exact = false;
  static constexpr bool has_infinity = true;
  static constexpr bool has_quiet_NaN = true;
  static constexpr bool has_signaling_NaN = true;
  static constexpr bool has_denorm_loss = false;
  static constexpr bool is_iec559 = true;
  static constexpr bool is_bounded = true;
  static constexpr bool is_modulo = false;
  static constexpr bool traps = false;
  static constexpr bool tinyness_before = false; // as long double's
  static constexpr std::float_denorm_style has_denorm = std::denorm_present;
  static constexpr std::float_round_style round_style = std::round_to_nearest;
  static constexpr int digits = 64;
  static constexpr int digits10 = 18;
  static constexpr int max_digits10 = 21;
  static constexpr int radix = 2;
  static constexpr int min_exponent = -16381;
  static constexpr int min_exponent10 = -4931;
  static constexpr int max_exponent = 16384;
  static constexpr int max_exponent10 = 4932;

  static constexpr T min() noexcept { return T::FromBits(0x0001, std::uint64_t{1} << 63); }
  static constexpr T max() noexcept { return T::FromBits(0x7ffe, ~std::uint64_t{0}); }
  static constexpr T lowest() noexcept { return T::FromBits(0xfffe, ~std::uint64_t{0}); }
  static constexpr T epsilon() noexcept { return T::FromBits(16383 - 63, std::uint64_t{1} << 63); }
  static constexpr T round_error() noexcept { return T::FromBits(16383 - 1, std::uint64_t{1} << 63); }
  static constexpr T infinity() noexcept { return T::FromBits(0x7fff, std::uint64_t{1} << 63); }
  static constexpr T quiet_NaN() noexcept { return T::FromBits(0x7fff, std::uint64_t{3} << 62); }
  static constexpr T signaling_NaN() noexcept { return T::FromBits(0x7fff, std::uint64_t{5} << 61); }
  static constexpr T denorm_min() noexcept { return T::FromBits(0, 1); }
};
