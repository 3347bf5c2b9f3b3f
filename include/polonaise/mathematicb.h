/// \file
/// The real factorial and the rational approximation of a real.
#pragma once

#include <polonaise/mathematica.h>

#include <cstdint>

namespace polonaise {

/// (X - 1/2) ln X - X + ln sqrt(2 pi), the Stirling sum, for X > 0.
TExtended StirlingLnGamma(TExtended X);

/// sign(N) |N|!, with 0! = 1.
TExtended IntFactorial(int N);

/// The factorial of a real: sign(X) Gamma(|X| + 1); the "!" operator passes
/// |X| <= 1545, where every result is finite.
TExtended RealFactorial(TExtended X);

/// The first fraction Numerator/Denominator (lowest terms, Denominator >= 1,
/// sign on the numerator) within the relative tolerance 2^-p of X, scanning
/// the smaller term upwards; whole numbers give Denominator 1. False, with
/// the out-parameters untouched, when |X| is outside [1e-18, 1e18] or p
/// outside 1..62.
bool RationalApprox(TExtended X, int p, std::int64_t& Numerator, std::int64_t& Denominator);

} // namespace polonaise
