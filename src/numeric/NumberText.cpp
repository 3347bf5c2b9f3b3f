#include <polonaise/NumberText.h>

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

std::string ExtendedToText(long double Value) {
  if (Value == 0.0L || std::fpclassify(Value) == FP_SUBNORMAL) return "0";
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";

  // The 18 leading digits, correctly rounded (ties to even) from the exact
  // binary value: d.ddddddddddddddddde+X, so 10^X <= |v| < 10^(X+1).
  char buf[48];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, 17);
  char digits[18];
  digits[0] = buf[0];
  std::memcpy(digits + 1, buf + 2, 17);
  const char* expText = buf + 20; // after "d." and 17 digits and 'e'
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

  std::string out;
  out.reserve(24);
  if (std::signbit(Value)) out += '-';
  if (E >= -3 && E <= 15) {
    if (E <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-E), '0');
      out.append(digits, static_cast<std::size_t>(m));
    } else if (m <= E) {
      out.append(digits, static_cast<std::size_t>(m));
      out.append(static_cast<std::size_t>(E - m), '0');
    } else {
      out.append(digits, static_cast<std::size_t>(E));
      out += '.';
      out.append(digits + E, static_cast<std::size_t>(m - E));
    }
  } else {
    out += digits[0];
    if (m > 1) {
      out += '.';
      out.append(digits + 1, static_cast<std::size_t>(m - 1));
    }
    out += 'E';
    char e[8];
    const auto er = std::to_chars(e, e + sizeof e, E - 1);
    out.append(e, er.ptr);
  }
  return out;
}

} // namespace polonaise
