// The kernel of the logarithms, shared by the functions built on ln x:
// x = 2^E m reduced twice by factors of few bits to 1 + r = m c1 c2 with
// |r| < 2^-13.98 (the generator scripts/tables/families/log.py checks the
// ranges), then ln x = E' ln 2 - ln c1 - ln c2 + r Q(r), summed in fixed
// point, or r Q(r) alone, relatively exact, where x is that close to 1.
#pragma once

#include "numeric/ExtendedMath_core.h"
#include "numeric/ExtendedMath_log_tables.h"

namespace polonaise::xmath {

namespace detail {

// H(r) and Q(r) = 1 - r/2 + r^2 H(r), with ln(1 + r) = r Q(r), for r of
// unit 2^-133 and |r| < 2^-13.98: H of unit 2^-64, within 2^-62, and Q of
// unit 2^-126, within 2^-110.
inline i64 LogTail(i128 r) { // H(r), unit 2^-64, by Horner's scheme
  using namespace tables;
  const i64 rv = static_cast<i64>(r >> 57); // unit 2^-76
  i64 h = kLogTail[4];
  for (int k = 3; k >= 0; --k) h = kLogTail[k] + (MulHiSigned(h, rv) >> 12);
  return h;
}

inline i128 LogQuotient(i128 r) {
  const i64 h = LogTail(r);
  // r^2 H(r) to within a few units of 2^-126, however small r is
  const u128 magnitude = static_cast<u128>(r < 0 ? -r : r);
  const u128 r2 = MulHi(magnitude, magnitude); // r^2, unit 2^-138
  const i128 r2h = MulHiSigned(static_cast<i128>(r2), static_cast<u64>(h)) - (h < 0 ? static_cast<i128>(r2) : 0);
  return (static_cast<i128>(1) << 126) - (r >> 8) + (r2h >> 12);
}

// (a b) >> 32 for |b| < 2^31, rounded down.
inline i128 MulShift32(i128 a, i64 b) { return (a >> 32) * b + ((static_cast<i128>(a & 0xFFFFFFFF) * b) >> 32); }

// The reduced argument of ln(m 2^(E - 127)): 1 + r = m c1 c2 2^-(E' - E),
// r of unit 2^-133, and the indices of c1 and c2.
struct Reduced {
  int i, i2, e; // e is E'
  i128 r;
};

// For a significand of 64 bits (m's low half zero): every step exact.
[[gnu::always_inline]] inline Reduced Reduce(u64 significand, int E) {
  using namespace tables;
  Reduced a;
  a.i = static_cast<int>(significand >> 56) & 127;
  a.e = E + (a.i == 127);
  const u128 m1 = Mul64(significand, kLogC1[a.i]);                      // 1 + r1, unit 2^-73
  const i128 r1 = static_cast<i128>(m1) - (static_cast<i128>(1) << 73); // |r1| < 2^66
  a.i2 = static_cast<int>((r1 + (static_cast<i128>(1) << 59)) >> 60);   // round(r1 2^13)
  const u64 c2 = kLogC2[a.i2 + kLogReach];
  const u128 m2 = Mul64(Lo(m1), c2) + (static_cast<u128>(Hi(m1) * c2) << 64); // 1 + r, unit 2^-105
  a.r = static_cast<i128>(m2 - (static_cast<u128>(1) << 105)) << 28;
  return a;
}

// For a significand of 128 bits: r within 2^-132 (m C1, of 138 bits, is cut
// to 134).
[[gnu::always_inline]] inline Reduced Reduce(u128 m, int E) {
  using namespace tables;
  Reduced a;
  a.i = static_cast<int>(Hi(m) >> 56) & 127;
  a.e = E + (a.i == 127);
  // 1 + r1 = m c1: r1 in unit 2^-133 is the low 128 bits of (m C1) >> 4, as
  // 2^133 is zero modulo 2^128 and |r1| < 2^126.
  const u64 c1 = kLogC1[a.i];
  const u128 lo = Mul64(Lo(m), c1);
  const u128 top = Mul64(Hi(m), c1) + Hi(lo); // (m C1) >> 64
  const i128 r1 = static_cast<i128>((top << 60) | (Lo(lo) >> 4));
  a.i2 = static_cast<int>((r1 + (static_cast<i128>(1) << 119)) >> 120); // round(r1 2^13)
  // 1 + r = (1 + r1) c2: r = r1 + r1 (c2 - 1) + (c2 - 1)
  const i64 d = static_cast<i64>(kLogC2[a.i2 + kLogReach]) - (i64{1} << 32); // c2 - 1, unit 2^-32
  a.r = r1 + MulShift32(r1, d) + (static_cast<i128>(d) << 101);
  return a;
}

// For a significand of 128 bits, cheaper: the exact reduction of its top
// half, then its bottom half's share of r, the bottom half times c1 c2 (a
// product of 43 bits), within 2^-133.
[[gnu::always_inline]] inline Reduced ReduceSplit(u128 m, int E) {
  using namespace tables;
  Reduced a = Reduce(Hi(m), E);
  const u64 c12 = u64{kLogC1[a.i]} * kLogC2[a.i2 + kLogReach]; // c1 c2, unit 2^-42
  a.r += static_cast<i128>(Mul64(Lo(m), c12) >> 36);           // Lo(m) 2^-127 c1 c2, unit 2^-133
  return a;
}

// Whether c1 c2 = 1 and E' = 0: ln x = ln(1 + r) alone.
inline bool NearOne(const Reduced& a) { return a.e == 0 && (a.i == 0 || a.i == 127) && a.i2 == 0; }

// ln of the reduced argument: E' ln 2 - ln c1 - ln c2 + r Q(r).
[[gnu::always_inline]] inline Signed LogOfReduced(const Reduced& a) {
  using namespace tables;
  const i128 q = LogQuotient(a.r);
  if (NearOne(a)) [[unlikely]] { // ln x = r Q(r)
    if (a.r == 0) return {};
    const Wide wr = Normalize(static_cast<u128>(a.r < 0 ? -a.r : a.r), -6); // |r| 2^-133
    return {Mul(wr, Normalize(static_cast<u128>(q), 1)), a.r < 0};
  }
  // E' ln 2 - ln c1 - ln c2 + r Q(r), unit 2^-113: at least 2^-14.1 in
  // magnitude and within 3 units (the tables' and the product's truncations,
  // |E'| 2^-114 for E' ln 2), so within 2^-97 relatively
  const i128 s = MulSmall(a.e, kLn2Unit113) + ((kLogL1[a.i].Signed() + kLogL2[a.i2 + kLogReach].Signed()) >> 12) +
                 (MulHiSigned(a.r << 7, static_cast<u128>(q)) >> 25);
  const u128 magnitude = static_cast<u128>(s < 0 ? -s : s);
  return {Normalize(magnitude, 14), s < 0};
}

// Q(r) = ln(1 + r) / r as LogQuotient, for the powers: 1 - r/2 + r^2/3 -
// r^3/4 in 128 bits and r^4 G(r) from a 64-bit Horner scheme (G of unit
// 2^-65, within 2^-64, times r^4 < 2^-55.9; the truncation is below
// 2^-129), Q of unit 2^-126 within 2^-119.
inline i128 LogQuotientFine(i128 r) {
  using namespace tables;
  static constexpr u128 kThird = Ratio(1, 3).m; // unit 2^-129
  static_assert(Ratio(1, 3).e == -2);
  const i64 rv = static_cast<i64>(r >> 57); // unit 2^-76
  i64 g = kLogTailFine[4];                  // G(r), unit 2^-65
  for (int k = 3; k >= 0; --k) g = kLogTailFine[k] + (MulHiSigned(g, rv) >> 12);
  const u128 magnitude = static_cast<u128>(r < 0 ? -r : r);      // |r|, unit 2^-133
  const u128 r2 = MulHi(magnitude, magnitude);                   // r^2, unit 2^-138
  const u128 r3 = MulHi(r2, magnitude);                          // |r|^3, unit 2^-143
  const u64 r2s = static_cast<u64>(r2 >> 47);                    // r^2, unit 2^-91 (below 2^63.1)
  const u64 r4 = Hi(Mul64(r2s, r2s));                            // r^4, unit 2^-118
  const i128 r4g = static_cast<i128>(g) * static_cast<i128>(r4); // r^4 G(r), unit 2^-183
  const i128 cube = static_cast<i128>(r3 >> 19);                 // |r|^3 / 4, unit 2^-126
  return (static_cast<i128>(1) << 126) - (r >> 8) + static_cast<i128>(MulHi(r2, kThird) >> 13) +
         (r < 0 ? cube : -cube) + (r4g >> 57);
}

// ln(1 + r) for the r of Reduce (unit 2^-133, |r| < 2^-13.98): r - r^2/2 +
// r^3 H(r), the same H as LogTail's by Estrin's scheme beside r^2 (a
// shorter chain than r Q(r)): unit 2^-133, within 2^-103 absolutely (H
// within 2^-62, r^3 cut to 64 bits of unit 2^-104), relatively within
// 2^-102 for |r| >= 2^-31.
inline i128 LogOnePlus(i128 r) {
  using namespace tables;
  const i64 rv = static_cast<i64>(r >> 57);                             // r, unit 2^-76
  const i64 r2v = MulHiSigned(rv, rv);                                  // r^2, unit 2^-88 (< 2^60.1)
  const i64 low = kLogTail[0] + (MulHiSigned(kLogTail[1], rv) >> 12);   // h0 + h1 r, unit 2^-64
  const i64 high = kLogTail[2] + (MulHiSigned(kLogTail[3], rv) >> 12) + // h2 + h3 r + h4 r^2
                   (MulHiSigned(kLogTail[4], r2v) >> 24);
  const i64 h = low + (MulHiSigned(high, r2v) >> 24); // H, unit 2^-64
  const u128 magnitude = static_cast<u128>(r < 0 ? -r : r);
  const u128 r2 = MulHi(magnitude, magnitude);                        // r^2, unit 2^-138 (< 2^110.1)
  const i128 r3 = MulHiSigned(r, static_cast<u64>(r2 >> 47));         // r^2 of unit 2^-91: r^3 of unit 2^-160
  const i128 r3h = static_cast<i128>(static_cast<i64>(r3 >> 56)) * h; // r^3 of unit 2^-104 (< 2^62.1), times H: 2^-168
  return r - static_cast<i128>(r2 >> 6) + (r3h >> 35);
}

// LogOfReduced from LogOnePlus: E' ln 2 - ln c1 - ln c2 + ln(1 + r), unit
// 2^-113, within 2^-103 absolutely; relatively within 2^-89 at worst (the
// sum near 2^-14, r near its largest), 2^-101 once the sum is at least 1/4,
// and 2^-102 where ln(1 + r) is alone (next to 1, |r| >= 2^-31).
[[gnu::always_inline]] inline Signed LogOfReducedShort(const Reduced& a) {
  using namespace tables;
  const i128 l = LogOnePlus(a.r);
  if (NearOne(a)) [[unlikely]] { // ln x = ln(1 + r), unit 2^-133
    if (l == 0) return {};
    return {Normalize(static_cast<u128>(l < 0 ? -l : l), -6), l < 0};
  }
  const i128 s =
      MulSmall(a.e, kLn2Unit113) + ((kLogL1[a.i].Signed() + kLogL2[a.i2 + kLogReach].Signed()) >> 12) + (l >> 20);
  const u128 magnitude = static_cast<u128>(s < 0 ? -s : s);
  return {Normalize(magnitude, 14), s < 0};
}

} // namespace detail

// ln(S 2^(E - 63)) for a significand S >= 2^63: within 2^-97 relatively
// (2^-110 where the argument is within 2^-14 of 1).
[[gnu::always_inline]] inline Signed LogOf(u64 significand, int E) {
  return detail::LogOfReduced(detail::Reduce(significand, E));
}

// ln(m 2^(E - 127)) for m >= 2^127, as precise.
inline Signed LogOf(u128 m, int E) { return detail::LogOfReduced(detail::Reduce(m, E)); }

// ln(S 2^(E - 63)) as LogOf, for the powers, which multiply it by an
// exponent of up to 2^14 / |ln x|: within 2^-109.5 relatively. The sum
// E' ln 2 - ln c1 - ln c2 + r Q(r) is in unit 2^-125 where |E'| <= 1 (the
// tables' rounding, 2^-124 in all, against |ln x| >= 2^-14.1 for E' = 0 and
// >= 2^-8 for E' = -1, the worst), in unit 2^-113 beyond (|ln x| > 0.69 and
// the error 2^-112.9 + |E'| 2^-114), and r Q(r) alone, within 2^-119, where
// x is within 2^-14 of 1.
[[gnu::always_inline]] inline Signed LogOfFine(u64 significand, int E) {
  using namespace tables;
  const detail::Reduced a = detail::Reduce(significand, E);
  const i128 q = detail::LogQuotientFine(a.r);
  if (detail::NearOne(a)) [[unlikely]] {
    if (a.r == 0) return {};
    const Wide wr = Normalize(static_cast<u128>(a.r < 0 ? -a.r : a.r), -6); // |r| 2^-133
    return {Mul(wr, Normalize(static_cast<u128>(q), 1)), a.r < 0};
  }
  // -ln c1 - ln c2 + r Q(r), unit 2^-125 (below 1 in magnitude)
  const i128 l =
      kLogL1[a.i].Signed() + kLogL2[a.i2 + kLogReach].Signed() + (MulHiSigned(a.r << 7, static_cast<u128>(q)) >> 13);
  const bool wide = static_cast<unsigned>(a.e + 1) > 2; // |E'| >= 2
  const int shift = wide ? 12 : 0;                      // the sum in unit 2^-(125 - shift)
  const i128 s = MulSmall(a.e, wide ? kLn2Unit113 : kLn2Unit125) + (l >> shift);
  const u128 magnitude = static_cast<u128>(s < 0 ? -s : s);
  return {Normalize(magnitude, 2 + shift), s < 0};
}

// The same in fewer and shorter steps, its argument reduced from its
// halves (ReduceSplit) and ln(1 + r) from LogOnePlus: as precise as
// LogOfReducedShort states.
[[gnu::always_inline]] inline Signed LogOfSplit(u128 m, int E) {
  return detail::LogOfReducedShort(detail::ReduceSplit(m, E));
}

} // namespace polonaise::xmath
