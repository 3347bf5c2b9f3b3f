/// \file
/// Shared numeric types.
#pragma once

#include <limits>
#include <vector>

namespace polonaise {

/// The extended real, in which every value, constant, intermediate and result
/// of the calculator is computed: the 80-bit format with a 64-bit significand
/// and a 15-bit exponent. On x86-64 it is the processor's `long double`; the
/// engine's operators compute with it through its arithmetic (+ - * /,
/// comparisons) and the operations of numeric/Real.h, and the
/// library's own functions read and write its bits, so that a software type
/// of the same format can stand in where the processor has none.
using TExtended = long double;

static_assert(std::numeric_limits<TExtended>::digits == 64,
              "the calculator needs the 80-bit extended real (64-bit significand)");

/// Zero-based dynamic array of extended reals; resize keeps the remaining
/// elements and zero-fills new ones.
using T_Vecteur1_extended = std::vector<TExtended>;

} // namespace polonaise
