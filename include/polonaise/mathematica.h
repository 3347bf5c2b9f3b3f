/// \file
/// Shared numeric types.
#pragma once

#include <limits>
#include <vector>

namespace polonaise {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the calculator needs the 80-bit extended real (64-bit significand)");

/// Zero-based dynamic array of extended reals; resize keeps the remaining
/// elements and zero-fills new ones.
using T_Vecteur1_extended = std::vector<long double>;

} // namespace polonaise
