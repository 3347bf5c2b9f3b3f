// Decimal text to the software extended real and back, exactly: the decimal
// value and the binary one become integers of any length, one quotient gives
// the leading bits or digits with a sticky remainder, and the format's one
// rounding (Pack) or the decimal one finishes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <polonaise/FloatingPointFault.h>

#include "numeric/NumberText_layout.h"
#include "numeric/SoftExtended_core.h"
#include <polonaise/SoftExtended.h>

namespace polonaise {
namespace {

using namespace soft::core;

// A natural number in 32-bit limbs, least significant first, no leading zero
// limb.
class Natural {
public:
  explicit Natural(u64 v = 0) {
    while (v != 0) {
      FLimbs.push_back(static_cast<std::uint32_t>(v));
      v >>= 32;
    }
  }

  bool IsZero() const noexcept { return FLimbs.empty(); }
  long BitLength() const noexcept {
    if (FLimbs.empty()) return 0;
    return 32 * static_cast<long>(FLimbs.size() - 1) + 32 - std::countl_zero(FLimbs.back());
  }

  void MultiplyAdd(std::uint32_t m, std::uint32_t a = 0) {
    u64 carry = a;
    for (std::uint32_t& limb : FLimbs) {
      const u64 p = u64{limb} * m + carry;
      limb = static_cast<std::uint32_t>(p);
      carry = p >> 32;
    }
    if (carry != 0) FLimbs.push_back(static_cast<std::uint32_t>(carry));
    Trim();
  }

  void MultiplyPow5(long n);

  // *this *= b.
  void Multiply(const Natural& b) {
    if (IsZero() || b.IsZero()) {
      FLimbs.clear();
      return;
    }
    if (b.FLimbs.size() == 1) return MultiplyAdd(b.FLimbs[0]);
    std::vector<std::uint32_t> product(FLimbs.size() + b.FLimbs.size(), 0);
    for (std::size_t i = 0; i < FLimbs.size(); ++i) {
      u64 carry = 0;
      const u64 a = FLimbs[i];
      for (std::size_t j = 0; j < b.FLimbs.size(); ++j) {
        const u64 p = a * b.FLimbs[j] + product[i + j] + carry;
        product[i + j] = static_cast<std::uint32_t>(p);
        carry = p >> 32;
      }
      product[i + b.FLimbs.size()] = static_cast<std::uint32_t>(carry);
    }
    FLimbs.swap(product);
    Trim();
  }

  void ShiftLeft(long n) {
    if (FLimbs.empty() || n == 0) return;
    const auto limbs = static_cast<std::size_t>(n / 32);
    const int bits = static_cast<int>(n % 32);
    if (bits != 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t& limb : FLimbs) {
        const std::uint32_t next = limb >> (32 - bits);
        limb = (limb << bits) | carry;
        carry = next;
      }
      if (carry != 0) FLimbs.push_back(carry);
    }
    FLimbs.insert(FLimbs.begin(), limbs, 0);
  }

  friend int Compare(const Natural& a, const Natural& b) noexcept {
    if (a.FLimbs.size() != b.FLimbs.size()) return a.FLimbs.size() < b.FLimbs.size() ? -1 : 1;
    for (std::size_t i = a.FLimbs.size(); i-- > 0;)
      if (a.FLimbs[i] != b.FLimbs[i]) return a.FLimbs[i] < b.FLimbs[i] ? -1 : 1;
    return 0;
  }

  // *this -= b, with b <= *this.
  void Subtract(const Natural& b) noexcept {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < FLimbs.size(); ++i) {
      std::int64_t d = std::int64_t{FLimbs[i]} - borrow - (i < b.FLimbs.size() ? std::int64_t{b.FLimbs[i]} : 0);
      borrow = d < 0 ? 1 : 0;
      FLimbs[i] = static_cast<std::uint32_t>(d + (borrow << 32));
    }
    Trim();
  }

