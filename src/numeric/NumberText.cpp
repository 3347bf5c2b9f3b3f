#include <polonaise/NumberText.h>

#if POLONAISE_SOFT_EXTENDED

// The software extended real has its own conversions, with the same grammar,
// layout and results.
namespace polonaise {

int TextToExtended(std::string_view Text, TExtended& Value) { return TextToSoftExtended(Text, Value); }
void ExtendedToText(TExtended Value, std::string& Out) { SoftExtendedToText(Value, Out); }
std::string ExtendedToText(TExtended Value) { return SoftExtendedToText(Value); }
void ExtendedToDigitsText(TExtended Value, int Digits, std::string& Out) {
  SoftExtendedToDigitsText(Value, Digits, Out);
}
std::string ExtendedToDigitsText(TExtended Value, int Digits) { return SoftExtendedToDigitsText(Value, Digits); }

} // namespace polonaise

#else

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include <polonaise/FloatingPointFault.h>

#include "numeric/NumberText_digits.h"
#include "numeric/NumberText_layout.h"

namespace polonaise {
namespace {

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The C locale, created once: strtold_l reads "." whatever the process locale.
locale_t CLocale() noexcept {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

TExtended ReadValidated(std::string_view number) {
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
  const TExtended value = strtold_l(text, nullptr, CLocale());
  if (std::isinf(value)) throw FloatingPointFault(FloatingPointFault::Kind::Overflow);
  return value;
}

// The decimal significand of a number as it is scanned: its first 19
// significant digits as an integer, whether more followed, and the power of
// ten that scales them.
struct Significand {
  std::uint64_t digits = 0;
  int count = 0;          // significant digits kept (leading zeros skipped)
  bool truncated = false; // more than 19 significant digits
  long scale = 0;         // the value is digits x 10^scale (before the exponent)

  void Add(char c, bool afterPoint) noexcept {
    if (count == 0 && c == '0') {
      if (afterPoint) --scale;
      return;
    }
    if (count < 19) {
      digits = digits * 10 + static_cast<unsigned>(c - '0');
      ++count;
      if (afterPoint) --scale;
    } else {
      truncated = true;
      if (!afterPoint) ++scale;
    }
  }
};

// Exact powers of ten: 10^27 = 2^27 x 5^27 and 5^27 < 2^64.
constexpr int kExactPowers = 27;
constexpr TExtended kPowersOfTen[kExactPowers + 1] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
    1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

} // namespace

namespace detail {
// The 18 leading digits by the C++ library's exact conversion (slow: it
// expands the binary value in full).
void LeadingDigitsExact(TExtended v, char (&digits)[18], int& E) {
  char buf[48]; // d.ddddddddddddddddde+X, so 10^X <= v < 10^(X+1)
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 17);
  digits[0] = buf[0];
  std::memcpy(digits + 1, buf + 2, 17);
  const char* expText = buf + 20; // after "d.", 17 digits and 'e'
  int exp10 = 0;
  std::from_chars(expText + (*expText == '+' ? 1 : 0), res.ptr, exp10);
  E = exp10 + 1;
}

namespace {
// Powers of ten that binary128 holds exactly: 10^48 = 2^48 x 5^48 and
// 5^48 < 2^113.
constexpr int kExactQuadPowers = 48;
struct QuadPowers {
  __float128 p[kExactQuadPowers + 1];
  constexpr QuadPowers() : p() {
    p[0] = 1;
    for (int k = 1; k <= kExactQuadPowers; ++k) p[k] = p[k - 1] * 10;
  }
};
constexpr QuadPowers kQuadPowers;
} // namespace

// The 18 leading digits from |v| scaled by an exact power of ten in
// binary128: the one rounding of the scaling errs by less than 2^-112
// relatively, about 2e-16 on a scaled value below 10^18, so the integer
// nearest to it is the right one unless the fraction is within 2^-40 of a
// half; such near-ties, and exponents beyond the exact powers, are left to
// the exact conversion (false).
bool LeadingDigitsFast(TExtended v, char (&digits)[18], int& E) {
  int binaryExponent;
  std::frexp(v, &binaryExponent);
  E = static_cast<int>(std::floor((binaryExponent - 1) * 0.30102999566398120)) + 1; // within one
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int k = 18 - E;
    if (k > kExactQuadPowers || k < -kExactQuadPowers) return false;
    const __float128 x =
        k >= 0 ? static_cast<__float128>(v) * kQuadPowers.p[k] : static_cast<__float128>(v) / kQuadPowers.p[-k];
    if (x < kQuadPowers.p[17]) {
      --E;
      continue;
    }
    if (x >= kQuadPowers.p[18]) {
      ++E;
      continue;
    }
    std::uint64_t n = static_cast<std::uint64_t>(x);
    const __float128 fraction = x - static_cast<__float128>(n);
    const __float128 half = 0.5;
    const __float128 margin = 0x1p-40;
    if (fraction > half - margin && fraction < half + margin) return false;
    if (fraction > half) ++n;
    if (n == 1000000000000000000ull) { // rounded up to 10^18
      n /= 10;
      ++E;
    }
    for (int d = 17; d >= 0; --d, n /= 10) digits[d] = static_cast<char>('0' + n % 10);
    return true;
  }
  return false;
}

} // namespace detail

