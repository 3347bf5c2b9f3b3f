// What the extended functions share: their results outside a domain.
#include "numeric/ExtendedMath_core.h"

namespace polonaise::xmath {

long double InvalidResult() {
  volatile long double zero = 0.0L;
  return zero / zero;
}

long double PoleResult(bool negative) {
  volatile long double zero = 0.0L;
  return (negative ? -1.0L : 1.0L) / zero;
}

} // namespace polonaise::xmath
