// The fields of the software extended real and the one rounding of every
// operation, shared by the arithmetic and the decimal conversions.
#pragma once

#include <bit>
#include <cstdint>

#include <polonaise/SoftExtended.h>

namespace polonaise::soft::core {

using u64 = std::uint64_t;
using u128 = unsigned __int128;
using soft::DivideByZero;
using soft::Invalid;
using soft::Overflow;
using soft::RaiseFlags;

inline constexpr int kBias = 16383;
inline constexpr u64 kTop = u64{1} << 63;   // the integer bit
inline constexpr u64 kQuiet = u64{1} << 62; // the quiet bit of a NaN

enum class Class { Zero, Finite, Infinite, QNaN, SNaN, Unsupported };

constexpr Class ClassOf(TSoftExtended x) noexcept {
  const unsigned e = x.BiasedExponent();
  const u64 m = x.Significand();
  if (e == 0) return m == 0 ? Class::Zero : Class::Finite;
  if (!(m & kTop)) return Class::Unsupported;
  if (e != 0x7fff) return Class::Finite;
  if (m == kTop) return Class::Infinite;
  return (m & kQuiet) ? Class::QNaN : Class::SNaN;
}
constexpr bool IsNumber(Class c) noexcept { return c == Class::Zero || c == Class::Finite || c == Class::Infinite; }

constexpr TSoftExtended Make(bool negative, unsigned biased, u64 significand) noexcept {
  return TSoftExtended::FromBits(static_cast<std::uint16_t>(biased | (negative ? 0x8000u : 0u)), significand);
}
constexpr TSoftExtended Zero(bool negative) noexcept { return Make(negative, 0, 0); }
constexpr TSoftExtended Infinity(bool negative) noexcept { return Make(negative, 0x7fff, kTop); }
constexpr TSoftExtended Quiet(TSoftExtended nan) noexcept {
  return TSoftExtended::FromBits(nan.SignExponent(), nan.Significand() | kQuiet);
}
/// The real indefinite (a negative quiet NaN), with the invalid operation.
inline TSoftExtended InvalidResult() noexcept {
  RaiseFlags(Invalid);
  return Make(true, 0x7fff, kTop | kQuiet);
}

constexpr int Clz128(u128 v) noexcept {
  const u64 hi = static_cast<u64>(v >> 64);
  return hi ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<u64>(v));
}

/// A finite nonzero value as significand x 2^(exponent - 63), the
/// significand's top bit set.
struct Unpacked {
  bool negative;
  int exponent;
  u64 significand;
};

constexpr Unpacked Unpack(TSoftExtended x) noexcept {
  const unsigned e = x.BiasedExponent();
  const u64 m = x.Significand();
  const int z = std::countl_zero(m);
  return {x.Negative(), static_cast<int>(e == 0 ? 1 : e) - kBias - z, m << z};
}

/// sig x 2^(exponent - 127) rounded to the format, to nearest with ties to
/// even, subnormal below the normal range, an infinity and the overflow above
/// it. The lowest bit of sig must be sticky for any bits below it.
TSoftExtended Pack(bool negative, int exponent, u128 sig) noexcept;

/// A finite value in its one encoding (pseudo-denormals become normal).
inline TSoftExtended Canonical(TSoftExtended x) noexcept {
  if (ClassOf(x) != Class::Finite) return x;
  const Unpacked u = Unpack(x);
  return Make(u.negative, static_cast<unsigned>(u.exponent + kBias > 0 ? u.exponent + kBias : 0),
              u.exponent + kBias > 0 ? u.significand : x.Significand());
}

/// The result of an operation of which an operand is a NaN or unsupported.
TSoftExtended PropagateNaN(TSoftExtended a, TSoftExtended b) noexcept;

} // namespace polonaise::soft::core
