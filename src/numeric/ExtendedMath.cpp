// What the extended functions share: their results outside a domain.
#include "numeric/ExtendedMath_core.h"

namespace polonaise::xmath {

TExtended InvalidResult() {
  volatile TExtended zero = 0.0L;
  return zero / zero;
}

TExtended PoleResult(bool negative) {
  volatile TExtended zero = 0.0L;
  return (negative ? -1.0L : 1.0L) / zero;
}

} // namespace polonaise::xmath
