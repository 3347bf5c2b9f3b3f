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

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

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

  /// The value of a built-in number, so that the type is written like one
  /// (TExtended x = 0.5L, x * 2, n + x): integers and floating-point values of
  /// 64 significant bits or fewer are exact. A long double of more bits
  /// (binary128, as on aarch64 and WebAssembly) is rounded once, to nearest
  /// with ties to even; the library writes its constants so that this
  /// rounding never has to happen (hexadecimal, or exact decimals).
  template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
  constexpr TSoftExtended(T v) noexcept : TSoftExtended(Convert(v)) {}

  /// A read of a volatile value (a template: the type keeps its trivial copy).
  template <class V, std::enable_if_t<std::is_same_v<V, TSoftExtended>, int> = 0>
  TSoftExtended(const volatile V& v) noexcept : FSignificand(v.FSignificand), FSignExponent(v.FSignExponent) {}

  // Conversions to built-in numbers, as g++ compiles them on x86-64 (integers
  // truncated, with the integer indefinite and the invalid operation out of
  // range; narrower integers through int, unsigned ones through the next
  // wider signed conversion).
  template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
  explicit operator T() const noexcept {
    if constexpr (std::is_same_v<T, bool>) {
      return !(*this == TSoftExtended{});
    } else if constexpr (std::is_floating_point_v<T>) {
      if constexpr (std::is_same_v<T, float>)
        return ToFloat();
      else if constexpr (std::is_same_v<T, double> || std::numeric_limits<T>::digits == 53)
        return static_cast<T>(ToDouble());
      else
        return ToLongDouble();
    } else if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>)) {
      return static_cast<T>(ToInt32());
    } else if constexpr (sizeof(T) == 4 || std::is_signed_v<T>) {
      return static_cast<T>(ToInt64());
    } else {
      return static_cast<T>(ToUint64());
    }
  }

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
  template <class T>
  static constexpr TSoftExtended Convert(T v) noexcept {
    if constexpr (std::is_integral_v<T>) {
      static_assert(sizeof(T) <= 8);
      const bool negative = std::is_signed_v<T> && v < 0;
      const std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
      if (m == 0) return {};
      const int z = std::countl_zero(m);
      return FromBits(static_cast<std::uint16_t>((16383 + 63 - z) | (negative ? 0x8000 : 0)), m << z);
    } else {
      if (!std::is_constant_evaluated()) {
        if constexpr (std::is_same_v<T, double>) return FromDouble(v);
        if constexpr (std::is_same_v<T, float>) return FromFloat(v);
      }
      return FromLongDouble(static_cast<long double>(v)); // exact: no format is wider than long double
    }
  }

  static constexpr TSoftExtended FromLongDouble(long double v) noexcept {
    constexpr int digits = std::numeric_limits<long double>::digits;
    static_assert(digits == 64 || digits == 113, "long double is the 80-bit or the 128-bit format");
    if constexpr (digits == 64) {
      if (!std::is_constant_evaluated()) {
        TSoftExtended x;
        std::memcpy(&x.FSignificand, &v, 8);
        std::memcpy(&x.FSignExponent, reinterpret_cast<const char*>(&v) + 8, 2);
        return x;
      }
      // At compile time, by exact arithmetic (the padding bytes keep bit_cast out).
      const std::uint16_t sign = __builtin_signbit(v) ? 0x8000 : 0;
      if (v != v) return FromBits(sign | 0x7fff, std::uint64_t{3} << 62);
      long double a = sign ? -v : v;
      if (a == 0) return FromBits(sign, 0);
      if (a > std::numeric_limits<long double>::max()) return FromBits(sign | 0x7fff, std::uint64_t{1} << 63);
      int e = 63; // a x 2^(e - 63) is the value, a finally the significand
      while (a >= 0x1p127L) a *= 0x1p-64L, e += 64;
      while (a >= 0x1p64L) a *= 0.5L, ++e;
      while (a < 0x1p-1L) a *= 0x1p64L, e -= 64;
      while (a < 0x1p63L) a *= 2, --e;
      std::uint64_t m = static_cast<std::uint64_t>(a);
      int biased = e + 16383;
      if (biased <= 0) m >>= 1 - biased, biased = 0; // a subnormal, exact
      return FromBits(static_cast<std::uint16_t>(sign | biased), m);
    } else {
      struct Halves {
        std::uint64_t low, high; // little-endian binary128
      };
      const Halves h = __builtin_bit_cast(Halves, v); // (std::bit_cast: not in every library yet)
      const std::uint16_t signExponent = static_cast<std::uint16_t>(h.high >> 48);
      const unsigned biased = signExponent & 0x7fffu;
      const std::uint64_t fractionHigh = h.high & 0xffff'ffff'ffffu; // 48 of the 112 fraction bits
      constexpr std::uint64_t top = std::uint64_t{1} << 63;
      if (biased == 0x7fff) {
        if (fractionHigh == 0 && h.low == 0) return FromBits(signExponent, top);
        const std::uint64_t payload = (fractionHigh << 15) | (h.low >> 49);
        return FromBits(signExponent, top | (payload != 0 ? payload : std::uint64_t{1} << 61));
      }
      // The 113-bit significand's 64 leading bits, the 49 others rounded
      // (subnormals alike: 2^-16494 steps become 2^-16445 ones).
      std::uint64_t m = (biased != 0 ? top : 0) | (fractionHigh << 15) | (h.low >> 49);
      const std::uint64_t below = h.low & ((std::uint64_t{1} << 49) - 1), half = std::uint64_t{1} << 48;
      unsigned e = biased;
      if (below > half || (below == half && (m & 1))) {
        if (++m == 0) m = top, ++e;     // carried out of the significand
        if (e == 0 && (m & top)) e = 1; // rounded up to the smallest normal
      }
      if (e >= 0x7fff) return FromBits(static_cast<std::uint16_t>((signExponent & 0x8000) | 0x7fff), top);
      return FromBits(static_cast<std::uint16_t>((signExponent & 0x8000) | e), m);
    }
  }

  long double ToLongDouble() const noexcept {
    if constexpr (std::numeric_limits<long double>::digits == 64) {
      long double v = 0;
      std::memcpy(&v, &FSignificand, 8);
      std::memcpy(reinterpret_cast<char*>(&v) + 8, &FSignExponent, 2);
      return v;
    } else {
      // Every 80-bit value is a binary128 one (unsupported patterns as NaNs).
      const std::uint64_t sign = static_cast<std::uint64_t>(FSignExponent & 0x8000) << 48;
      std::uint64_t e = BiasedExponent(), m = FSignificand;
      if (e == 0 && !(m >> 63))
        return __builtin_bit_cast(long double, (Pair{m << 49, sign | (m >> 15)})); // 0, subnormal
      if (e == 0)
        e = 1; // a pseudo-denormal
      else if (!(m >> 63))
        e = 0x7fff, m = std::uint64_t{3} << 62;
      const std::uint64_t f = m << 1; // the fraction's leading 64 bits
      return __builtin_bit_cast(long double, (Pair{f << 48, sign | (e << 48) | (f >> 16)}));
    }
  }
  struct Pair {
    std::uint64_t low, high;
  };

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
