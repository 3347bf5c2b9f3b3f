// The operations of the extended real beyond + - * / and the comparisons that
// the engine and the numeric library use. Each is exact: IEEE 754 fixes its
// result to the bit (rounding to a whole number, the remainder, the square
// root, scaling by a power of two, the sign and class of a value), so that a
// software type of the same format gives the same results where it stands in
// for TExtended. For long double they are the compiler's own.
#pragma once

#include <polonaise/mathematica.h>

#include <cmath>

namespace polonaise::real {

inline TExtended Abs(TExtended x) noexcept { return std::fabs(x); }
inline TExtended CopySign(TExtended magnitude, TExtended sign) noexcept { return std::copysign(magnitude, sign); }
inline bool SignBit(TExtended x) noexcept { return std::signbit(x); }
inline bool IsNaN(TExtended x) noexcept { return std::isnan(x); }
inline bool IsInf(TExtended x) noexcept { return std::isinf(x); }
inline bool IsFinite(TExtended x) noexcept { return std::isfinite(x); }
inline bool IsSubnormal(TExtended x) noexcept { return std::fpclassify(x) == FP_SUBNORMAL; }

inline TExtended Floor(TExtended x) noexcept { return std::floor(x); }
inline TExtended Ceil(TExtended x) noexcept { return std::ceil(x); }
inline TExtended Trunc(TExtended x) noexcept { return std::trunc(x); }
inline TExtended RoundHalfAway(TExtended x) noexcept { return std::round(x); } ///< a half away from zero
/// a - n x for the whole n nearest a / x towards zero, exact, with the sign of a.
inline TExtended Fmod(TExtended a, TExtended x) noexcept { return std::fmod(a, x); }
inline TExtended Sqrt(TExtended x) noexcept { return std::sqrt(x); }
inline TExtended Ldexp(TExtended x, int e) noexcept { return std::ldexp(x, e); }
/// x = m 2^e with 1/2 <= |m| < 1 (m = x for zero, infinities and NaNs).
inline TExtended Frexp(TExtended x, int* e) noexcept { return std::frexp(x, e); }

} // namespace polonaise::real
