// What every family of the extended functions shares: signed wide numbers
// and the results outside a domain.
#pragma once

#include "numeric/Wide.h"

namespace polonaise::xmath {

// A wide number with a sign; zero has m = 0.
struct Signed {
  Wide w;
  bool negative = false;
};

// The special values that IEEE 754 gives outside a domain: a NaN with the
// invalid-operation flag, an infinity with the division-by-zero flag.
long double InvalidResult();
long double PoleResult(bool negative);

} // namespace polonaise::xmath
