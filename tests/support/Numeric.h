// Helpers for tests of numeric routines: bitwise identity, comparison within
// a relative tolerance, and the fault flags that a computation raises.
#pragma once

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include <polonaise/NumberText.h>
#include <polonaise/mathematica.h>

#include "numeric/FpuFlags.h"
#include "numeric/Real.h"

namespace polonaise::test {

inline constexpr int kFaultFlags = fpu::FaultFlags;

// The fault flags of the caller's own arithmetic on TExtended: the
// processor's (<cfenv>) for long double, the software type's word for
// TSoftExtended.
inline void RaiseFaults(int flags) {
#if POLONAISE_SOFT_EXTENDED
  fpu::Raise(flags);
#else
  std::feraiseexcept(flags);
#endif
}
inline int RaisedFaults() {
#if POLONAISE_SOFT_EXTENDED
  return fpu::Pending();
#else
  return std::fetestexcept(kFaultFlags);
#endif
}
inline void ClearFaults() {
#if POLONAISE_SOFT_EXTENDED
  fpu::Clear();
#else
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

// An extended real as a failure message shows it: 21 significant digits,
// enough to tell any two apart, and its exact hexadecimal form, whatever the
// locale ("3.00000000000000000022 (0xc.000000000000001p-2)").
inline std::string Describe(polonaise::TExtended v) {
#if POLONAISE_SOFT_EXTENDED
  // (the library's own digits; the fields as stored: sign and exponent, significand)
  char fields[40];
  std::snprintf(fields, sizeof fields, "%04x:%016llx", static_cast<unsigned>(v.SignExponent()),
                static_cast<unsigned long long>(v.Significand()));
  return ExtendedToDigitsText(v, 21) + " (" + fields + ")";
#else
  char digits[64], hex[64];
  const auto d =
      std::to_chars(digits, digits + sizeof digits, static_cast<long double>(v), std::chars_format::general, 21);
  const auto h =
      std::to_chars(hex, hex + sizeof hex, static_cast<long double>(polonaise::real::Abs(v)), std::chars_format::hex);
  return std::string(digits, d.ptr) + " (" + (polonaise::real::SignBit(v) ? "-" : "") + "0x" + std::string(hex, h.ptr) +
         ")";
#endif
}

// Bitwise identity of two extended reals (tells a negative zero apart).
inline bool SameBits(polonaise::TExtended a, polonaise::TExtended b) {
  return polonaise::real::SignBit(a) == polonaise::real::SignBit(b) &&
         (a == b || (polonaise::real::IsNaN(a) && polonaise::real::IsNaN(b)));
}

// All 80 bits of expected when relTolerance is 0, otherwise within that
// relative tolerance (the ratio compared with 1 in double).
inline testing::AssertionResult Matches(polonaise::TExtended got, polonaise::TExtended expected,
                                        polonaise::TExtended relTolerance) {
  if (relTolerance == 0) {
    if (SameBits(got, expected)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << Describe(got) << " is not all the bits of " << Describe(expected);
  }
  const double ratio = static_cast<double>(got / expected);
  if (std::fabs(ratio - 1.0) <= static_cast<double>(relTolerance)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << Describe(got) << " / " << Describe(expected) << " = " << ratio
                                     << ", further from 1 than " << static_cast<double>(relTolerance);
}

// The value of f(), computed with the flags cleared first; a fault flag that
// it raises fails the test.
template <class F>
polonaise::TExtended WithoutFault(F f) {
  fpu::Clear();
  const polonaise::TExtended value = f();
  EXPECT_EQ(fpu::Pending(), 0) << "a fault flag raised";
  return value;
}

} // namespace polonaise::test
