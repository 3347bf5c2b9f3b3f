/// \file
/// Conversions between text and extended reals, always with "." as the decimal
/// separator, whatever the process locale.
#pragma once

#include <polonaise/mathematica.h>

#include <string>
#include <string_view>

namespace polonaise {

/// Reads Text into Value: leading blanks, an optional sign, digits with an
/// optional "." (either side may be empty), an optional exponent ("E" or "e",
/// optional sign, digits), nothing after. Returns 0 on success, otherwise the 1-based position of the
/// first rejected character (Value is then 0). Throws
/// FloatingPointFault(Overflow) for a number beyond the extended range.
int TextToExtended(std::string_view Text, TExtended& Value);

/// The result text of a value: 15 significant digits (after rounding to 18),
/// fixed notation for exponents -3..15, otherwise "E" notation; "0" for zeros
/// and subnormals, "INF", "-INF" and "NAN" for the non-finite.
std::string ExtendedToText(TExtended Value);
/// The same, written into Out (reusing its storage).
void ExtendedToText(TExtended Value, std::string& Out);

/// Value with Digits significant digits (1 to 21, others clamped), correctly
/// rounded, trailing zeros dropped, in the layout of ExtendedToText: fixed
/// notation for decimal exponents -3 to max(Digits, 15), otherwise "E"
/// notation. Subnormals are written too; zeros give "0", the non-finite as
/// ExtendedToText. With 21 digits TextToExtended reads back the same value.
std::string ExtendedToDigitsText(TExtended Value, int Digits);
/// The same, written into Out (reusing its storage).
void ExtendedToDigitsText(TExtended Value, int Digits, std::string& Out);

} // namespace polonaise
