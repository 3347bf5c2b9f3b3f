// The integer arithmetic under the extended functions: rounding into the
// 80-bit format (against the conversions of the compiler's run-time library
// and the x87 unit's own scaling, which round once), the fields of every
// kind of value, and the wide quotients and the roots against exact integer
// checks.
#include "numeric/Wide.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "support/Numeric.h"

namespace polonaise::xmath {
namespace {

using test::Describe;
using test::SameBits;

TEST(WideFields, EveryKindOfValue) {
  const struct {
    long double x;
    Fields::Kind kind;
    bool negative;
    u64 significand;
    int exponent;
  } rows[] = {
      {0.0L, Fields::Zero, false, 0, 0},
      {-0.0L, Fields::Zero, true, 0, 0},
      {1.0L, Fields::Finite, false, u64{1} << 63, 0},
      {-3.0L, Fields::Finite, true, u64{3} << 62, 1},
      {LDBL_MIN, Fields::Finite, false, u64{1} << 63, -16382},
      {LDBL_TRUE_MIN, Fields::Finite, false, u64{1} << 63, -16445}, // normalized
      {LDBL_MAX, Fields::Finite, false, ~u64{0}, 16383},
      {std::numeric_limits<long double>::infinity(), Fields::Infinite, false, 0, 0},
      {-std::numeric_limits<long double>::quiet_NaN(), Fields::NaN, true, 0, 0},
  };
  for (const auto& row : rows) {
    const Fields f = Split(row.x);
    EXPECT_EQ(f.kind, row.kind) << Describe(row.x);
    EXPECT_EQ(f.negative, row.negative) << Describe(row.x);
    if (row.kind != Fields::Finite) continue;
    EXPECT_EQ(f.significand, row.significand) << Describe(row.x);
    EXPECT_EQ(f.exponent, row.exponent) << Describe(row.x);
    EXPECT_TRUE(SameBits(Round(f.negative, static_cast<u128>(f.significand) << 64, f.exponent), row.x));
  }
}

// m 2^(e - 127) rounded once: m converted (correctly rounded by the
// compiler's run-time library) when it is exact in 64 bits, then scaled by
// the x87 unit, which rounds subnormal results once.
long double Expected(u128 m, int e) { return std::ldexp(static_cast<long double>(m), e - 127); }

TEST(WideRound, ToNearestTiesToEvenInEveryRange) {
  std::mt19937_64 g(3);
  for (int i = 0; i < 200000; ++i) {
    // normal results: any 128-bit significand, rounded by the conversion
    u128 m = U128(g() | (u64{1} << 63), g());
    if (i % 4 == 1) m = U128(Hi(m), u64{1} << 63);                   // a tie
    if (i % 4 == 2) m = U128(Hi(m) | 1, (u64{1} << 63) + (g() & 1)); // a tie, or just above
    const int e = static_cast<int>(g() % 32000) - 16000;
    ASSERT_TRUE(SameBits(Round(false, m, e), Expected(m, e))) << std::hex << Hi(m) << " " << Lo(m) << " " << e;
    ASSERT_TRUE(SameBits(Round(true, m, e), -Expected(m, e)));
  }
  for (int i = 0; i < 200000; ++i) {
    // subnormal results: 64 significant bits, so that only the scaling rounds
    const u128 m = static_cast<u128>(g() | (u64{1} << 63)) << 64;
    const int e = -16382 - static_cast<int>(g() % 70);
    ASSERT_TRUE(SameBits(Round(false, m, e), Expected(m, e))) << std::hex << Hi(m) << " " << std::dec << e;
  }
  // A sticky bit breaks a tie upwards, in both ranges.
  EXPECT_TRUE(SameBits(Round(false, U128(u64{1} << 63, u64{1} << 63), 0, true), 1.0L + 0x1p-63L));
  EXPECT_TRUE(SameBits(Round(false, U128(u64{1} << 63, 0), -16446), 0.0L)); // half the smallest subnormal
  EXPECT_TRUE(SameBits(Round(false, U128(u64{1} << 63, 0), -16446, true), LDBL_TRUE_MIN));
  // Carrying into the next binade, and beyond the largest value.
  EXPECT_TRUE(SameBits(Round(false, U128(~u64{0}, ~u64{0}), 0), 2.0L));
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_TRUE(std::isinf(Round(false, U128(~u64{0}, ~u64{0}), 16383)));
  EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
}

// The 256-bit product a b as hi 2^128 + lo.
void Product(u128 a, u128 b, u128& hi, u128& lo) {
  const u128 ll = Mul64(Lo(a), Lo(b)), lh = Mul64(Lo(a), Hi(b)), hl = Mul64(Hi(a), Lo(b)), hh = Mul64(Hi(a), Hi(b));
  const u128 middle = static_cast<u128>(Hi(ll)) + Lo(lh) + Lo(hl);
  lo = (middle << 64) | Lo(ll);
  hi = hh + Hi(lh) + Hi(hl) + Hi(middle);
}

bool LessOrEqual(u128 h1, u128 l1, u128 h2, u128 l2) { return h1 < h2 || (h1 == h2 && l1 <= l2); }

TEST(WideArithmetic, QuotientsAreTruncatedExactly) {
  std::mt19937_64 g(5);
  for (int i = 0; i < 200000; ++i) {
    const Wide a{U128(g() | (u64{1} << 63), g()), static_cast<int>(g() % 200) - 100};
    const Wide b{U128(g() | (u64{1} << 63), i % 8 == 0 ? 0 : g()), static_cast<int>(g() % 200) - 100};
    const Wide q = Div(a, b);
    ASSERT_TRUE(q.m >> 127);
    // a / b = a.m / b.m 2^(a.e - b.e); the dividend a.m 2^128, halved when
    // a.m >= b.m, divided exactly: q b <= it < (q + 1) b.
    const bool halved = a.m >= b.m;
    ASSERT_EQ(q.e, a.e - b.e - (halved ? 0 : 1));
    const u128 dividend = halved ? a.m >> 1 : a.m; // times 2^128
    u128 hi, lo;
    Product(q.m, b.m, hi, lo);
    ASSERT_TRUE(LessOrEqual(hi, lo, dividend, 0)) << i;
    Product(q.m + 1, b.m, hi, lo);
    ASSERT_FALSE(LessOrEqual(hi, lo, dividend, 0)) << i;
  }
}

TEST(WideArithmetic, RootsWithinTheirBound) {
  std::mt19937_64 g(9);
  for (int i = 0; i < 200000; ++i) {
    // m of 127 or 128 bits, a quarter of them with a zero low word
    const u128 m = U128(g() | (u64{1} << 62), i % 4 == 0 ? 0 : g()) << (i % 2);
    const u128 r = RootOf(m); // sqrt(m) in 64.64 fixed point: r^2 2^-128 against m
    u128 hi, lo;
    Product(r, r, hi, lo);
    const u128 difference = hi > m ? hi - m : m - hi;
    ASSERT_LE(difference, u128{1} << 8) << i; // r within 2^6 units: r^2 within 2^7 units of hi
  }
}

} // namespace
} // namespace polonaise::xmath
