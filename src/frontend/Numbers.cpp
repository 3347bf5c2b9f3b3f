/*
 * Turns numbers into text and back through the engine's routines, exchanging comma and point
 * around them. Writing formats first, then swaps in place; reading swaps in a copy, as the
 * caller's view is read-only. The trimming readers both end in ReadNumber.
 */
#include "frontend/Numbers.h"

#include <algorithm>

#include <polonaise/FloatingPointFault.h>
#include <polonaise/NumberText.h>

namespace frontend {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  // For blanks alone, first is npos and substr would throw.
  if (first == std::string_view::npos) return {};
  // For " 1,5 " first is 1 and the last non-blank 3, so the length is 3.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

} // namespace

void WriteNumber(polonaise::TExtended value, int digits, bool decimalComma, std::string& out) {
  if (digits == 0)
    polonaise::ExtendedToText(value, out);
  else
    polonaise::ExtendedToDigitsText(value, digits, out);
  if (decimalComma) PointToComma(out);
}

std::string NumberText(polonaise::TExtended value, bool decimalComma, int digits) {
  std::string text;
  WriteNumber(value, digits, decimalComma, text);
  return text;
}

void PointToComma(std::string& text) { std::replace(text.begin(), text.end(), '.', ','); }

void CommaToPoint(std::string& text) { std::replace(text.begin(), text.end(), ',', '.'); }

int ReadNumber(std::string_view text, bool decimalComma, polonaise::TExtended& value) {
  // "1.5" goes through uncopied even with decimalComma. The swap is one for one, so a rejected
  // position also holds in the caller's text.
  if (decimalComma && text.find(',') != std::string_view::npos) {
    std::string copy(text);
    CommaToPoint(copy);
    return polonaise::TextToExtended(copy, value);
  }
  return polonaise::TextToExtended(text, value);
}

int ReadValue(std::string_view text, bool decimalComma, polonaise::TExtended& value) {
  return ReadNumber(Trimmed(text), decimalComma, value);
}

bool TryReadValue(std::string_view text, bool decimalComma, polonaise::TExtended& value) {
  const std::string_view number = Trimmed(text);
  // Blank text leaves value untouched.
  if (number.empty()) return false;
  try {
    return ReadNumber(number, decimalComma, value) == 0;
  } catch (const polonaise::FloatingPointFault&) {
    return false;
  }
}

} // namespace frontend
