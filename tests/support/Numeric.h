// Helpers for tests of numeric routines: bitwise identity, comparison within
// a relative tolerance, and the fault flags that a computation raises.
#pragma once

#include <cfenv>
#include <cmath>

#include <gtest/gtest.h>

namespace polonaise::test {

inline constexpr int kFaultFlags = FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO;

// Bitwise identity of two extended reals (tells a negative zero apart).
inline bool SameBits(long double a, long double b) {
  return std::signbit(a) == std::signbit(b) && (a == b || (std::isnan(a) && std::isnan(b)));
}

// All 80 bits of expected when relTolerance is 0, otherwise within that
// relative tolerance (the ratio compared with 1 in double).
inline testing::AssertionResult Matches(long double got, long double expected, long double relTolerance) {
  if (relTolerance == 0) {
    if (SameBits(got, expected)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << static_cast<double>(got) << " is not all the bits of "
                                       << static_cast<double>(expected);
  }
  const double ratio = static_cast<double>(got / expected);
  if (std::fabs(ratio - 1.0) <= static_cast<double>(relTolerance)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << static_cast<double>(got) << " / " << static_cast<double>(expected) << " = "
                                     << ratio << ", further from 1 than " << static_cast<double>(relTolerance);
}

// The value of f(), computed with the flags cleared first; a fault flag that
// it raises fails the test.
template <class F>
long double WithoutFault(F f) {
  std::feclearexcept(FE_ALL_EXCEPT);
  const long double value = f();
  EXPECT_EQ(std::fetestexcept(kFaultFlags), 0) << "a fault flag raised";
  return value;
}

} // namespace polonaise::test
