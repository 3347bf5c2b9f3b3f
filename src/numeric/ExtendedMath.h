// The extended functions of the engine, computed by the library itself.
//
// Each function is a function of its argument's 80 bits alone: the same
// result on every processor and in every floating-point mode (see Wide.h).
// Within its domain each is within 1 ulp of the exact value and correctly
// rounded (to nearest, ties to even) but for rare arguments; where the exact
// value is representable it is returned exactly (exp 0, ln 1, log 1000,
// log2 of a power of two, hypot 3 4, 4^0.5). A result beyond the range is
// an infinity with the overflow flag raised, one below it a subnormal or a
// zero. Outside the domain the result is a NaN with the invalid-operation
// flag raised (ln -1, asin 2, sin of an infinity), or an infinity with the
// division-by-zero flag (ln 0, atanh 1), as IEEE 754 gives them; a NaN
// argument passes through.
//
// The accuracy of each function on each range of its argument, measured
// against MPFR, is in docs/accuracy.md.
#pragma once

#include <polonaise/mathematica.h>

namespace polonaise::xmath {

TExtended Exp(TExtended x) noexcept;   ///< e^x
TExtended Ln(TExtended x) noexcept;    ///< the natural logarithm
TExtended Log10(TExtended x) noexcept; ///< the decimal logarithm
TExtended Log2(TExtended x) noexcept;  ///< the binary logarithm

TExtended Pow(TExtended x, TExtended y) noexcept;   ///< x to the power y (C99 Annex F at the special values)
TExtended Hypot(TExtended x, TExtended y) noexcept; ///< sqrt(x^2 + y^2), always correctly rounded

TExtended Sin(TExtended x) noexcept; ///< the sine, of x in radians
TExtended Cos(TExtended x) noexcept; ///< the cosine, of x in radians
TExtended Tan(TExtended x) noexcept; ///< the tangent, of x in radians

TExtended Atan(TExtended x) noexcept; ///< the arctangent, in [-pi/2, pi/2]
TExtended Asin(TExtended x) noexcept; ///< the arcsine, in [-pi/2, pi/2]
TExtended Acos(TExtended x) noexcept; ///< the arccosine, in [0, pi]
/// The angle of the point (x, y), in [-pi, pi], as C's atan2 (y first).
TExtended Atan2(TExtended y, TExtended x) noexcept;

TExtended Sinh(TExtended x) noexcept;  ///< the hyperbolic sine, odd
TExtended Cosh(TExtended x) noexcept;  ///< the hyperbolic cosine, even, at least 1
TExtended Tanh(TExtended x) noexcept;  ///< the hyperbolic tangent, odd, in [-1, 1]
TExtended Asinh(TExtended x) noexcept; ///< the inverse hyperbolic sine, odd
TExtended Acosh(TExtended x) noexcept; ///< the inverse hyperbolic cosine, for x >= 1
TExtended Atanh(TExtended x) noexcept; ///< the inverse hyperbolic tangent, odd, for |x| <= 1 (infinite at +-1)

} // namespace polonaise::xmath