  // The quotient of *this by d, which must be below 2^128; *this becomes the
  // remainder (Knuth's algorithm D on 32-bit digits).
  u128 DivideBy(const Natural& d) {
    if (Compare(*this, d) < 0) return 0;
    const std::size_t n = d.FLimbs.size();
    if (n == 1) {
      const u64 v = d.FLimbs[0];
      u128 q = 0;
      u64 r = 0;
      for (std::size_t i = FLimbs.size(); i-- > 0;) {
        const u64 cur = (r << 32) | FLimbs[i];
        q = (q << 32) | (cur / v);
        r = cur % v;
      }
      *this = Natural(r);
      return q;
    }
    // Normalized: the divisor's top digit has its top bit set.
    const int s = std::countl_zero(d.FLimbs.back());
    Natural v = d, u = *this;
    v.ShiftLeft(s);
    u.ShiftLeft(s);
    if (u.FLimbs.size() == FLimbs.size()) u.FLimbs.push_back(0);
    if (u.FLimbs.size() < n + 1) u.FLimbs.resize(n + 1, 0);
    const std::size_t m = u.FLimbs.size() - n - 1;
    std::vector<std::uint32_t>& un = u.FLimbs;
    const std::vector<std::uint32_t>& vn = v.FLimbs;
    u128 q = 0;
    for (std::size_t j = m + 1; j-- > 0;) {
      const u64 top = (u64{un[j + n]} << 32) | un[j + n - 1];
      u64 qhat = top / vn[n - 1], rhat = top % vn[n - 1];
      while (qhat >> 32 || qhat * vn[n - 2] > ((rhat << 32) | un[j + n - 2])) {
        --qhat;
        rhat += vn[n - 1];
        if (rhat >> 32) break;
      }
      // un[j .. j+n] -= qhat vn
      std::int64_t borrow = 0;
      u64 carry = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const u64 p = qhat * vn[i] + carry;
        carry = p >> 32;
        const std::int64_t t = std::int64_t{un[i + j]} - borrow - static_cast<std::int64_t>(p & 0xffffffffu);
        un[i + j] = static_cast<std::uint32_t>(t);
        borrow = t < 0 ? 1 : 0;
      }
      const std::int64_t t = std::int64_t{un[j + n]} - borrow - static_cast<std::int64_t>(carry);
      un[j + n] = static_cast<std::uint32_t>(t);
      if (t < 0) { // one too many: add the divisor back
        --qhat;
        u64 c = 0;
        for (std::size_t i = 0; i < n; ++i) {
          const u64 sum = u64{un[i + j]} + vn[i] + c;
          un[i + j] = static_cast<std::uint32_t>(sum);
          c = sum >> 32;
        }
        un[j + n] = static_cast<std::uint32_t>(un[j + n] + c);
      }
      q = (q << 32) | qhat;
    }
    // The remainder, shifted back.
    un.resize(n);
    if (s != 0) {
      for (std::size_t i = 0; i < n; ++i) un[i] = (un[i] >> s) | (i + 1 < n ? un[i + 1] << (32 - s) : 0);
    }
    u.Trim();
    *this = std::move(u);
    return q;
  }

  // The top 128 bits (the value shifted to a bit length of 128), the lowest
  // one sticky for the bits below.
  u128 Top128() const noexcept {
    const long shift = BitLength() - 128;
    const auto bitAt = [this](long bit) -> u128 { // the 32 bits from Bit up (Bit may be negative)
      u128 word = 0;
      for (int part = 0; part < 2; ++part) {
        const long limb = (bit >= 0 ? bit / 32 : (bit - 31) / 32) + part;
        if (limb < 0 || limb >= static_cast<long>(FLimbs.size())) continue;
        const long offset = limb * 32 - bit; // where this limb's bit 0 lands
        const u128 value = FLimbs[static_cast<std::size_t>(limb)];
        word |= offset >= 0 ? value << offset : value >> -offset;
      }
      return word & 0xffffffffu;
    };
    u128 top = 0;
    for (int k = 0; k < 4; ++k) top |= bitAt(shift + 32 * k) << (32 * k);
    bool sticky = false;
    if (shift > 0) {
      const auto whole = static_cast<std::size_t>(shift / 32);
      for (std::size_t i = 0; i < whole && !sticky; ++i) sticky = FLimbs[i] != 0;
      if (!sticky && shift % 32 != 0) sticky = (FLimbs[whole] & ((1u << (shift % 32)) - 1)) != 0;
    }
    return top | (sticky ? 1 : 0);
  }

