// The two ways of finding the 18 leading decimal digits of a positive finite
// normal extended real, and its decimal exponent E (10^(E-1) <= v < 10^E).
#pragma once

namespace polonaise::detail {

// Exact, from the full expansion of the binary value (slow).
void LeadingDigitsExact(TExtended v, char (&digits)[18], int& E);

// Fast, for most values; false where it cannot be sure of the rounding.
bool LeadingDigitsFast(TExtended v, char (&digits)[18], int& E);

} // namespace polonaise::detail