// Accepted form, which must cover the whole text: blanks (code 32 only), an
// optional sign, a mantissa of digits with an optional "." and more digits
// (either side, or the whole mantissa, may be absent, but the text must not
// end right after the sign), and an optional exponent: "E" or "e", an
// optional sign, at least one digit. A mantissa without digits reads as zero
// (negative zero after "-"); any other number is rounded correctly.
namespace {
// TextToExtended past its first case.
[[gnu::noinline]] int ReadNumberText(std::string_view Text, TExtended& Value) {
  Significand sig;
  detail::ScannedNumber scanned;
  if (const int bad = detail::ScanNumber(
          Text, [&](char c, bool afterPoint) { sig.Add(c, afterPoint); }, scanned))
    return bad;
  const bool negative = scanned.negative;
  const std::int64_t exponent = scanned.exponent;
  if (scanned.digits == 0 || sig.count == 0) {
    Value = negative ? -0.0L : 0.0L;
    return 0;
  }
  // Clinger's fast path: an integer below 2^64 and a power of ten up to 10^27
  // are both exact, so one multiplication or division rounds the exact value
  // once, correctly. Everything else goes to the C library's reader.
  const long scale = static_cast<long>(sig.scale + exponent);
  if (!sig.truncated && scale >= -kExactPowers && scale <= kExactPowers) {
    const TExtended m = static_cast<TExtended>(sig.digits);
    const TExtended v = scale >= 0 ? m * kPowersOfTen[scale] : m / kPowersOfTen[-scale];
    Value = negative ? -v : v;
    return 0;
  }
  Value = ReadValidated(Text.substr(scanned.start));
  return 0;
}
} // namespace

int TextToExtended(std::string_view Text, TExtended& Value) {
  // Up to 19 digits alone, the constants of most expressions: an integer
  // below 2^64, which the extended format holds exactly, its bits written
  // without the floating-point unit (which Compile relies on).
  if (const std::size_t n = Text.size(); n > 0 && n <= 19) {
    std::uint64_t integer = 0;
    std::size_t i = 0;
    for (; i < n && IsDigit(Text[i]); ++i) integer = integer * 10 + static_cast<unsigned>(Text[i] - '0');
    if (i == n) {
      const int shift = integer == 0 ? 64 : std::countl_zero(integer);
      const std::uint64_t significand = shift == 64 ? 0 : integer << shift;
      const std::uint16_t exponent = shift == 64 ? 0 : static_cast<std::uint16_t>(16383 + 63 - shift);
      unsigned char bytes[sizeof(TExtended)] = {};
      std::memcpy(bytes, &significand, 8);
      std::memcpy(bytes + 8, &exponent, 2);
      std::memcpy(&Value, bytes, sizeof(TExtended));
      return 0;
    }
  }
  Value = 0.0L;
  return ReadNumberText(Text, Value);
}

void ExtendedToText(TExtended Value, std::string& Out) {
  if (Value == 0.0L || std::fpclassify(Value) == FP_SUBNORMAL) return Out.assign(1, '0'), void();
  if (std::isnan(Value)) return Out.assign("NAN"), void();
  if (std::isinf(Value)) return Out.assign(Value < 0 ? "-INF" : "INF"), void();

  // The 18 leading digits of |v|, correctly rounded, and its decimal exponent
  // E: 10^(E-1) <= |v| < 10^E.
  char digits[18];
  int E;
  if (!detail::LeadingDigitsFast(std::fabs(Value), digits, E)) detail::LeadingDigitsExact(std::fabs(Value), digits, E);

  const int m = detail::RoundToFifteen(digits, E);

  detail::WriteDigits(digits, m, E, std::signbit(Value), 15, Out);
}

std::string ExtendedToText(TExtended Value) {
  std::string out;
  ExtendedToText(Value, out);
  return out;
}

void ExtendedToDigitsText(TExtended Value, int Digits, std::string& Out) {
  if (Value == 0.0L) return Out.assign(1, '0'), void();
  if (!std::isfinite(Value)) return ExtendedToText(Value, Out);
  Digits = std::clamp(Digits, 1, 21);
  // d.ddd...e±X, correctly rounded to Digits significant digits.
  char sci[48];
  const char* const end =
      std::to_chars(sci, sci + sizeof sci, std::fabs(Value), std::chars_format::scientific, Digits - 1).ptr;
  char digits[24];
  int m = 0;
  const char* p = sci;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digits[m++] = *p;
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
  while (m > 1 && digits[m - 1] == '0') --m;
  detail::WriteDigits(digits, m, exponent + 1, std::signbit(Value), std::max(Digits, 15), Out);
}

std::string ExtendedToDigitsText(TExtended Value, int Digits) {
  std::string out;
  ExtendedToDigitsText(Value, Digits, out);
  return out;
}

} // namespace polonaise

#endif
