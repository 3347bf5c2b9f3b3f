// The integer arithmetic under the extended functions (ExtendedMath.h).
//
// Every function of that library computes with integers only: the argument's
// fields are read as integers, the function is approximated in fixed point
// or in the wide numbers below, and the result is rounded once, to nearest
// with ties to even, into the 80-bit format. Integer operations are exact and
// the same on every processor, so the result is a function of the argument's
// bits alone: no floating-point instruction, mode or flag takes part, except
// where a result overflows (an overflowing product raises the overflow flag,
// as the x87 unit would for the same result).
//
// Units are written in the comments as "unit 2^-k": an integer n of unit
// 2^-k stands for n 2^-k.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include <polonaise/mathematica.h>

namespace polonaise::xmath {

using polonaise::TExtended;

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u128 = unsigned __int128;
using i128 = __int128;

constexpr u128 U128(u64 hi, u64 lo) { return static_cast<u128>(hi) << 64 | lo; }

// A 128-bit constant of a table as two words, high first (two's complement
// for a signed one).
struct Words {
  u64 hi, lo;
  constexpr u128 Unsigned() const { return U128(hi, lo); }
  constexpr i128 Signed() const { return static_cast<i128>(U128(hi, lo)); }
};
constexpr u64 Hi(u128 v) { return static_cast<u64>(v >> 64); }
constexpr u64 Lo(u128 v) { return static_cast<u64>(v); }
constexpr u128 Mul64(u64 a, u64 b) { return static_cast<u128>(a) * b; }
constexpr u64 MulHi64(u64 a, u64 b) { return Hi(Mul64(a, b)); }
// The signed high half: (a b) >> 64, rounded towards minus infinity.
constexpr i64 MulHiSigned(i64 a, i64 b) { return static_cast<i64>((static_cast<i128>(a) * b) >> 64); }

// (a b) >> 64 for a of 128 bits: at most 1 below the exact quotient.
constexpr u128 MulHi(u128 a, u64 b) { return Mul64(Hi(a), b) + Hi(Mul64(Lo(a), b)); }

// (a b) >> 128 for a and b of 128 bits: the product of the low halves is left
// out, so the result is at most 3 below the exact quotient.
constexpr u128 MulHi(u128 a, u128 b) {
  const u128 hh = Mul64(Hi(a), Hi(b));
  const u128 hl = Mul64(Hi(a), Lo(b));
  const u128 lh = Mul64(Lo(a), Hi(b));
  const u128 middle = static_cast<u128>(Hi(hl)) + Hi(lh) + ((static_cast<u128>(Lo(hl)) + Lo(lh)) >> 64);
  return hh + middle;
}

// The signed products (a b) >> 64 and (a b) >> 128 of a signed a and an
// unsigned b, to within 1 and 3 below: a = u - 2^128 [a < 0] for u the bits
// of a, so that a b = u b - 2^128 b [a < 0] (by a mask of a's sign: signs
// are as good as random, and a branch would mispredict).
constexpr i128 MulHiSigned(i128 a, u64 b) {
  const u128 product = MulHi(static_cast<u128>(a), b);
  return static_cast<i128>(product - (static_cast<u128>(static_cast<u64>(a >> 127) & b) << 64));
}
constexpr i128 MulHiSigned(i128 a, u128 b) {
  return static_cast<i128>(MulHi(static_cast<u128>(a), b) - (static_cast<u128>(a >> 127) & b));
}

// a b for a small signed a (|a b| < 2^127), in two products.
constexpr i128 MulSmall(i64 a, u128 b) {
  const u128 low = Mul64(static_cast<u64>(a), Lo(b)) - (a < 0 ? static_cast<u128>(Lo(b)) << 64 : 0);
  return static_cast<i128>(low + (static_cast<u128>(static_cast<u64>(a) * Hi(b)) << 64));
}

// Shifts that accept any count, 128 and beyond giving zero.
constexpr u128 ShiftRight(u128 v, int n) { return n >= 128 ? 0 : v >> n; }
constexpr u128 ShiftLeft(u128 v, int n) { return n >= 128 ? 0 : v << n; }

constexpr int LeadingZeros(u128 v) { return Hi(v) != 0 ? std::countl_zero(Hi(v)) : 64 + std::countl_zero(Lo(v)); }

// ---- the fields of an extended real -----------------------------------------

inline constexpr int kExponentBias = 16383;
inline constexpr int kMaxExponent = 16383;  // of the largest finite value, below 2^16384
inline constexpr int kMinExponent = -16382; // of the smallest normal value

// An extended real read as integers. For a finite nonzero value,
// significand 2^(exponent - 63) is its magnitude with the significand's top
// bit set; a subnormal is normalized (its exponent below kMinExponent).
struct Fields {
  enum Kind { Zero, Finite, Infinite, NaN };
  u64 significand = 0;
  int exponent = 0;
  bool negative = false;
  Kind kind = Zero;
};

// The bytes of an extended real: significand, then sign and exponent.
struct Stored {
  u64 significand;
  std::uint16_t signExponent;
  std::uint16_t padding[3];
};
static_assert(sizeof(Stored) == sizeof(TExtended), "the 80-bit format in 16 bytes");

inline Fields Split(TExtended x) {
  static_assert(std::numeric_limits<TExtended>::digits == 64, "the 80-bit format");
  // Read as integers where x lies (not through a floating-point register).
  u64 significand;
  std::uint16_t signExponent;
  std::memcpy(&significand, &x, sizeof significand);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&x) + 8, sizeof signExponent);
  Fields f;
  f.negative = signExponent >> 15;
  const int biased = signExponent & 0x7FFF;
  if (biased == 0x7FFF) [[unlikely]] {
    f.kind = significand << 1 == 0 ? Fields::Infinite : Fields::NaN;
    return f;
  }
  if (significand == 0) return f; // a zero (or a pseudo-denormal zero)
  f.kind = Fields::Finite;
  if (biased == 0) [[unlikely]] { // subnormal: 2^-16382 below the integer bit
    const int shift = std::countl_zero(significand);
    f.significand = significand << shift;
    f.exponent = kMinExponent - shift;
  } else {
    f.significand = significand;
    f.exponent = biased - kExponentBias;
  }
  return f;
}

