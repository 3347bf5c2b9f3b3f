/// \file
/// The gamma function of an extended real, with its coefficient tables.
///
///     TExtended g = polonaise::Gamma(0.5L); // sqrt(pi)
///
/// Gamma reports its faults by fixed default results (MathFaultValue), never by
/// an exception: a pole yields +-1.797693134862315e308 with the sign of the
/// function next to it, an argument beyond the double-precision overflow point
/// yields +1.797693134862315e308.
#pragma once

#include <polonaise/mathematica.h>

#include <array>
#include <span>

namespace polonaise {

// Fault codes of the gamma function.
inline constexpr int FaultSingularity = -2; ///< Fault code of a pole: 0 or a negative whole number.
inline constexpr int FaultOverflow = -3;    ///< Fault code of a value beyond the double-precision range.

// Coefficient tables, highest power first (entry 0), as PolyEval takes them.

/// 1/Gamma(1 + x) for 0 < x <= 1/32.
inline constexpr std::array<TExtended, 9> RecipGammaPosTable = {
    -0.00119394505138151009563L, 0.00722059947803690967242L, -0.00962202336040627164577L,
    -0.0421977336070591547003L,  0.166538611372080520674L,   -0.0420026350340334405431L,
    -0.655878071520254068494L,   0.577215664901532860833L,   1.0L};

/// -1/Gamma(1 - t) for 0 < t <= 1/32.
inline constexpr std::array<TExtended, 9> RecipGammaNegTable = {
    0.00113337416724389438198L, 0.00722083726189317032560L, 0.00962191115503597673329L,
    -0.0421977334373119172142L, -0.166538611394441351933L,  -0.0420026350340211291022L,
    0.655878071520253654709L,   0.577215664901532860887L,   -1.0L};

/// Gamma(2 + t) = N(t) / D(t) for 0 < t < 1: the numerator N.
inline constexpr std::array<TExtended, 8> GammaNumTable = {
    4.21276048747162201286E-5L, 4.54293196060800915579E-4L, 0.00409266682839403550074L, 0.0238536324346110825246L,
    0.111306281601936155905L,   0.362951543664023916860L,   0.837800430157312672871L,   1.0L};
/// Gamma(2 + t) = N(t) / D(t) for 0 < t < 1: the denominator D.
inline constexpr std::array<TExtended, 9> GammaDenTable = {
    -1.39714851747617044083E-5L, 2.34658405916063524412E-4L, -0.00123779924665315223117L,
    -7.95593368249473832028E-4L, 0.0277370656584007297924L,  -0.0463388767124453421366L,
    -0.224351090567032916459L,   0.415016095058845543435L,   1.0L};

/// Beyond this Gamma yields MathFaultValue(FaultOverflow); the bound itself is
/// computed (Gamma there is about the largest double).
inline constexpr TExtended GammaOverflowBound = 171.624376956302L;

/// The default result of a fault: 1.797693134862315e308 (just below the largest
/// double) for FaultSingularity and FaultOverflow, 0 for any other code.
TExtended MathFaultValue(int Code);

/// The polynomial with the given coefficients (highest power first) at X, by
/// Horner's scheme; Degree + 1 entries are read (a Degree of 0 or less gives
/// Coefficients[0], a Degree past the table is cut to it).
TExtended PolyEval(TExtended X, std::span<const TExtended> Coefficients, int Degree);

/// +1 or -1, the sign of Gamma(X); at a pole (0 or a negative whole number),
/// the sign of Gamma just below it: -1 at 0, +1 at -1, -1 at -2.
int GammaSign(TExtended X);

/// Gamma(X) by Stirling's formula, for X > 13.
TExtended GammaStirling(TExtended X);

/// Z * Gamma(X) for |X| <= 1/32; MathFaultValue(FaultSingularity) at X = 0.
TExtended GammaNearZero(TExtended X, TExtended Z);

/// Gamma(X) for any X, with the fault defaults above.
TExtended Gamma(TExtended X);

} // namespace polonaise