private:
  void Trim() noexcept {
    while (!FLimbs.empty() && FLimbs.back() == 0) FLimbs.pop_back();
  }

  std::vector<std::uint32_t> FLimbs;
};

// 5^(256 j) for every j the conversions need (5^17408 is beyond the largest
// power they use), made once.
const std::vector<Natural>& LargePowersOf5() {
  static const std::vector<Natural> powers = [] {
    std::vector<Natural> p;
    Natural x(1), step(1); // 5^256 = (5^13)^19 5^9
    for (int k = 0; k < 19; ++k) step.MultiplyAdd(1220703125u);
    step.MultiplyAdd(1953125u);
    for (int j = 0; j <= 68; ++j) {
      p.push_back(x);
      x.Multiply(step);
    }
    return p;
  }();
  return powers;
}

void Natural::MultiplyPow5(long n) {
  const std::vector<Natural>& large = LargePowersOf5();
  const auto j = static_cast<std::size_t>(n / 256);
  if (j > 0) {
    if (j < large.size()) {
      Multiply(large[j]);
    } else {
      for (std::size_t k = 0; k < j; ++k) Multiply(large[1]);
    }
    n %= 256;
  }
  for (; n >= 13; n -= 13) MultiplyAdd(1220703125u); // 5^13 < 2^32
  std::uint32_t rest = 1;
  for (; n > 0; --n) rest *= 5;
  if (rest != 1) MultiplyAdd(rest);
}

// Significant digits kept exactly: beyond them a nonzero tail only counts as
// one more digit 1. No midpoint between two extended reals has as many (the
// smallest subnormals' have some 11,500), so the rounding cannot change.
constexpr std::size_t kKeptDigits = 12'000;

// D x 10^scale rounded to the format; D is the digit string (no leading
// zero). False on overflow.
bool DecimalToBinary(const std::string& digits, std::int64_t scale, bool negative, TSoftExtended& out) {
  const auto count = static_cast<std::int64_t>(digits.size());
  if (count + scale > 4933) return false; // at least 10^4933
  if (count + scale < -4952) {            // below 10^-4952, a quarter of the smallest subnormal
    out = Zero(negative);
    return true;
  }
  Natural d;
  std::size_t i = 0;
  for (; i + 9 <= digits.size(); i += 9) {
    std::uint32_t chunk = 0;
    for (std::size_t k = i; k < i + 9; ++k) chunk = chunk * 10 + static_cast<std::uint32_t>(digits[k] - '0');
    d.MultiplyAdd(1'000'000'000, chunk);
  }
  for (; i < digits.size(); ++i) d.MultiplyAdd(10, static_cast<std::uint32_t>(digits[i] - '0'));

  const unsigned kept = soft::Flags();
  soft::ClearFlags();
  if (scale >= 0) {
    d.MultiplyPow5(static_cast<long>(scale));
    d.ShiftLeft(static_cast<long>(scale));
    out = Pack(negative, static_cast<int>(d.BitLength() - 1), d.Top128());
  } else {
    // D / 5^k x 2^-k, the quotient scaled to 127 or 128 bits.
    Natural den(1);
    den.MultiplyPow5(static_cast<long>(-scale));
    const long t = den.BitLength() - d.BitLength() + 127;
    if (t >= 0) {
      d.ShiftLeft(t);
    } else {
      den.ShiftLeft(-t);
    }
    const u128 q = d.DivideBy(den);
    out = Pack(negative, static_cast<int>(127 - t + scale), q | (d.IsZero() ? 0 : 1));
  }
  const bool overflow = (soft::Flags() & soft::Overflow) != 0;
  soft::ClearFlags();
  soft::RaiseFlags(kept);
  return !overflow;
}

} // namespace

