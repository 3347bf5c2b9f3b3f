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

#if POLONAISE_SOFT_EXTENDED

inline TExtended Abs(TExtended x) noexcept { return soft::Abs(x); }
inline TExtended CopySign(TExtended magnitude, TExtended sign) noexcept { return soft::CopySign(magnitude, sign); }
inline bool SignBit(TExtended x) noexcept { return soft::SignBit(x); }
inline bool IsNaN(TExtended x) noexcept { return soft::IsNaN(x); }
inline bool IsInf(TExtended x) noexcept { return soft::IsInf(x); }
inline bool IsFinite(TExtended x) noexcept { return soft::IsFinite(x); }
inline bool IsSubnormal(TExtended x) noexcept { return soft::IsSubnormal(x); }

inline TExtended Floor(TExtended x) noexcept { return soft::Floor(x); }
inline TExtended Ceil(TExtended x) noexcept { return soft::Ceil(x); }
inline TExtended Trunc(TExtended x) noexcept { return soft::Trunc(x); }
inline TExtended RoundHalfAway(TExtended x) noexcept { return soft::RoundHalfAway(x); }
inline TExtended Fmod(TExtended a, TExtended x) noexcept { return soft::Fmod(a, x); }
inline TExtended Sqrt(TExtended x) noexcept { return soft::Sqrt(x); }
inline TExtended Ldexp(TExtended x, int e) noexcept { return soft::Ldexp(x, e); }
inline TExtended Frexp(TExtended x, int* e) noexcept { return soft::Frexp(x, e); }

// The quiet comparisons (fucomi: false when unordered, the invalid operation
// for a signalling NaN only).
inline bool IsUnordered(TExtended a, TExtended b) noexcept {
  const bool nanA = soft::IsNaN(a), nanB = soft::IsNaN(b); // both read, as fucomi reads them
  return nanA || nanB;
}
inline bool IsLess(TExtended a, TExtended b) noexcept { return !IsUnordered(a, b) && a < b; }
inline bool IsGreater(TExtended a, TExtended b) noexcept { return !IsUnordered(a, b) && b < a; }
inline bool IsGreaterEqual(TExtended a, TExtended b) noexcept { return !IsUnordered(a, b) && b <= a; }
inline bool IsLessGreater(TExtended a, TExtended b) noexcept { return !IsUnordered(a, b) && !(a == b); }

#else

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

// The quiet comparisons: false when unordered, the invalid operation for a
// signalling NaN only.
inline bool IsUnordered(TExtended a, TExtended b) noexcept { return __builtin_isunordered(a, b); }
inline bool IsLess(TExtended a, TExtended b) noexcept { return __builtin_isless(a, b); }
inline bool IsGreater(TExtended a, TExtended b) noexcept { return __builtin_isgreater(a, b); }
inline bool IsGreaterEqual(TExtended a, TExtended b) noexcept { return __builtin_isgreaterequal(a, b); }
inline bool IsLessGreater(TExtended a, TExtended b) noexcept { return __builtin_islessgreater(a, b); }

#endif

} // namespace polonaise::real
