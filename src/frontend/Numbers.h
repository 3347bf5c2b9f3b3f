// Numbers as the front ends write and read them: the engine's texts, with a
// comma for the decimal point when asked ("1,5" written and read).
#pragma once

#include <string>
#include <string_view>

#include <polonaise/mathematica.h>

namespace frontend {

// The text of Value into Out (its storage reused): with Digits 0 the engine's
// 15-digit text, otherwise Digits significant digits, correctly rounded.
void WriteNumber(polonaise::TExtended value, int digits, bool decimalComma, std::string& out);
std::string NumberText(polonaise::TExtended value, bool decimalComma, int digits = 0);

// Every "." of Text a ",", or every "," a ".".
void PointToComma(std::string& text);
void CommaToPoint(std::string& text);

// Reads Text as the engine reads a number, a "," standing for the point with
// the decimal comma: 0, or the 1-based position of the first character
// rejected. Throws FloatingPointFault beyond the extended range.
int ReadNumber(std::string_view text, bool decimalComma, polonaise::TExtended& value);
// The same with blanks (space, tab, CR, LF) allowed around the number; a
// position counts from the first character that is not one.
int ReadValue(std::string_view text, bool decimalComma, polonaise::TExtended& value);
// ReadValue without the throw: false for no number, a wrong one or one beyond
// the extended range.
bool TryReadValue(std::string_view text, bool decimalComma, polonaise::TExtended& value);

} // namespace frontend
