/*
 * Computes the arithmetic, comparisons and conversions of an 80-bit extended real with integers
 * alone. An operation first sorts its operands into classes and settles NaNs, infinities and zeros
 * there, because only finite values go on to Unpack, which yields a sign, an exponent and a
 * normalized 64-bit significand. The work is then done in 128-bit integers wide enough to hold the
 * exact result, or the result with a sticky lowest bit for whatever was cut off. Most results end
 * in Pack, which rounds once to nearest even, so no step before it may round. The only shared
 * state is the thread's fault word, to which these functions add bits and from which they remove
 * none.
 */
#include <polonaise/SoftExtended.h>

#include <bit>
#include <cstring>
#include <utility>

#include "numeric/SoftExtended_core.h"

namespace polonaise {
namespace soft::core {

// The value is sig 2^(exponent - 127): exponent is the weight of bit 127, wherever the leading one
// of sig stands. A whole number m in the low bits is thus passed with exponent 127. For m = 5 the
// leading one is bit 2, z is 125, and the exponent becomes 2, as 5 = 1.25 * 2^2.
TSoftExtended Pack(bool negative, int exponent, u128 sig) noexcept {
  if (sig == 0) return Zero(negative);
  const int z = Clz128(sig);
  sig <<= z;
  exponent -= z;
  const long biased = static_cast<long>(exponent) + kBias;
  if (biased >= 1) {
    u64 hi = static_cast<u64>(sig >> 64);
    const u64 lo = static_cast<u64>(sig);
    long e = biased;
    // The low half is the discarded part and kTop is exactly half a unit; a tie goes up only when
    // hi is odd. Sticky bits set by callers matter here, since they turn a false tie into "just
    // above half".
    if (lo > kTop || (lo == kTop && (hi & 1))) {
      // All 64 bits were ones and the increment wrapped to zero, so the significand becomes 1.0 at
      // the next exponent. This must come before the overflow test, because rounding alone can
      // carry the largest finite value to infinity.
      if (++hi == 0) {
        hi = kTop;
        ++e;
      }
    }
    if (e >= 0x7fff) {
      RaiseFlags(Overflow);
      return Infinity(negative);
    }
    return Make(negative, static_cast<unsigned>(e), hi);
  }
  // Below the normal range: 64 more bits and 1 - biased more go.
  const long shift = 64 + 1 - biased;
  u64 q;
  // A shift by the full width of 128 is undefined in C++, so it has its own case. At 128 the value
  // lies between half and one smallest subnormal: exactly half ties to even, which is 0, and
  // anything more gives 1. Beyond 128 it is below half and vanishes.
  if (shift > 128) {
    q = 0;
  } else if (shift == 128) {
    q = sig > (u128{1} << 127) ? 1 : 0;
  } else {
    q = static_cast<u64>(sig >> shift);
    const u128 rest = sig & ((u128{1} << shift) - 1);
    const u128 half = u128{1} << (shift - 1);
    if (rest > half || (rest == half && (q & 1))) ++q;
  }
  // Rounding up may carry into bit 63; the value is then the smallest normal, whose exponent field
  // is 1 and not 0.
  return Make(negative, (q >> 63) != 0 ? 1u : 0u, q);
}

// At least one operand must be a NaN or unsupported; unary operations pass theirs twice. An
// unsupported pattern outranks everything. Of a quiet and a signalling NaN the quiet one is kept,
// of two alike the larger significand, and with equal significands the positive one, so the result
// does not depend on operand order.
TSoftExtended PropagateNaN(TSoftExtended a, TSoftExtended b) noexcept {
  const Class ca = ClassOf(a), cb = ClassOf(b);
  if (ca == Class::Unsupported || cb == Class::Unsupported) return InvalidResult();
  if (ca == Class::SNaN || cb == Class::SNaN) RaiseFlags(Invalid);
  const bool na = ca == Class::QNaN || ca == Class::SNaN;
  const bool nb = cb == Class::QNaN || cb == Class::SNaN;
  if (na && nb) {
    if (ca != cb) return Quiet(ca == Class::QNaN ? a : b);
    const u64 ma = a.Significand(), mb = b.Significand();
    if (ma != mb) return Quiet(ma > mb ? a : b);
    return Quiet(a.Negative() ? b : a);
  }
  return Quiet(na ? a : b);
}

} // namespace soft::core

using namespace soft::core;

namespace {

// a + b, with b's sign flipped for a subtraction.
TSoftExtended AddSigned(TSoftExtended a, TSoftExtended b, bool flip) noexcept {
  const Class ca = ClassOf(a), cb = ClassOf(b);
  // b is passed without the flip, so a NaN subtrahend keeps its own sign.
  if (!IsNumber(ca) || !IsNumber(cb)) return PropagateNaN(a, b);
  const bool sa = a.Negative(), sb = b.Negative() != flip;
  if (ca == Class::Infinite || cb == Class::Infinite) {
    if (ca == Class::Infinite && cb == Class::Infinite && sa != sb) return InvalidResult();
    return ca == Class::Infinite ? a : Infinity(sb);
  }
  if (cb == Class::Zero) {
    // A sum of zeros is negative only if both are, after the flip: -0 - (+0) gives -0, while +0 -
    // (+0) gives +0.
    if (ca == Class::Zero) return Zero(sa && sb);
    return Canonical(a);
  }
  if (ca == Class::Zero)
    return Canonical(TSoftExtended::FromBits((b.SignExponent() & 0x7fff) | (sb ? 0x8000 : 0), b.Significand()));
  Unpacked ua = Unpack(a), ub = Unpack(b);
  // The flipped sign is stored before the swap so that it travels with its operand.
  ub.negative = sb;
  if (ua.exponent < ub.exponent) std::swap(ua, ub);
  const int d = ua.exponent - ub.exponent;
  // The leading one goes to bit 125. That leaves room above for the carry of A + B and 62 bits
  // below for alignment, and it is why Pack gets the exponent plus 2.
  const u128 A = u128{ua.significand} << 62;
  u128 B = u128{ub.significand} << 62;
  // At such a distance B, below 2^126, is shifted out entirely. A single low bit still tells Pack
  // that something nonzero was there, and keeps the shift count below 128.
  if (d >= 127) {
    B = 1;
  } else if (d > 0) {
    // Bits are lost only when d exceeds 62, and then a subtraction cancels at most one leading
    // bit, so the sticky bit stays well below the rounding position.
    const bool sticky = (B & ((u128{1} << d) - 1)) != 0;
    B = (B >> d) | (sticky ? 1 : 0);
  }
  if (ua.negative == ub.negative) return Pack(ua.negative, ua.exponent + 2, A + B);
  // Exact cancellation gives +0 under rounding to nearest, whichever operand was negative.
  if (A == B) return Zero(false);
  if (A > B) return Pack(ua.negative, ua.exponent + 2, A - B);
  // Reached only with equal exponents, since otherwise A, the operand with the larger exponent, is
  // the larger.
  return Pack(ub.negative, ua.exponent + 2, B - A);
}

// q = floor(sqrt(r)) for r in [2^126, 2^128), with r - q^2: the root of the
// top 64 bits digit by digit (32 bits of it), one Newton step to 64, then the
// last units by the exact square.
u64 Isqrt128(u128 r, u128& rem) noexcept {
  // The loop finds the whole root of hi, one result bit for each pair of bits; x holds what
  // remains of hi.
  const u64 hi = static_cast<u64>(r >> 64);
  u64 root = 0, bit = u64{1} << 62, x = hi;
  while (bit != 0) {
    if (x >= root + bit) {
      x -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  const u128 x0 = u128{root} << 32; // within 2^-31 of sqrt(r), relatively
  u128 q = (x0 + r / x0) >> 1;      // within a few units, not below
  // The estimate can reach 2^64, whose square would wrap to 0 in 128 bits and defeat the checks
  // below. The guard in the upward loop keeps (q + 1)^2 in range for the same reason.
  if (q > ~u64{0}) q = ~u64{0};
  while (q * q > r) --q;
  while (q < ~u64{0} && (q + 1) * (q + 1) <= r) ++q;
  // The remainder can be as large as 2q, which may need 65 bits, hence the 128-bit type.
  rem = r - q * q;
  return static_cast<u64>(q);
}

// The whole part of x in the mode: 0 nearest even, 1 down, 2 up, 3 towards
// zero, 4 nearest with halves away from zero.
TSoftExtended RoundToWhole(TSoftExtended x, int mode) noexcept {
  const Class c = ClassOf(x);
  if (c == Class::Zero || c == Class::Infinite) return x;
  if (c != Class::Finite) return PropagateNaN(x, x);
  const Unpacked u = Unpack(x);
  // From 2^63 up the lowest significand bit weighs at least 1, so the value is already whole.
  if (u.exponent >= 63) return Canonical(x);
  u64 whole;
  bool up;
  // Below 1 in magnitude the shift used in the other branch would reach 64 or more, which is
  // undefined for a 64-bit value. Exponent -1 covers [1/2, 1), so kTop there is exactly one half;
  // mode 0 sends that to 0, which is even.
  if (u.exponent < 0) {
    whole = 0;
    const bool aboveHalf = u.exponent == -1 && u.significand > kTop;
    const bool half = u.exponent == -1 && u.significand == kTop;
    switch (mode) {
    case 0:
      up = aboveHalf;
      break;
    case 1:
      up = u.negative;
      break;
    case 2:
      up = !u.negative;
      break;
    case 3:
      up = false;
      break;
    default:
      up = aboveHalf || half;
      break;
    }
  } else {
    // The shift is 1 to 63, so half is well defined. For 2.5 the exponent is 1 and the shift 62:
    // whole is 2 and rest equals half, so mode 0 stays at 2 and mode 4 goes to 3.
    const int shift = 63 - u.exponent;
    whole = u.significand >> shift;
    const u64 rest = u.significand & ((u64{1} << shift) - 1);
    const u64 half = u64{1} << (shift - 1);
    switch (mode) {
    case 0:
      up = rest > half || (rest == half && (whole & 1));
      break;
    case 1:
      up = u.negative && rest != 0;
      break;
    case 2:
      up = !u.negative && rest != 0;
      break;
    case 3:
      up = false;
      break;
    default:
      up = rest >= half;
      break;
    }
  }
  if (up) ++whole;
  // The sign survives a zero result: rounding -0.5 up gives -0.
  return Pack(u.negative, 127, whole);
}

// Ordering of two operands, with the invalid operation for every NaN when
// ordered, for signalling ones only otherwise.
enum class Order { Less, Equal, Greater, Unordered };

// Unordered is returned for NaNs and unsupported patterns alike; the flag is the only difference
// between the quiet and the ordered form.
Order Compare(TSoftExtended a, TSoftExtended b, bool ordered) noexcept {
  const Class ca = ClassOf(a), cb = ClassOf(b);
  if (!IsNumber(ca) || !IsNumber(cb)) {
    if (ordered || ca == Class::SNaN || cb == Class::SNaN || ca == Class::Unsupported || cb == Class::Unsupported)
      RaiseFlags(Invalid);
    return Order::Unordered;
  }
  if (ca == Class::Zero && cb == Class::Zero) return Order::Equal;
  // Numbers as sign and magnitude: the magnitude of a finite value is its
  // exponent and significand once normalized; infinities above all.
  auto key = [](TSoftExtended x, Class c) -> u128 {
    if (c == Class::Zero) return 0;
    if (c == Class::Infinite) return ~u128{0};
    const Unpacked u = Unpack(x);
    // The offset keeps the exponent field positive even for the smallest subnormal, whose exponent
    // is -16445, so keys compare as plain unsigned numbers.
    return (static_cast<u128>(static_cast<unsigned>(u.exponent + 20000)) << 64) | u.significand;
  };
  const u128 ka = key(a, ca), kb = key(b, cb);
  // A zero counts as unsigned here, so -0 ranks above negative numbers and below positive ones
  // just as +0 does.
  const bool na = ca != Class::Zero && a.Negative(), nb = cb != Class::Zero && b.Negative();
  if (na != nb) return na ? Order::Less : Order::Greater;
  if (ka == kb) return Order::Equal;
  // Between two negative values the larger magnitude is the lesser: for -3 and -2, ka < kb is
  // false, which differs from na, so the answer is Less.
  return (ka < kb) != na ? Order::Less : Order::Greater;
}

// Rounds to a narrower binary format and returns its bit pattern in the low bits: 53 and 11 for
// double, 24 and 8 for float. It rounds straight from the 64-bit significand, so there is no
// double rounding.
template <int Precision, int ExponentBits>
std::uint64_t ToBinary(TSoftExtended x) noexcept {
  constexpr int fractionBits = Precision - 1;
  constexpr int bias = (1 << (ExponentBits - 1)) - 1;
  constexpr u64 maxExponent = (u64{1} << ExponentBits) - 1;
  constexpr u64 fractionMask = (u64{1} << fractionBits) - 1;
  constexpr int drop = 64 - Precision;
  const Class c = ClassOf(x);
  const u64 sign = x.Negative() ? u64{1} << (fractionBits + ExponentBits) : 0;
  switch (c) {
  case Class::Zero:
    return sign;
  case Class::Infinite:
    return sign | (maxExponent << fractionBits);
  case Class::Unsupported:
    RaiseFlags(Invalid);
    return (u64{1} << (fractionBits + ExponentBits)) | (maxExponent << fractionBits) | (u64{1} << (fractionBits - 1));
  case Class::SNaN:
    RaiseFlags(Invalid);
    [[fallthrough]];
  case Class::QNaN:
    return sign | (maxExponent << fractionBits) | ((x.Significand() >> drop) & fractionMask) |
           (u64{1} << (fractionBits - 1));
  case Class::Finite:
    break;
  }
  const Unpacked u = Unpack(x);
  long biased = u.exponent + bias;
  if (biased >= 1) {
    u64 q = u.significand >> drop;
    const u64 rest = u.significand & ((u64{1} << drop) - 1);
    const u64 half = u64{1} << (drop - 1);
    if (rest > half || (rest == half && (q & 1))) {
      // A carry out of the top, as from all ones, leaves a power of two: halving it loses nothing
      // and the exponent takes the step. The overflow test has to follow.
      if (++q == u64{1} << Precision) {
        q >>= 1;
        ++biased;
      }
    }
    if (biased >= static_cast<long>(maxExponent)) {
      RaiseFlags(soft::Overflow);
      return sign | (maxExponent << fractionBits);
    }
    return sign | (static_cast<u64>(biased) << fractionBits) | (q & fractionMask);
  }
  // Subnormals share the exponent of the smallest normal, so each step below it drops one more
  // bit. For a double, 2^-1074 has biased -51 and shift 63, which leaves q = 1; at shift 64 the
  // value is half of that or more, and the exact half ties to 0.
  const long shift = drop + 1 - biased;
  u64 q;
  if (shift > 64) {
    q = 0;
  } else if (shift == 64) {
    q = u.significand > kTop ? 1 : 0;
  } else {
    q = u.significand >> shift;
    const u64 rest = u.significand & ((u64{1} << shift) - 1);
    const u64 half = u64{1} << (shift - 1);
    if (rest > half || (rest == half && (q & 1))) ++q;
  }
  return sign | q; // a carry into the exponent field makes the smallest normal
}

// Widening is exact, since both narrower formats fit in 64 significand bits and the wider exponent
// range.
template <int Precision, int ExponentBits>
TSoftExtended FromBinary(std::uint64_t bits) noexcept {
  constexpr int fractionBits = Precision - 1;
  constexpr int bias = (1 << (ExponentBits - 1)) - 1;
  constexpr u64 maxExponent = (u64{1} << ExponentBits) - 1;
  constexpr u64 fractionMask = (u64{1} << fractionBits) - 1;
  constexpr int lift = 64 - Precision;
  const bool negative = (bits >> (fractionBits + ExponentBits)) & 1;
  const u64 e = (bits >> fractionBits) & maxExponent;
  const u64 f = bits & fractionMask;
  if (e == maxExponent) {
    if (f == 0) return Infinity(negative);
    if (!(f >> (fractionBits - 1))) RaiseFlags(Invalid);
    return Make(negative, 0x7fff, kTop | kQuiet | (f << lift));
  }
  if (e == 0) {
    if (f == 0) return Zero(negative);
    // A subnormal is f times 2^(1 - bias - fractionBits), and Pack normalizes it. The double
    // pattern 1 becomes 2^-1074, a normal number here.
    return Pack(negative, 1 - bias - fractionBits + 127, f);
  }
  return Make(negative, static_cast<unsigned>(e - bias + kBias), kTop | (f << lift));
}

} // namespace

TSoftExtended operator+(TSoftExtended a, TSoftExtended b) noexcept { return AddSigned(a, b, false); }
TSoftExtended operator-(TSoftExtended a, TSoftExtended b) noexcept { return AddSigned(a, b, true); }

TSoftExtended operator*(TSoftExtended a, TSoftExtended b) noexcept {
  const Class ca = ClassOf(a), cb = ClassOf(b);
  if (!IsNumber(ca) || !IsNumber(cb)) return PropagateNaN(a, b);
  const bool negative = a.Negative() != b.Negative();
  if (ca == Class::Infinite || cb == Class::Infinite) {
    if (ca == Class::Zero || cb == Class::Zero) return InvalidResult();
    return Infinity(negative);
  }
  if (ca == Class::Zero || cb == Class::Zero) return Zero(negative);
  const Unpacked ua = Unpack(a), ub = Unpack(b);
  // The full product lies in [2^126, 2^128), so nothing is lost before Pack. For 1 * 1 it is 2^126
  // with exponent 1, and Pack's shift by one brings the exponent back to 0.
  return Pack(negative, ua.exponent + ub.exponent + 1, u128{ua.significand} * ub.significand);
}

TSoftExtended operator/(TSoftExtended a, TSoftExtended b) noexcept {
  const Class ca = ClassOf(a), cb = ClassOf(b);
  if (!IsNumber(ca) || !IsNumber(cb)) return PropagateNaN(a, b);
  const bool negative = a.Negative() != b.Negative();
  // An infinity is handled before the zero divisor, so infinity / 0 gives an infinity without the
  // division by zero flag.
  if (ca == Class::Infinite) {
    if (cb == Class::Infinite) return InvalidResult();
    return Infinity(negative);
  }
  if (cb == Class::Infinite) return Zero(negative);
  if (cb == Class::Zero) {
    if (ca == Class::Zero) return InvalidResult();
    soft::RaiseFlags(soft::DivideByZero);
    return Infinity(negative);
  }
  if (ca == Class::Zero) return Zero(negative);
  const Unpacked ua = Unpack(a), ub = Unpack(b);
  // Two 64-bit digits of the quotient: the first in [2^63, 2^64).
  const bool atLeast = ua.significand >= ub.significand;
  // The shift is chosen so that q1 fills exactly 64 bits. For 1 / 3 the dividend's significand is
  // the smaller, so it is shifted by 64 and the exponent is 0 - 1 - 1 = -2, as 1/3 = 1.33... *
  // 2^-2.
  const u128 n = u128{ua.significand} << (atLeast ? 63 : 64);
  const u64 q1 = static_cast<u64>(n / ub.significand);
  const u64 r1 = static_cast<u64>(n % ub.significand);
  const u128 n2 = u128{r1} << 64;
  // r1 is below the divisor, so this second digit also fits in 64 bits.
  const u64 q2 = static_cast<u64>(n2 / ub.significand);
  const bool sticky = n2 % ub.significand != 0;
  const u128 q = (u128{q1} << 64) | q2 | (sticky ? 1 : 0);
  return Pack(negative, ua.exponent - ub.exponent - (atLeast ? 0 : 1), q);
}

bool operator==(TSoftExtended a, TSoftExtended b) noexcept { return Compare(a, b, false) == Order::Equal; }
bool operator<(TSoftExtended a, TSoftExtended b) noexcept { return Compare(a, b, true) == Order::Less; }
bool operator<=(TSoftExtended a, TSoftExtended b) noexcept {
  // Both outcomes are tested by name, as a negated "greater" would be true for unordered operands.
  const Order o = Compare(a, b, true);
  return o == Order::Less || o == Order::Equal;
}

TSoftExtended TSoftExtended::FromInt64(std::int64_t v) noexcept {
  const bool negative = v < 0;
  // Negating in unsigned arithmetic also handles the lowest value, whose magnitude 2^63 no int64
  // can hold.
  const u64 m = negative ? 0 - static_cast<u64>(v) : static_cast<u64>(v);
  return Pack(negative, 127, m);
}
TSoftExtended TSoftExtended::FromUint64(std::uint64_t v) noexcept { return Pack(false, 127, v); }
TSoftExtended TSoftExtended::FromDouble(double v) noexcept {
  u64 bits;
  std::memcpy(&bits, &v, sizeof bits);
  return FromBinary<53, 11>(bits);
}
TSoftExtended TSoftExtended::FromFloat(float v) noexcept {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return FromBinary<24, 8>(bits);
}

namespace {
// fistp with truncation into a signed integer of the given width: the
// integer indefinite and the invalid operation out of range.
std::int64_t TruncateToSigned(TSoftExtended x, int width) noexcept {
  const std::int64_t indefinite = static_cast<std::int64_t>(~u64{0} << (width - 1));
  const Class c = ClassOf(x);
  if (c == Class::Zero) return 0;
  if (c != Class::Finite) {
    soft::RaiseFlags(soft::Invalid);
    return indefinite;
  }
  const Unpacked u = Unpack(x);
  if (u.exponent < 0) return 0;
  // This also keeps the shift below from going negative when width is 64.
  if (u.exponent >= width) {
    soft::RaiseFlags(soft::Invalid);
    return indefinite;
  }
  const u64 magnitude = u.significand >> (63 - u.exponent);
  const u64 limit = u64{1} << (width - 1);
  // The check follows truncation and allows one more value on the negative side: with width 32,
  // -2147483648.5 truncates to -2^31 and is accepted, while +2^31 is out of range.
  if (magnitude > limit || (magnitude == limit && !u.negative)) {
    soft::RaiseFlags(soft::Invalid);
    return indefinite;
  }
  return u.negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}
} // namespace

std::int32_t TSoftExtended::ToInt32() const noexcept { return static_cast<std::int32_t>(TruncateToSigned(*this, 32)); }
std::int64_t TSoftExtended::ToInt64() const noexcept { return TruncateToSigned(*this, 64); }
std::uint64_t TSoftExtended::ToUint64() const noexcept {
  // As g++ compiles it: an ordered comparison with 2^63, then either the
  // signed conversion, or the signed conversion of x - 2^63 with its top bit
  // flipped.
  const TSoftExtended two63 = Make(false, kBias + 63, kTop);
  const Order o = Compare(*this, two63, true);
  // For 2^63 + 5 the difference converts to 5 and the flip restores the top bit. From 2^64 up the
  // conversion gives the indefinite, whose only set bit the flip clears, leaving 0. A NaN compares
  // as unordered and takes the signed conversion below.
  if (o == Order::Greater || o == Order::Equal) return static_cast<u64>(TruncateToSigned(*this - two63, 64)) ^ kTop;
  return static_cast<u64>(TruncateToSigned(*this, 64));
}
double TSoftExtended::ToDouble() const noexcept {
  const u64 bits = ToBinary<53, 11>(*this);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
float TSoftExtended::ToFloat() const noexcept {
  const auto bits = static_cast<std::uint32_t>(ToBinary<24, 8>(*this));
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

namespace soft {

bool IsNaN(TSoftExtended x) noexcept { return Compare(x, x, false) == Order::Unordered; }
bool IsInf(TSoftExtended x) noexcept {
  const Class c = ClassOf(x);
  if (c == Class::SNaN || c == Class::Unsupported) RaiseFlags(Invalid);
  return c == Class::Infinite;
}
bool IsFinite(TSoftExtended x) noexcept {
  const Class c = ClassOf(x);
  if (c == Class::SNaN || c == Class::Unsupported) RaiseFlags(Invalid);
  return c == Class::Zero || c == Class::Finite;
}
bool IsSubnormal(TSoftExtended x) noexcept {
  const Class c = ClassOf(x);
  if (c == Class::SNaN || c == Class::Unsupported) RaiseFlags(Invalid);
  // The integer bit is tested as well, so a pseudo-denormal does not count as subnormal.
  return c == Class::Finite && x.BiasedExponent() == 0 && (x.Significand() >> 63) == 0;
}

TSoftExtended Sqrt(TSoftExtended x) noexcept {
  const Class c = ClassOf(x);
  if (!IsNumber(c)) return PropagateNaN(x, x);
  // Must precede the sign test, so that the root of -0 is -0 and not an invalid operation.
  if (c == Class::Zero) return x;
  if (x.Negative()) return InvalidResult();
  if (c == Class::Infinite) return x;
  const Unpacked u = Unpack(x);
  // x = s 2^(e - 63) = r 2^(2k) with r = s 2^64 or s 2^63.
  const bool odd = (u.exponent & 1) != 0;
  // An odd exponent takes the extra bit so that the remaining power of two is even and can be
  // halved exactly. Either way r lies in [2^126, 2^128), as Isqrt128 requires.
  const u128 r = u128{u.significand} << (odd ? 64 : 63);
  const int k = (u.exponent - (odd ? 1 : 0)) / 2 - 63; // 2k = e - 63 - (64 or 63)
  u128 rem;
  u64 q = Isqrt128(r, rem);
  int e = k + 63 + kBias;
  // sqrt(r) exceeds q + 1/2 just when r exceeds q^2 + q + 1/4, which for integers means rem > q.
  if (rem > q) { // never a tie: sqrt(r) = q + 1/2 has no integer r
    if (++q == 0) {
      q = kTop;
      ++e;
    }
  }
  // The root's exponent is about half that of x, far inside the normal range, so Pack's range
  // checks are not needed.
  return Make(false, static_cast<unsigned>(e), q);
}

TSoftExtended Floor(TSoftExtended x) noexcept { return RoundToWhole(x, 1); }
TSoftExtended Ceil(TSoftExtended x) noexcept { return RoundToWhole(x, 2); }
TSoftExtended Trunc(TSoftExtended x) noexcept { return RoundToWhole(x, 3); }
TSoftExtended Rint(TSoftExtended x) noexcept { return RoundToWhole(x, 0); }
TSoftExtended NearbyInt(TSoftExtended x) noexcept { return RoundToWhole(x, 0); }
TSoftExtended RoundHalfAway(TSoftExtended x) noexcept { return RoundToWhole(x, 4); }

TSoftExtended Fmod(TSoftExtended a, TSoftExtended x) noexcept {
  const Class ca = ClassOf(a), cx = ClassOf(x);
  if (!IsNumber(ca) || !IsNumber(cx)) return PropagateNaN(a, x);
  if (ca == Class::Infinite || cx == Class::Zero) return InvalidResult();
  if (ca == Class::Zero || cx == Class::Infinite) return Canonical(a);
  const Unpacked ua = Unpack(a), ux = Unpack(x);
  if (ua.exponent < ux.exponent) return Canonical(a);
  // s_a 2^(e_a - e_x) modulo s_x, 64 bits of the shift at a time.
  u64 r = ua.significand % ux.significand;
  // Each round replaces r by r 2^s modulo the divisor, which drops only whole multiples, so the
  // result stays exact. For 7 and 2, d is 1 and r goes from 3 * 2^61 to 2^62, which stands for 1.
  for (int d = ua.exponent - ux.exponent; d > 0 && r != 0;) {
    const int s = d < 64 ? d : 64;
    r = static_cast<u64>((u128{r} << s) % ux.significand);
    d -= s;
  }
  // A zero remainder keeps the sign of a: Fmod(-6, 3) is -0.
  if (r == 0) return Zero(ua.negative);
  return Pack(ua.negative, ux.exponent + 64, r);
}

TSoftExtended Scalbn(TSoftExtended x, int e) noexcept {
  const Class c = ClassOf(x);
  if (!IsNumber(c)) return PropagateNaN(x, x);
  if (c != Class::Finite) return x;
  const Unpacked u = Unpack(x);
  // The limit prevents integer overflow for extreme e, yet exceeds the distance between the
  // smallest and largest exponents, so the result still ends as zero or infinity.
  const long shifted = static_cast<long>(u.exponent) + (e > 100000 ? 100000 : e < -100000 ? -100000 : e);
  return Pack(u.negative, static_cast<int>(shifted) + 64, u.significand);
}

TSoftExtended Frexp(TSoftExtended x, int* e) noexcept {
  *e = 0;
  const Class c = ClassOf(x);
  if (!IsNumber(c)) return PropagateNaN(x, x);
  if (c != Class::Finite) return x;
  const Unpacked u = Unpack(x);
  *e = u.exponent + 1;
  // The biased exponent kBias - 1 puts the significand in [1/2, 1): 8 has exponent 3 and gives m =
  // 1/2 with e = 4. Subnormals arrive normalized, so they need no case of their own.
  return Make(u.negative, kBias - 1, u.significand);
}

} // namespace soft

} // namespace polonaise