// The extended real with these stored fields (biased exponent, sign).
inline TExtended Join(bool negative, int biased, u64 significand) {
  // (__builtin_bit_cast: Emscripten's C++ library has no std::bit_cast yet)
  return __builtin_bit_cast(
      TExtended, (Stored{significand, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased), {0, 0, 0}}));
}

// The largest finite value times 2: infinity with the overflow flag raised,
// as the x87 unit raises it for a result beyond the range.
inline TExtended Overflow(bool negative) {
  volatile TExtended largest = std::numeric_limits<TExtended>::max();
  const TExtended r = largest * 2.0L;
  return negative ? -r : r;
}

// m 2^(e - 127) rounded to nearest, ties to even, with the given sign; m's
// top bit must be set, and sticky says whether the exact value lies beyond
// m (anything nonzero below its last bit). Results below the normal range
// are rounded once, at their own precision, as the x87 unit rounds them.
inline TExtended Round(bool negative, u128 m, int e, bool sticky = false) {
  constexpr u64 kHalf = u64{1} << 63;
  int biased = e + kExponentBias;
  if (biased >= 1) [[likely]] {
    // Without branches: the bits below the last place are as good as random.
    u64 significand = Hi(m);
    const u64 rest = Lo(m);
    const u64 up = static_cast<u64>(rest > kHalf) | (static_cast<u64>(rest == kHalf) & (sticky | (significand & 1)));
    significand += up;
    const bool carry = significand == 0; // 2^64: the next binade
    significand |= static_cast<u64>(carry) << 63;
    biased += carry;
    if (biased >= 0x7FFF) [[unlikely]]
      return Overflow(negative);
    return Join(negative, biased, significand);
  }
  // Subnormal: the significand holds the bits of weight 2^-16445 and above.
  const int shift = 1 - biased; // >= 1
  if (shift > 65) return Join(negative, 0, 0);
  const u128 kept = ShiftRight(m, shift);
  const bool lostBelow = sticky || ShiftLeft(m, 128 - shift) != 0;
  u64 significand = Hi(kept);
  const u64 rest = Lo(kept);
  if (rest > kHalf || (rest == kHalf && (lostBelow || (significand & 1))))
    ++significand; // may reach 2^63: the smallest normal value, stored the same way
  return Join(negative, significand >> 63 ? 1 : 0, significand);
}

