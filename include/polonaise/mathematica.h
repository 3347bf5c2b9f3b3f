/// \file
/// Shared numeric types.
#pragma once

#include <limits>
#include <vector>

#include <polonaise/SoftExtended.h>

namespace polonaise {

// The extended real, in which every value, constant, intermediate and result
// of the calculator is computed: the 80-bit format with a 64-bit significand
// and a 15-bit exponent. Where the processor has the x87 unit (x86-64) it is
// the processor's long double; elsewhere, and on x86-64 too when the library
// is built with POLONAISE_SOFT_EXTENDED, it is TSoftExtended, the same format
// computed with integers, bit for bit and fault for fault the x87 unit's. The
// engine's operators compute with it through its arithmetic (+ - * /,
// comparisons) and the operations of numeric/Real.h, and the library's own
// functions read and write its bits, so either type gives the same results.
#if !defined(POLONAISE_SOFT_EXTENDED) && !defined(__x86_64__)
/// Set where the extended real is TSoftExtended (no x87 unit, or asked for).
#define POLONAISE_SOFT_EXTENDED 1
#endif
#if defined(POLONAISE_SOFT_EXTENDED) && POLONAISE_SOFT_EXTENDED
/// The extended real: the 80-bit format in software (TSoftExtended), bit for
/// bit the x87 unit's.
using TExtended = TSoftExtended;
#else
/// The extended real, in which every value of the calculator is computed: the
/// processor's 80-bit long double (64-bit significand, 15-bit exponent).
using TExtended = long double;
#endif

static_assert(std::numeric_limits<TExtended>::digits == 64,
              "the calculator needs the 80-bit extended real (64-bit significand)");

/// Zero-based dynamic array of extended reals; resize keeps the remaining
/// elements and zero-fills new ones.
using T_Vecteur1_extended = std::vector<TExtended>;

} // namespace polonaise
