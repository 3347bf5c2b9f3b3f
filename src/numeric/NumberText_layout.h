// The layout of a number's result text, shared by the readers and writers of
// the hardware and the software extended real.
#pragma once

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

} // namespace polonaise::detail