namespace soft {

void DecimalDigits(TSoftExtended x, int n, char* digits, int& E) {
  const Unpacked u = Unpack(x);
  const long b = u.exponent - 63; // |x| = s 2^b
  // 10^(E-1) <= |x| < 10^E, within one: 78913 / 2^18 is log10(2) to 2^-20.
  E = static_cast<int>((static_cast<std::int64_t>(u.exponent) * 78913) >> 18) + 1;
  u128 limit = 1;
  for (int k = 0; k < n; ++k) limit *= 10;
  const u128 lower = limit / 10;
  for (;;) {
    const long k = n - E; // |x| 10^k has n digits before the point
    Natural num(u.significand), den(1);
    if (b >= 0) {
      num.ShiftLeft(b);
    } else {
      den.ShiftLeft(-b);
    }
    if (k >= 0) {
      num.MultiplyPow5(k);
      num.ShiftLeft(k);
    } else {
      den.MultiplyPow5(-k);
      den.ShiftLeft(-k);
    }
    u128 q = num.DivideBy(den);
    if (q >= limit) {
      ++E;
      continue;
    }
    if (q < lower) {
      --E;
      continue;
    }
    num.ShiftLeft(1);
    const int c = Compare(num, den);
    if (c > 0 || (c == 0 && (q & 1))) {
      if (++q == limit) {
        q = lower;
        ++E;
      }
    }
    for (int i = n - 1; i >= 0; --i, q /= 10) digits[i] = static_cast<char>('0' + static_cast<int>(q % 10));
    return;
  }
}

} // namespace soft

// The grammar of TextToExtended (NumberText.cpp), scanned by the same code.
int TextToSoftExtended(std::string_view Text, TSoftExtended& Value) {
  Value = TSoftExtended();
  std::string significant;
  bool truncated = false;
  std::int64_t scale = 0;
  const auto add = [&](char c, bool afterPoint) {
    if (significant.empty() && c == '0') {
      if (afterPoint) --scale;
      return;
    }
    if (significant.size() < kKeptDigits) {
      significant.push_back(c);
      if (afterPoint) --scale;
    } else {
      truncated = truncated || c != '0';
      if (!afterPoint) ++scale;
    }
  };
  detail::ScannedNumber scanned;
  if (const int bad = detail::ScanNumber(Text, add, scanned)) return bad;
  const bool negative = scanned.negative;
  const std::int64_t exponent = scanned.exponent;
  if (scanned.digits == 0 || significant.empty()) {
    Value = Zero(negative);
    return 0;
  }
  scale += exponent;
  if (truncated) {
    significant.push_back('1');
    --scale;
  }
  TSoftExtended v;
  if (!DecimalToBinary(significant, scale, negative, v)) throw FloatingPointFault(FloatingPointFault::Kind::Overflow);
  Value = v;
  return 0;
}

void SoftExtendedToText(TSoftExtended Value, std::string& Out) {
  const Class c = ClassOf(Value);
  if (c == Class::Zero || (c == Class::Finite && Value.BiasedExponent() == 0 && !(Value.Significand() >> 63)))
    return Out.assign(1, '0'), void();
  if (c == Class::Infinite) return Out.assign(Value.Negative() ? "-INF" : "INF"), void();
  if (c != Class::Finite) return Out.assign("NAN"), void();

  // 18 digits correctly rounded, then 15 rounding half up on the 16th, as
  // ExtendedToText does.
  char digits[18];
  int E;
  soft::DecimalDigits(Value, 18, digits, E);
  const int m = detail::RoundToFifteen(digits, E);
  detail::WriteDigits(digits, m, E, Value.Negative(), 15, Out);
}

std::string SoftExtendedToText(TSoftExtended Value) {
  std::string out;
  SoftExtendedToText(Value, out);
  return out;
}

void SoftExtendedToDigitsText(TSoftExtended Value, int Digits, std::string& Out) {
  const Class c = ClassOf(Value);
  if (c == Class::Zero) return Out.assign(1, '0'), void();
  if (c != Class::Finite) return SoftExtendedToText(Value, Out);
  Digits = std::clamp(Digits, 1, 21);
  char digits[21];
  int E;
  soft::DecimalDigits(Value, Digits, digits, E);
  int m = Digits;
  while (m > 1 && digits[m - 1] == '0') --m;
  detail::WriteDigits(digits, m, E, Value.Negative(), std::max(Digits, 15), Out);
}

std::string SoftExtendedToDigitsText(TSoftExtended Value, int Digits) {
  std::string out;
  SoftExtendedToDigitsText(Value, Digits, out);
  return out;
}

} // namespace polonaise
