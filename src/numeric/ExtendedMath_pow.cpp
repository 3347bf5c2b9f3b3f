// The power, from the kernel of ExtendedMath_pow.h where the power is not a
// short dyadic number (those are computed exactly), and the hypotenuse, from
// the exact sum of the squares in integers.
#include "numeric/ExtendedMath_pow.h"
#include "numeric/ExtendedMath.h"

#include <bit>
#include <limits>

namespace polonaise::xmath {

namespace {

constexpr u64 kTop = u64{1} << 63;

// |v|: v's bits with the sign cleared, read and written where v lies.
TExtended Magnitude(TExtended v) {
  Stored s;
  std::memcpy(&s, &v, sizeof s);
  s.signExponent &= 0x7FFF;
  std::memcpy(static_cast<void*>(&v), &s, sizeof s);
  return v;
}

// ---- the power ------------------------------------------------------------------

// Whether a finite y is a whole number, and an odd one.
struct Parity {
  bool whole, odd;
};

Parity ParityOf(const Fields& y) {
  if (y.kind != Fields::Finite) return {true, false}; // zero, and the infinities as C counts them
  if (y.exponent >= 64) return {true, false};
  if (y.exponent < 0) return {false, false};
  const int fraction = 63 - y.exponent; // the bits below the unit
  const bool whole = (y.significand & ((u64{1} << fraction) - 1)) == 0;
  return {whole, whole && ((y.significand >> fraction) & 1)};
}

// floor(sqrt(n)), exact: a double-precision seed, corrected.
u64 WholeRoot(u64 n) {
  u64 s = static_cast<u64>(__builtin_sqrt(static_cast<double>(n)));
  while (Mul64(s, s) > n) --s;
  while (Mul64(s + 1, s + 1) <= n) ++s;
  return s;
}

// v m, or false where it reaches 2^192.
bool MulWord(U192& v, u64 m) {
  const u128 lo = Mul64(v.lo, m);
  const u128 mid = Mul64(Lo(v.hi), m) + Hi(lo);
  const u128 top = Mul64(Hi(v.hi), m) + Hi(mid);
  if (Hi(top) != 0) return false;
  v = {U128(Lo(top), Lo(mid)), Lo(lo)};
  return true;
}

// The integer v 2^p (v nonzero, below 2^192) rounded once, exactly.
TExtended RoundWhole(bool negative, U192 v, i64 p) {
  int z = 0;
  while (Hi(v.hi) == 0) { // whole words first: Normalize shifts by less than 64
    v = {v.hi << 64 | v.lo, 0};
    z += 64;
  }
  int shift;
  v = Normalize(v, shift);
  const i64 e = p - z - shift + 191; // v 2^p = v' 2^(e - 191)
  const int clamped = static_cast<int>(e < -40000 ? -40000 : e > 40000 ? 40000 : e);
  return Round(negative, v.hi, clamped, v.lo != 0);
}

// |b|^y where it is a dyadic number of at most 192 bits, rounded exactly.
// With b = M 2^P (M odd) and y = N 2^-k (N odd): where M = 1, 2^(P y) when
// P y is whole; otherwise the power is dyadic only for y > 0, M a 2^k-th
// power and P a multiple of 2^k, |b|^y = (M^(2^-k))^N 2^(P N 2^-k), which
// has at most 192 bits only for y < 128 and k <= 5 (M^(2^-k) >= 3). False
// where the power is not such a number: the approximation rounds it (it is
// neither representable nor a midpoint).
bool ExactPower(const Fields& b, const Fields& y, bool negative, TExtended& result) {
  const int bz = std::countr_zero(b.significand), yz = std::countr_zero(y.significand);
  const int q = y.exponent - 63 + yz; // y = N 2^q
  const bool powerOfTwo = b.significand == kTop;
  if (!powerOfTwo && (y.negative || y.exponent > 6 || q < -5)) [[likely]]
    return false;
  i64 P = b.exponent - 63 + bz;
  const u64 N = y.significand >> yz;
  if (powerOfTwo) { // 2^(P y), P = b.exponent
    if (q < 0 && (q < -14 || (P & ((i64{1} << -q) - 1)) != 0)) return false;
    // t = P y; for q > 40 (|t| > 2^40 unless P = 0), its sign times 2^100
    i128 t = q < 0    ? static_cast<i128>(P >> -q) * N
             : q > 40 ? (static_cast<i128>(P > 0) - static_cast<i128>(P < 0)) << 100
                      : static_cast<i128>(P) * N << q;
    if (y.negative) t = -t;
    const i64 clamped = t < -40000 ? -40000 : t > 40000 ? 40000 : static_cast<i64>(t);
    result = Round(negative, static_cast<u128>(1) << 127, static_cast<int>(clamped));
    return true;
  }
  const int k = q < 0 ? -q : 0;
  const u64 whole = y.significand >> (63 - y.exponent - k); // y 2^k
  u64 M = b.significand >> bz;
  for (int i = 0; i < k; ++i) {
    if (P & 1) return false;
    const u64 root = WholeRoot(M);
    if (root * root != M) return false;
    M = root;
    P /= 2;
  }
  if (whole * static_cast<u64>(63 - std::countl_zero(M)) >= 192) return false; // M^whole >= 2^192
  U192 v{0, M};
  for (u64 i = 1; i < whole; ++i)
    if (!MulWord(v, M)) return false;
  result = RoundWhole(negative, v, P * static_cast<i64>(whole));
  return true;
}

// pow where an argument is a zero, an infinity or a NaN (C99 Annex F, and
// IEEE 754 for pow(+-0, -inf): +inf without a flag).
TExtended PowSpecial(TExtended x, TExtended y, const Fields& b, const Fields& p) {
  constexpr TExtended kInfinity = std::numeric_limits<TExtended>::infinity();
  const bool one = b.kind == Fields::Finite && b.significand == kTop && b.exponent == 0; // |x| = 1
  if (p.kind == Fields::Zero || (one && !b.negative)) return 1.0L;
  if (b.kind == Fields::NaN || p.kind == Fields::NaN) return x + y;
  if (p.kind == Fields::Infinite) {
    if (one) return 1.0L;                                                                           // (-1)^+-inf
    const bool above = b.kind == Fields::Infinite || (b.kind == Fields::Finite && b.exponent >= 0); // |x| > 1
    return above != p.negative ? kInfinity : 0.0L;
  }
  const bool negative = b.negative && ParityOf(p).odd;
  if (b.kind == Fields::Zero) {
    if (p.negative) return PoleResult(negative);
    return negative ? -0.0L : 0.0L;
  }
  // x is an infinity, y finite and nonzero
  if (p.negative) return negative ? -0.0L : 0.0L;
  return negative ? -kInfinity : kInfinity;
}

// ---- the hypotenuse --------------------------------------------------------------

// floor(sqrt(n)) for 0 < n < 2^128, exact.
u64 WholeRoot(u128 n) {
  const int z = LeadingZeros(n) >> 1; // n 4^z in [2^126, 2^128)
  u64 s = static_cast<u64>(RootOf(n << (2 * z)) >> (64 + z));
  while (Mul64(s, s) > n) --s;
  while (s + 1 != 0 && Mul64(s + 1, s + 1) <= n) ++s;
  return s;
}

// sqrt(m) for m in [2^126, 2^128) in 64.64 fixed point, within 2^25 units,
// for a rounding that decides exactly where the root is that close to a
// midpoint. As RootOf without its Newton step on 1/sqrt, which shortens the
// chain of dependent products: the double-precision root r and 1/r (both
// within 2^-52 relatively; r a little below, so that it converts) give the
// leading 64 bits R and 1/R, and R + (m - R^2) / (2 R) is within 2^24.5 units.
u128 HypotRoot(u128 m) {
  const double a = static_cast<double>(static_cast<i64>(Hi(m) >> 1)) * 0x1p-61; // m 2^-126 in [1, 4]
  const double r = __builtin_sqrt(a);
  const u64 R = static_cast<u64>(static_cast<i64>(r * 0x1p62 - 0x1p10)) << 1; // below 2^64
  const u64 y = static_cast<u64>(static_cast<i64>(0x1p62 / r)) << 1;          // 2^126 / R, unit 2^-63
  const i128 rest = static_cast<i128>(m - Mul64(R, R));                       // below 2^79 in magnitude
  const i128 low = MulHiSigned(rest, y) * 2;                                  // rest / (2 R), unit 2^-64
  const u128 root = (static_cast<u128>(R) << 64) + static_cast<u128>(low);
  // beyond 2^128 only where sqrt(m) is within 2^-39 of 2^64 (it rounds to 2^64)
  return low > 0 && root >> 64 < R ? ~static_cast<u128>(0) : root;
}

// hypot of two subnormal numbers a = A 2^-16445 and b = B 2^-16445: the
// whole number nearest to sqrt(A^2 + B^2) (never a tie: (s + 1/2)^2 is not
// whole), of unit 2^-16445 and below 2^64.
TExtended HypotSubnormal(const Fields& a, const Fields& b) {
  const u64 A = a.significand >> (kMinExponent - a.exponent);
  const u64 B = b.significand >> (kMinExponent - b.exponent);
  const u128 n = Mul64(A, A) + Mul64(B, B);
  u64 s = WholeRoot(n);
  s += n - Mul64(s, s) > s; // n > s^2 + s: beyond (s + 1/2)^2
  return Join(false, s >> 63 ? 1 : 0, s);
}

TExtended HypotSpecial(TExtended x, TExtended y, const Fields& a, const Fields& b) {
  if (a.kind == Fields::Infinite || b.kind == Fields::Infinite) return std::numeric_limits<TExtended>::infinity();
  if (a.kind == Fields::NaN || b.kind == Fields::NaN) return x + y;
  return a.kind == Fields::Zero ? Magnitude(y) : Magnitude(x); // hypot(a, 0) = |a|
}

} // namespace

TExtended Pow(TExtended x, TExtended y) noexcept {
  const Fields b = Split(x), p = Split(y);
  if (b.kind != Fields::Finite || p.kind != Fields::Finite) [[unlikely]]
    return PowSpecial(x, y, b, p);
  bool negative = false;
  if (b.negative) {
    const Parity parity = ParityOf(p);
    if (!parity.whole) return InvalidResult();
    negative = parity.odd;
  }
  if (TExtended exact; ExactPower(b, p, negative, exact)) return exact;
  const Power r = PowOf(b, {FromFields(p), p.negative});
  if (r.range == Power::Within) [[likely]]
    return RoundInexact(negative, r.v, r.e);
  if (r.range == Power::Above) return Overflow(negative);
  return negative ? -0.0L : 0.0L;
}

TExtended Hypot(TExtended x, TExtended y) noexcept {
  const Fields fx = Split(x), fy = Split(y);
  if (fx.kind != Fields::Finite || fy.kind != Fields::Finite) [[unlikely]]
    return HypotSpecial(x, y, fx, fy);
  // a the argument of the larger exponent, by masks rather than branches
  // (which is the larger is as good as random)
  const u64 swap = -static_cast<u64>(fx.exponent < fy.exponent);
  const u64 sa = fx.significand ^ ((fx.significand ^ fy.significand) & swap), sb = fx.significand ^ fy.significand ^ sa;
  const int ea = fx.exponent ^ ((fx.exponent ^ fy.exponent) & static_cast<int>(swap)),
            eb = fx.exponent ^ fy.exponent ^ ea;
  const int d = ea - eb;
  // b/a < 2^(1 - d): beyond d = 32, sqrt(a^2 + b^2) is within 2^-65 |a| of |a|
  if (d > 32) [[unlikely]]
    return Magnitude(swap ? y : x);
  if (ea < kMinExponent) [[unlikely]]
    return HypotSubnormal(swap ? fy : fx, swap ? fx : fy);
  // a^2 + b^2 = S 2^(2 eb - 126) with S = sa^2 4^d + sb^2 (below 2^192), and
  // S = S' 4^j + rest, S' in [2^126, 2^128): j = d, or d + 1 where
  // sa^2 + floor(sb^2 / 4^d) carries beyond 2^128
  const u128 a2 = Mul64(sa, sa), b2 = Mul64(sb, sb);
  const u128 sum = a2 + (b2 >> (2 * d));
  const u64 carry = sum < a2;
  const u128 mask = static_cast<u128>(-carry) | static_cast<u128>(-carry) << 64;
  const u128 top = (sum & ~mask) | (((sum >> 2) | static_cast<u128>(1) << 126) & mask);
  const int j = d + static_cast<int>(carry);
  // sqrt(S') in 64.64 fixed point within 2^25 units (the rest moves it by
  // less than one); below 2^127 only where sqrt(S') rounds to 2^63
  u128 root = HypotRoot(top);
  root = root >> 127 ? root : static_cast<u128>(1) << 127;
  if (Lo(root) - (kTop - (u64{1} << 26)) > (u64{1} << 27)) [[likely]] // not within 2^26 units of a midpoint
    return Round(false, root, j + eb);
  // s + 1/2 against sqrt(S / 4^j): 4 (S - (s^2 + s) 4^j) against 4^j, both
  // small (the difference below 2^94), from S exact in 192 bits
  const U192 S = Add(Place(a2, 2 * d), U192{b2 >> 64, Lo(b2)});
  const u64 s = Hi(root);
  const U192 D = Sub(S, Place(Mul64(s, s) + s, 2 * j));
  const i128 above = (static_cast<i128>(D.hi << 64 | D.lo) << 2) - (static_cast<i128>(1) << 2 * j);
  return Round(false, U128(s, above > 0 ? kTop + 1 : above < 0 ? kTop - 1 : kTop), j + eb);
}

} // namespace polonaise::xmath
