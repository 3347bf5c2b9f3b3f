#include <polonaise/NumberText.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include <polonaise/FloatingPointFault.h>

namespace polonaise {
namespace {

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The C locale, created once: strtold_l reads "." whatever the process locale.
locale_t CLocale() noexcept {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

long double ReadValidated(std::string_view number) {
  // strtold_l wants a NUL-terminated text; short numbers stay on the stack.
  char small[128];
  std::string large;
  const char* text;
  if (number.size() < sizeof small) {
    std::memcpy(small, number.data(), number.size());
    small[number.size()] = '\0';
    text = small;
  } else {
    large.assign(number);
    text = large.c_str();
  }
  const long double value = strtold_l(text, nullptr, CLocale());
  if (std::isinf(value)) throw FloatingPointFault(FloatingPointFault::Kind::Overflow);
  return value;
}

} // namespace

// Accepted form, which must cover the whole text: blanks (code 32 only), an
// optional sign, a mantissa of digits with an optional "." and more digits
// (either side, or the whole mantissa, may be absent, but the text must not
// end right after the sign), and an optional exponent: "E" or "e", an
// optional sign, at least one digit. A mantissa without digits reads as zero
// (negative zero after "-"); any other number is rounded correctly.
int TextToExtended(std::string_view Text, long double& Value) {
  Value = 0.0L;
  const std::size_t n = Text.size();
  std::size_t i = 0;
  while (i < n && Text[i] == ' ') ++i;
  if (i == n) return static_cast<int>(n) + 1;
  const std::size_t numberStart = i;
  const bool negative = Text[i] == '-';
  if (Text[i] == '+' || Text[i] == '-') {
    if (++i == n) return static_cast<int>(n) + 1;
  }
  std::size_t digits = 0;
  while (i < n && IsDigit(Text[i])) ++i, ++digits;
  if (i < n && Text[i] == '.') {
    ++i;
    while (i < n && IsDigit(Text[i])) ++i, ++digits;
  }
  if (i < n && (Text[i] == 'E' || Text[i] == 'e')) {
    ++i;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) ++i;
    if (i == n || !IsDigit(Text[i])) return static_cast<int>(i) + 1;
    while (i < n && IsDigit(Text[i])) ++i;
  }
  if (i != n) return static_cast<int>(i) + 1;
  Value = digits == 0 ? (negative ? -0.0L : 0.0L) : ReadValidated(Text.substr(numberStart));
  return 0;
}

void ExtendedToText(long double Value, std::string& Out) {
  if (Value == 0.0L || std::fpclassify(Value) == FP_SUBNORMAL) return Out.assign(1, '0'), void();
  if (std::isnan(Value)) return Out.assign("NAN"), void();
  if (std::isinf(Value)) return Out.assign(Value < 0 ? "-INF" : "INF"), void();

  // The 18 leading digits, correctly rounded (ties to even) from the exact
  // binary value: d.ddddddddddddddddde+X, so 10^X <= |v| < 10^(X+1).
  char buf[48];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, 17);
  char digits[18];
  digits[0] = buf[0];
  std::memcpy(digits + 1, buf + 2, 17);
  const char* expText = buf + 20; // after "d.", 17 digits and 'e'
  int exp10 = 0;
  std::from_chars(expText + (*expText == '+' ? 1 : 0), res.ptr, exp10);
  int E = exp10 + 1;

  // Reduce to 15 digits, rounding half up on the 16th, then drop trailing zeros.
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

  // At most: sign, "0.", three zeros and 15 digits; or 15 digits, "E-" and 4.
  char text[32];
  char* p = text;
  if (std::signbit(Value)) *p++ = '-';
  if (E >= -3 && E <= 15) {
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

std::string ExtendedToText(long double Value) {
  std::string out;
  ExtendedToText(Value, out);
  return out;
}

} // namespace polonaise