// ---- wide numbers -------------------------------------------------------------

// A positive real m 2^(e - 127) with a 128-bit significand, m's top bit set.
// Products and sums are truncated: each operation is within a few units of
// 2^-126 of the exact result, relatively.
struct Wide {
  u128 m = 0;
  int e = 0;
};

// num / den as a wide number, rounded down (for constants such as 1/6).
constexpr Wide Ratio(u64 num, u64 den) {
  int e = 0;
  u128 n = num, d = den;
  while (n >= 2 * d) d <<= 1, ++e; // then num / den = (n / d) 2^e, n / d in [1, 2)
  while (n < d) n <<= 1, --e;
  u128 q = 0; // floor((n / d) 2^127), by long division
  for (int i = 0; i < 128; ++i) {
    q <<= 1;
    if (n >= d) n -= d, q |= 1;
    n <<= 1;
  }
  return {q, e};
}

inline Wide FromFields(const Fields& f) { return {static_cast<u128>(f.significand) << 64, f.exponent}; }

// m 2^(e - 127) for any nonzero m.
inline Wide Normalize(u128 m, int e) {
  const int z = LeadingZeros(m);
  return {m << z, e - z};
}

inline Wide Mul(Wide a, Wide b) {
  const u128 p = MulHi(a.m, b.m); // in [2^126, 2^128)
  if (p >> 127) return {p, a.e + b.e + 1};
  return {p << 1, a.e + b.e};
}

inline Wide Mul(Wide a, u64 b, int be) { // b 2^(be - 63), b's top bit set
  const u128 p = MulHi(a.m, b);
  if (p >> 127) return {p, a.e + be + 1};
  return {p << 1, a.e + be};
}

// a + b; either may be zero (m = 0).
inline Wide Add(Wide a, Wide b) {
  if (a.m == 0) return b;
  if (b.m == 0) return a;
  if (a.e < b.e) std::swap(a, b);
  const u128 low = ShiftRight(b.m, a.e - b.e);
  const u128 sum = a.m + low;
  if (sum < a.m) return {(sum >> 1) | (static_cast<u128>(1) << 127), a.e + 1};
  return {sum, a.e};
}

// a - b for a >= b; zero (m = 0) when they are equal.
inline Wide Sub(Wide a, Wide b) {
  if (b.m == 0) return a;
  const u128 low = ShiftRight(b.m, a.e - b.e);
  const u128 difference = a.m - low;
  if (difference == 0) return {};
  return Normalize(difference, a.e);
}

// floor((hi 2^64 + lo) / d) for hi < d, with the remainder (one hardware
// division where there is one).
inline u64 DivideWord(u64 hi, u64 lo, u64 d, u64& remainder) {
#if defined(__x86_64__)
  u64 quotient;
  __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(lo), "d"(hi), "r"(d));
  return quotient;
#else
  const u128 n = U128(hi, lo);
  remainder = static_cast<u64>(n % d);
  return static_cast<u64>(n / d);
#endif
}

namespace detail {
// floor((r 2^64 + next) / b) for r < b and b >= 2^127, and the remainder,
// which replaces r: one digit of a long division (Knuth's algorithm D).
inline u64 QuotientDigit(u128& r, u64 next, u128 b) {
  const u64 bh = Hi(b), bl = Lo(b);
  u64 q;
  u128 rest;         // r's top two words minus q bh, while below 2^64 it can test q against bl
  if (Hi(r) >= bh) { // then Hi(r) == bh: the estimate 2^64 - 1, at most 2 high
    q = ~u64{0};
    rest = r - Mul64(q, bh);
  } else {
    u64 rem;
    q = DivideWord(Hi(r), Lo(r), bh, rem);
    rest = rem;
  }
  while (Hi(rest) == 0 && Mul64(q, bl) > U128(Lo(rest), next)) {
    --q;
    rest += bh;
  }
  // The remainder is below b, so its value modulo 2^128 is the value itself.
  r = U128(Lo(r), next) - (Mul64(q, bh) << 64) - Mul64(q, bl);
  return q;
}
} // namespace detail

