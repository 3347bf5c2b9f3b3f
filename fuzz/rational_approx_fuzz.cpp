// RationalApprox: every fraction it returns is in lowest terms, has a
// denominator of at least 1 and the sign of X, and lies within the relative
// tolerance 2^-p of X; whole numbers come back exactly over 1; reals and
// precisions outside the accepted range give false and leave the
// out-parameters alone. A search that takes too long is a hang that
// libFuzzer's -timeout reports (and the replay test's TIMEOUT).
//
// Input: byte 0 chooses p (bit 6 set: 40, the operators' precision; else
// bits 0-5, so 0 and 63 lie outside the range) and, with bit 7, maps the
// exponent of X into [2^-63, 2^63) around the accepted range; bytes 1 to 10
// are X (see ExtendedFromBytes).
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>

#include <polonaise/mathematicb.h>

#include "FuzzCheck.h"

using namespace polonaise;
using namespace polonaise::fuzz;

namespace {

constexpr std::int64_t kUntouched = 0x5A5A5A5A5A5A5A5A;
constexpr long double kUpper = 1e18L;  // exactly 10^18
constexpr long double kLower = 1e-18L; // the extended real nearest to 10^-18

long double WithExponent(long double x, int unbiased) {
  unsigned char b[16] = {};
  std::memcpy(b, &x, 10);
  const unsigned field = static_cast<unsigned>(16383 + unbiased) | (b[9] & 0x80u) << 8;
  b[8] = static_cast<unsigned char>(field & 0xFF);
  b[9] = static_cast<unsigned char>(field >> 8);
  b[7] |= 0x80; // a normal number
  long double v;
  std::memcpy(&v, b, sizeof v);
  return v;
}

std::string Describe(long double x, int p, std::int64_t n, std::int64_t d) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "X = %.21Lg (%s), p = %d: %lld/%lld", x, Hex(x).c_str(), p, static_cast<long long>(n),
                static_cast<long long>(d));
  return buf;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  const int p = control & 0x40 ? 40 : control & 0x3F;
  long double x = ExtendedFromBytes(data + 1, size - 1);
  if (control & 0x80) x = WithExponent(x, static_cast<int>(size > 9 ? data[9] % 127 : 0) - 63);
  if (!std::isfinite(x)) return 0;

  std::int64_t n = kUntouched, d = kUntouched;
  const bool found = RationalApprox(x, p, n, d);
  const long double a = std::fabs(x);
  const bool inRange = a <= kUpper && a >= kLower && p >= 1 && p <= 62;
  if (!inRange) {
    Require(!found, "a real or precision outside the range gives false", Describe(x, p, n, d));
  }
  if (!found) {
    Require(n == kUntouched && d == kUntouched, "false leaves the out-parameters alone", Describe(x, p, n, d));
    Require(!inRange || a != std::trunc(a), "a whole number in the range is always answered", Describe(x, p, n, d));
    return 0;
  }
  Require(d >= 1, "the denominator is at least 1", Describe(x, p, n, d));
  Require(n != 0 && (n < 0) == (x < 0), "the numerator has the sign of X", Describe(x, p, n, d));
  Require(std::gcd(n, d) == 1, "the fraction is in lowest terms", Describe(x, p, n, d));
  if (a == std::trunc(a)) {
    Require(d == 1 && static_cast<long double>(n) == x, "a whole number is itself over 1", Describe(x, p, n, d));
    return 0;
  }
  // |n/d - X| <= 2^-p |X|, that is |n - X d| <= 2^-p |X| d. n and d convert
  // exactly; fmal rounds n - X d once, so only the tolerance's own product
  // rounds. The routine decides with its rounded quotient n/d, which may put
  // an answer up to a couple of units of 2^-64 beyond the exact tolerance.
  const long double dd = static_cast<long double>(d);
  const long double miss = std::fabs(std::fmal(-x, dd, static_cast<long double>(n)));
  const long double allowed = (std::ldexp(1.0L, -p) + std::ldexp(1.0L, -61)) * a * dd;
  Require(miss <= allowed, "the fraction is within 2^-p of X", Describe(x, p, n, d));
  return 0;
}
