// The layout of a number's result text, shared by the readers and writers of
// the hardware and the software extended real.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <algorithm>
#include <charconv>
#include <string>

namespace polonaise::detail {

// Writes the significant digits Digits[0, M) (no trailing zero) of a value of
// decimal exponent E (10^(E-1) <= |v| < 10^E): fixed notation for E from -3
// to Fixed, otherwise "E" notation with the exponent E - 1.
inline void WriteDigits(const char* digits, int m, int E, bool negative, int fixed, std::string& Out) {
  // At most: sign, "0.", three zeros and 21 digits; or 21 digits, "E-" and 4.
  char text[40];
  char* p = text;
  if (negative) *p++ = '-';
  if (E >= -3 && E <= fixed) {
    if (E <= 0) {
      *p++ = '0';
      *p++ = '.';
      for (int z = 0; z < -E; ++z) *p++ = '0';
      p = std::copy(digits, digits + m, p);
    } else if (m <= E) {
      p = std::copy(digits, digits + m, p);
      for (int z = m; z < E; ++z) *p++ = '0';
    } else {
      p = std::copy(digits, digits + E, p);
      *p++ = '.';
      p = std::copy(digits + E, digits + m, p);
    }
  } else {
    *p++ = digits[0];
    if (m > 1) {
      *p++ = '.';
      p = std::copy(digits + 1, digits + m, p);
    }
    *p++ = 'E';
    p = std::to_chars(p, text + sizeof text, E - 1).ptr;
  }
  Out.assign(text, static_cast<std::size_t>(p - text));
}

// The window's rule on 16 or more leading digits: 15 of them, the 16th
// rounding half up (a carry past the first digit makes "1" and raises E),
// then trailing zeros dropped. Returns the digits kept.
inline int RoundToFifteen(char* digits, int& E) {
  int m = 15;
  if (digits[15] >= '5') {
    int k = 14;
    while (k >= 0 && digits[k] == '9') digits[k--] = '0';
    if (k < 0) {
      digits[0] = '1';
      m = 1;
      ++E;
    } else {
      ++digits[k];
    }
  }
  while (m > 1 && digits[m - 1] == '0') --m;
  return m;
}

// What ScanNumber found in a text of the engine's number grammar.
struct ScannedNumber {
  std::size_t start = 0;     // where the number begins, after the leading blanks
  bool negative = false;     // a "-" sign
  std::size_t digits = 0;    // the mantissa's digits, on both sides of the point
  std::int64_t exponent = 0; // the exponent's value, saturated at 10^17
};

// The engine's number grammar, read once for both readers: blanks, an
// optional sign, a mantissa of digits with an optional "." (the text must not
// end right after the sign) and an optional exponent, "E" or "e", an optional
// sign and at least one digit. Digit(c, afterPoint) receives each digit of
// the mantissa. Returns 0 when the whole text reads so, else the position
// (from 1) of the first byte that does not.
template <class DigitSink>
int ScanNumber(std::string_view Text, DigitSink&& Digit, ScannedNumber& Out) {
  constexpr std::int64_t kExponentCap = 100'000'000'000'000'000; // 10^17
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const std::size_t n = Text.size();
  std::size_t i = 0;
  while (i < n && Text[i] == ' ') ++i;
  if (i == n) return static_cast<int>(n) + 1;
  Out.start = i;
  Out.negative = Text[i] == '-';
  if (Text[i] == '+' || Text[i] == '-') {
    if (++i == n) return static_cast<int>(n) + 1;
  }
  for (; i < n && isDigit(Text[i]); ++i, ++Out.digits) Digit(Text[i], false);
  if (i < n && Text[i] == '.') {
    for (++i; i < n && isDigit(Text[i]); ++i, ++Out.digits) Digit(Text[i], true);
  }
  if (i < n && (Text[i] == 'E' || Text[i] == 'e')) {
    ++i;
    const bool negativeExponent = i < n && Text[i] == '-';
    if (i < n && (Text[i] == '+' || Text[i] == '-')) ++i;
    if (i == n || !isDigit(Text[i])) return static_cast<int>(i) + 1;
    // Saturates far beyond any range, yet far above the number of digits a
    // text can hold, which may scale the exponent back (0.000...1e100009).
    for (; i < n && isDigit(Text[i]); ++i)
      if (Out.exponent < kExponentCap) Out.exponent = Out.exponent * 10 + (Text[i] - '0');
    if (negativeExponent) Out.exponent = -Out.exponent;
  }
  return i == n ? 0 : static_cast<int>(i) + 1;
}

} // namespace polonaise::detail