// a / b, truncated: within 2^-126 of the exact quotient, relatively.
inline Wide Div(Wide a, Wide b) {
  u128 r = a.m;
  int e = a.e - b.e - 1;
  if (r >= b.m) { // the quotient below 1: the lost bit weighs 2^-128
    r >>= 1;
    ++e;
  }
  const u64 q1 = detail::QuotientDigit(r, 0, b.m);
  const u64 q2 = detail::QuotientDigit(r, 0, b.m);
  return Normalize(U128(q1, q2), e); // r / b.m in [1/2, 1): q1's top bit is set
}

// sqrt(m) for m >= 2^126 in 64.64 fixed point (so in [2^127, 2^128)), within
// 2^6 units of the exact root.
inline u128 RootOf(u128 m) {
  // y ~ 1/sqrt(a) for a = m 2^-126 in [1, 4), in units of 2^-63: from the
  // double-precision root (a seed: the exact remainder below corrects it),
  // then one Newton step y + y (1 - a y^2) / 2, with 1 - a y^2 in 128 bits.
  const u64 top = Hi(m); // a in units of 2^-62, converted from a signed half (no branch on the top bit)
  const double seed = 1.0 / __builtin_sqrt(static_cast<double>(static_cast<i64>(top >> 1)) * 0x1p-61);
  u64 y = static_cast<u64>(static_cast<i64>(seed * 0x1p62)) << 1;
  const i128 rest1 = (static_cast<i128>(1) << 124) - static_cast<i128>(MulHi(Mul64(y, y), top)); // 1 - a y^2, 2^-124
  y += static_cast<u64>(MulHiSigned(rest1, y) >> 61);
  // root ~ sqrt(m) = m y 2^-126, within 2^-62 relatively; then
  // sqrt(m) = root + (m - root^2) / (2 root) - O(2^-125 root).
  const u64 root = static_cast<u64>(MulHi(m, y) >> 62);
  const i128 rest = static_cast<i128>(m - Mul64(root, root)); // small, of either sign
  // rest / (2 root) in units of 2^-64: rest y 2^-63 (1/root = y 2^-126)
  const i128 low = MulHiSigned(rest, y) * 2;
  return (static_cast<u128>(root) << 64) + static_cast<u128>(low);
}

// ---- sums beyond 128 bits ----------------------------------------------------------

// A 192-bit fixed-point number hi 2^64 + lo, for the leading terms of a
// series that must be added exactly: where they put the result on a
// midpoint, the next term decides the rounding.
struct U192 {
  u128 hi = 0;
  u64 lo = 0;
};

inline U192 Add(U192 a, U192 b) {
  const u64 lo = a.lo + b.lo;
  return {a.hi + b.hi + (lo < a.lo), lo};
}

inline U192 Sub(U192 a, U192 b) {
  const u64 lo = a.lo - b.lo;
  return {a.hi - b.hi - (a.lo < b.lo), lo};
}

// m 2^s, truncated (the caller makes sure that it is below 2^192).
inline U192 Place(u128 m, int s) {
  if (s >= 64) return {m << (s - 64), 0};
  if (s >= 0) return {ShiftRight(m, 64 - s), s == 0 ? Lo(m) : Lo(m) << s};
  const u128 kept = ShiftRight(m, -s);
  return {kept >> 64, Lo(kept)};
}

// A wide number w placed in units of 2^-k, truncated.
inline U192 Place(Wide w, int k) { return Place(w.m, w.e - 127 + k); }

// v shifted up until its top bit is set (v.hi nonzero), and the shift.
inline U192 Normalize(U192 v, int& shift) {
  shift = LeadingZeros(v.hi);
  if (shift == 0) return v;
  return {(v.hi << shift) | (v.lo >> (64 - shift)), v.lo << shift};
}

// v 2^(e - 191), v's top bit set, rounded as Round does, for the
// approximation v of a value that is never exactly on its grid (nonzero
// bits lie below v, as for every transcendental value).
inline TExtended RoundInexact(bool negative, U192 v, int e) { return Round(negative, v.hi, e, true); }

} // namespace polonaise::xmath
