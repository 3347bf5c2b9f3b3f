// Operands for the software extended real against the x87 unit: random 80-bit
// patterns over the whole range, weighted towards the hard cases (subnormals,
// the overflow and underflow thresholds, short significands whose products
// and sums tie, all ones, cancellations, zeros, infinities, NaNs, and now and
// then a pattern the unit rejects), and the two-way copies to long double.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <polonaise/SoftExtended.h>

namespace polonaise::test {

inline long double ToLong(TSoftExtended x) {
  long double v = 0; // the six padding bytes zero
  std::memcpy(&v, &x, 10);
  return v;
}
inline TSoftExtended ToSoft(long double v) {
  TSoftExtended x;
  std::memcpy(static_cast<void*>(&x), &v, 10);
  return x;
}
inline bool SameBits(TSoftExtended a, TSoftExtended b) {
  return a.SignExponent() == b.SignExponent() && a.Significand() == b.Significand();
}
inline std::string Hex(TSoftExtended x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x:%016llx", static_cast<unsigned>(x.SignExponent()),
                static_cast<unsigned long long>(x.Significand()));
  return text;
}

// The number of operand sets per operation: POLONAISE_SOFT_SETS, or 10^7
// (10^6 in the sanitizer build, POLONAISE_SOFT_SETS_DEFAULT).
#ifndef POLONAISE_SOFT_SETS_DEFAULT
#define POLONAISE_SOFT_SETS_DEFAULT 10'000'000
#endif
inline long long SetsPerOperation() {
  if (const char* text = std::getenv("POLONAISE_SOFT_SETS")) {
    const long long n = std::atoll(text);
    if (n > 0) return n;
  }
  return POLONAISE_SOFT_SETS_DEFAULT;
}

class Operands {
public:
  explicit Operands(std::uint64_t seed) : FRng(seed) {}

  std::uint64_t Bits() { return FRng(); }
  unsigned Below(unsigned n) { return static_cast<unsigned>(FRng() % n); }
  // Random bits below bit N (N < 64). Every function draws in a fixed order,
  // so that the operands are the same on every machine.
  std::uint64_t LowBits(unsigned n) { return Bits() & ((std::uint64_t{1} << n) - 1); }

  // A significand with its integer bit (not yet for subnormals).
  std::uint64_t Significand() {
    const std::uint64_t top = std::uint64_t{1} << 63;
    switch (Below(8)) {
    case 0:
    case 1:
    case 2:
      return top | Bits();
    case 3: { // a short one: few significant bits, so that results are exact or tie
      const unsigned keep = 1 + Below(64);
      return keep == 64 ? top | Bits() : top | ((Bits() >> 1) & ~(~std::uint64_t{0} >> keep));
    }
    case 4:
      return ~std::uint64_t{0} << Below(4); // all ones and nearly
    case 5:
      return top | (Bits() & ((1u << Below(12)) - 1)); // just above a power of two
    case 6:
      return ~(Bits() & ((1u << Below(12)) - 1)); // just below the next
    default: {                                    // runs of ones and zeros
      const unsigned a = Below(64), b = Below(64);
      return top | ((~std::uint64_t{0} >> a) & ~(~std::uint64_t{0} >> b));
    }
    }
  }

  // A biased exponent: anywhere, near 1 (0 for a subnormal), near the
  // overflow, around the bias, or near one of the given ones.
  unsigned Exponent(unsigned nearA = 16383, unsigned nearB = 16383) {
    const auto around = [this](long centre, int spread) {
      long e = centre + static_cast<long>(Below(2 * spread + 1)) - spread;
      return static_cast<unsigned>(e < 0 ? 0 : e > 0x7ffe ? 0x7ffe : e);
    };
    switch (Below(6)) {
    case 0:
      return 1 + Below(0x7ffe);
    case 1:
      return around(0, 70);
    case 2:
      return around(0x7ffe, 70);
    case 3:
      return around(16383, 70);
    case 4:
      return around(nearA, 70);
    default:
      return around(nearB, 70);
    }
  }

  TSoftExtended Special() {
    const bool negative = Below(2);
    const std::uint16_t s = negative ? 0x8000 : 0;
    const std::uint64_t top = std::uint64_t{1} << 63, quiet = std::uint64_t{1} << 62;
    switch (Below(9)) {
    case 0:
    case 1:
      return TSoftExtended::FromBits(s, 0);
    case 2:
      return TSoftExtended::FromBits(s | 0x7fff, top);
    case 3:
      return TSoftExtended::FromBits(s | 0x7fff, top | quiet | (Below(2) ? Bits() >> 2 : 0));
    case 4:
      return TSoftExtended::FromBits(s | 0x7fff, top | (Bits() >> 2 | 1)); // signalling
    case 5:
      return TSoftExtended::FromBits(s, top | Bits()); // pseudo-denormal
    case 6:
      return TSoftExtended::FromBits(s, 1 + Below(8)); // smallest subnormals
    case 7:
      return TSoftExtended::FromBits(s | 0x7ffe, ~std::uint64_t{0}); // the largest
    default:
      return TSoftExtended::FromBits(s | 1, top); // the smallest normal
    }
  }

  // Any operand; NearA and NearB are exponents worth visiting often.
  TSoftExtended Value(unsigned nearA = 16383, unsigned nearB = 16383) {
    const unsigned pick = Below(64);
    if (pick < 6) return Special();
    if (pick == 6) { // any pattern (the two draws in a fixed order, the same on every machine)
      const auto se = static_cast<std::uint16_t>(Bits());
      return TSoftExtended::FromBits(se, Bits());
    }
    const std::uint16_t s = Below(2) ? 0x8000 : 0;
    const unsigned e = Exponent(nearA, nearB);
    std::uint64_t m = Significand();
    if (e == 0) m = Below(64) == 0 ? 0 : m >> (1 + Below(63)); // subnormal, or zero
    return TSoftExtended::FromBits(static_cast<std::uint16_t>(s | e), m);
  }

  // Any operand but the patterns the unit rejects.
  TSoftExtended Supported(unsigned nearA = 16383, unsigned nearB = 16383) {
    for (;;) {
      const TSoftExtended x = Value(nearA, nearB);
      if (soft::IsSupported(x)) return x;
    }
  }

  // A second operand close to the first, of either sign: cancellations,
  // equal values, neighbours, shifts by few places.
  TSoftExtended Near(TSoftExtended a) {
    std::uint64_t m = a.Significand();
    int e = a.BiasedExponent();
    switch (Below(4)) {
    case 0:
      break;
    case 1:
      m += Below(7) - 3;
      break;
    case 2:
      e += static_cast<int>(Below(5)) - 2;
      break;
    default:
      m ^= LowBits(Below(64));
      e += static_cast<int>(Below(131)) - 65;
      break;
    }
    if (e < 0) e = 0;
    if (e > 0x7fff) e = 0x7fff;
    if (e != 0 && e != 0x7fff) m |= std::uint64_t{1} << 63;
    const std::uint16_t s = Below(2) ? 0x8000 : 0;
    return TSoftExtended::FromBits(static_cast<std::uint16_t>(s | e), m);
  }

private:
  std::mt19937_64 FRng;
};

} // namespace polonaise::test
