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

namespace polonaise::xmath {

long double Exp(long double x);   ///< e^x
long double Ln(long double x);    ///< the natural logarithm
long double Log10(long double x); ///< the decimal logarithm
long double Log2(long double x);  ///< the binary logarithm

long double Sinh(long double x);  ///< the hyperbolic sine, odd
long double Cosh(long double x);  ///< the hyperbolic cosine, even, at least 1
long double Tanh(long double x);  ///< the hyperbolic tangent, odd, in [-1, 1]
long double Asinh(long double x); ///< the inverse hyperbolic sine, odd
long double Acosh(long double x); ///< the inverse hyperbolic cosine, for x >= 1
long double Atanh(long double x); ///< the inverse hyperbolic tangent, odd, for |x| <= 1 (infinite at +-1)

} // namespace polonaise::xmath
