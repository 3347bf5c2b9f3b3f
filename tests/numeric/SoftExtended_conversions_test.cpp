// The software extended real written like a built-in number: its values from
// integers, floating-point values and literals (at compile time and at run
// time alike), and its conversions back. The expected values are bit
// patterns, the same on every target: a long double of 64 bits (x87) is
// taken as it is, one of 113 (binary128: aarch64, WebAssembly) rounded once.
#include <polonaise/SoftExtended.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>

namespace polonaise {
namespace {

using S = TSoftExtended;

struct Bits {
  std::uint16_t signExponent;
  std::uint64_t significand;
};

::testing::AssertionResult HasBits(S x, Bits b) {
  if (x.SignExponent() == b.signExponent && x.Significand() == b.significand) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::hex << x.SignExponent() << ":" << x.Significand() << " instead of "
                                       << b.signExponent << ":" << b.significand;
}

// A long double read at run time, where the compiler cannot fold it.
S AtRunTime(long double v) {
  volatile long double opaque = v;
  return S(opaque);
}

TEST(SoftExtendedFromNumbers, IntegersAreExact) {
  EXPECT_TRUE(HasBits(S(0), {0x0000, 0}));
  EXPECT_TRUE(HasBits(S(1), {0x3fff, 0x8000000000000000}));
  EXPECT_TRUE(HasBits(S(-3), {0xc000, 0xc000000000000000}));
  EXPECT_TRUE(HasBits(S(std::int64_t{-1} << 63), {0xc03e, 0x8000000000000000}));
  EXPECT_TRUE(HasBits(S(~std::uint64_t{0}), {0x403e, 0xffffffffffffffff}));
  EXPECT_TRUE(HasBits(S(std::uint16_t{40000}), {0x400e, 0x9c40000000000000}));
  constexpr S folded = 12; // at compile time too
  EXPECT_TRUE(HasBits(folded, {0x4002, 0xc000000000000000}));
}

TEST(SoftExtendedFromNumbers, LiteralsAtCompileAndRunTime) {
  struct Case {
    long double value;
    S folded;
    Bits bits;
  };
  // Each literal rounded to the 64-bit significand directly, whatever the
  // width of long double (none of these is near a tie at 64 bits).
  const Case cases[] = {
      {0.1L, 0.1L, {0x3ffb, 0xcccccccccccccccd}},
      {-2.5L, -2.5L, {0xc000, 0xa000000000000000}},
      {1e-9L, 1e-9L, {0x3fe1, 0x89705f4136b4a597}},
      {1.1E4932L, 1.1E4932L, {0x7ffe, 0xecb12aed7f5875e1}},
      {-0.0L, -0.0L, {0x8000, 0}},
      {0x1p-16382L, 0x1p-16382L, {0x0001, 0x8000000000000000}}, // the smallest normal
      {0x1p-16445L, 0x1p-16445L, {0x0000, 1}},                  // the smallest subnormal
      {0x3p-16445L, 0x3p-16445L, {0x0000, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_TRUE(HasBits(c.folded, c.bits));
    EXPECT_TRUE(HasBits(AtRunTime(c.value), c.bits));
    if (static_cast<double>(c.value) == c.value) {
      EXPECT_TRUE(HasBits(S(static_cast<double>(c.value)), c.bits));
    }
  }
}

TEST(SoftExtendedFromNumbers, InfinitiesAndNaNs) {
  using L = std::numeric_limits<long double>;
  EXPECT_TRUE(HasBits(AtRunTime(L::infinity()), {0x7fff, 0x8000000000000000}));
  EXPECT_TRUE(HasBits(AtRunTime(-L::infinity()), {0xffff, 0x8000000000000000}));
  EXPECT_TRUE(HasBits(AtRunTime(L::quiet_NaN()), {0x7fff, 0xc000000000000000}));
  constexpr S infinity = std::numeric_limits<long double>::infinity();
  EXPECT_TRUE(HasBits(infinity, {0x7fff, 0x8000000000000000}));
  EXPECT_TRUE(HasBits(S(std::numeric_limits<double>::infinity()), {0x7fff, 0x8000000000000000}));
}

// Where long double has more bits than the format, the rest is rounded to
// nearest with ties to even, into the subnormals and up to the infinity.
TEST(SoftExtendedFromNumbers, WiderLongDoublesRoundedOnce) {
#if LDBL_MANT_DIG > 64
  const struct {
    long double value;
    Bits bits;
  } cases[] = {
      {1 + 0x1p-64L, {0x3fff, 0x8000000000000000}},                  // a tie: to even
      {1 + 0x3p-64L, {0x3fff, 0x8000000000000002}},                  // a tie: to even, up
      {1 + 0x1p-64L + 0x1p-100L, {0x3fff, 0x8000000000000001}},      // above the tie
      {-(2 - 0x1p-65L), {0xc000, 0x8000000000000000}},               // carried into the exponent
      {0x1p-16446L, {0x0000, 0}},                                    // half the smallest subnormal: to even
      {0x1.8p-16445L, {0x0000, 2}},                                  // a subnormal tie
      {0x1.fffffffffffffffffp-16383L, {0x0001, 0x8000000000000000}}, // up to the smallest normal
      {0x1.ffffffffffffffffp+16383L, {0x7fff, 0x8000000000000000}},  // beyond the largest
  };
  for (const auto& c : cases) EXPECT_TRUE(HasBits(AtRunTime(c.value), c.bits));
  constexpr S folded = 1 + 0x3p-64L;
  EXPECT_TRUE(HasBits(folded, {0x3fff, 0x8000000000000002}));
#else
  GTEST_SKIP() << "long double is the 80-bit format here";
#endif
}

TEST(SoftExtendedToNumbers, TruncatedIntegersAndTheIndefinite) {
  soft::ClearFlags();
  EXPECT_EQ(static_cast<int>(S(2.9L)), 2);
  EXPECT_EQ(static_cast<int>(S(-2.9L)), -2);
  EXPECT_EQ(static_cast<short>(S(-7)), -7);
  EXPECT_EQ(static_cast<std::int64_t>(S(-0x1p62L)), std::int64_t{-1} << 62);
  EXPECT_EQ(static_cast<std::uint64_t>(S(0x1.8p63L)), std::uint64_t{3} << 62);
  EXPECT_TRUE(static_cast<bool>(S(0.5L)));
  EXPECT_FALSE(static_cast<bool>(S(-0.0L)));
  EXPECT_EQ(soft::Flags(), 0u);
  EXPECT_EQ(static_cast<int>(S(1e10L)), std::numeric_limits<int>::min());
  EXPECT_EQ(soft::Flags(), soft::Invalid);
  soft::ClearFlags();
}

TEST(SoftExtendedToNumbers, FloatingPointValues) {
  EXPECT_EQ(static_cast<double>(S(0.1L)), 0.1);
  EXPECT_EQ(static_cast<float>(S(0.1L)), 0.1f);
  // Every value of the format is a long double of 64 bits or more.
  for (const S x : {S(0.1L), S(-1e-9L), S(1.1E4932L), std::numeric_limits<S>::denorm_min(),
                    std::numeric_limits<S>::min(), std::numeric_limits<S>::max(), S(-0.0L)}) {
    const long double v = static_cast<long double>(x);
    EXPECT_TRUE(HasBits(AtRunTime(v), {x.SignExponent(), x.Significand()}));
  }
  const long double infinity = static_cast<long double>(std::numeric_limits<S>::infinity());
  EXPECT_EQ(infinity, std::numeric_limits<long double>::infinity());
  const long double nan = static_cast<long double>(std::numeric_limits<S>::quiet_NaN());
  EXPECT_NE(nan, nan);
}

TEST(SoftExtendedFromNumbers, VolatileValuesAreRead) {
  volatile S stored = S(6);
  const S read = stored;
  EXPECT_TRUE(HasBits(read, {0x4001, 0xc000000000000000}));
}

} // namespace
} // namespace polonaise
