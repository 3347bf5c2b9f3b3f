// The branches of the gamma function in wide numbers, shared by Gamma and
// the real factorial (mathematicb.cpp), which round their results once.
#pragma once

#include "numeric/ExtendedMath_core.h"
#include "numeric/ExtendedMath_gamma_tables.h"

namespace polonaise::gamma {

using xmath::Signed;
using xmath::Wide;

// Gamma(X) for 0 < |X| <= 13, X not a pole: the recurrence to (2, 3) or to
// [-1/32, 1/32], then the rational function or 1/Gamma(1 + y) of the
// coefficient tables, every step within 2^-124 (the tables' own fit is the
// error that remains).
Signed Small(TExtended X);

// z Gamma(y) for 0 < |y| <= 1/32, by 1/Gamma(1 + y) of the tables.
Signed NearZero(const Signed& y, const Signed& z);

// ln Gamma(x) by Stirling's formula for an exact x >= 13, within 2^-73
// relatively (the series' truncation; every step within 2^-95).
Signed LnStirling(Wide x);

// e^l for |l| < 2^20, within 2^-99 relatively; overflow says whether the
// result is beyond the format's range (the wide result is still right).
Signed Exp(const Signed& l, bool& overflow);

// sin(pi d) for |d| <= 1/2.
Signed SinPi(TExtended d);

inline Wide LnSqrt2Pi() { return {xmath::tables::kLnSqrt2Pi, -1}; }
inline Wide Pi() { return {xmath::tables::kPi, 1}; }

} // namespace polonaise::gamma
