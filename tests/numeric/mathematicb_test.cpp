// The real factorial and its helpers: edge cases, accuracy on each path
// against MPFR reference values, and monotonicity where the paths meet.
#include <polonaise/mathematicb.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/data/ReferenceData.h"
#include "support/Calc.h"

namespace polonaise {
namespace {

using test::Matches;
using test::SameBits;
using test::WithoutFault;

constexpr long double kInf = std::numeric_limits<long double>::infinity();

TEST(StirlingLnGamma, IsLnGammaWithoutTheSeriesTail) {
  EXPECT_EQ(StirlingLnGamma(1.0L), -1.0L + 0.918938533204672741695L);
  // ln Gamma(x) = StirlingLnGamma(x) + 1/(12x) - 1/(360x^3) + (below 1/(1260x^5)).
  for (const long double x : {10.0L, 100.0L, 1000.0L, 1545.0L}) {
    SCOPED_TRACE(static_cast<double>(x));
    const long double lgamma = std::lgamma(x);
    const long double tail = 1.0L / (12.0L * x) - 1.0L / (360.0L * x * x * x);
    const long double tolerance = 1.0L / (1260.0L * std::pow(x, 5.0L)) + 8.0L * lgamma * LDBL_EPSILON;
    EXPECT_LE(std::fabs(StirlingLnGamma(x) + tail - lgamma), tolerance);
  }
}

TEST(IntFactorial, SignedProductInExtendedPrecision) {
  const struct {
    const char* what;
    int n;
    long double expected;
  } rows[] = {
      {"0! is 1", 0, 1.0L},
      {"1! is 1", 1, 1.0L},
      {"-1 gives -1", -1, -1.0L},
      {"5!", 5, 120.0L},
      {"negative: the sign of N", -5, -120.0L},
      {"20!, the last that fits 64-bit integers", 20, 2432902008176640000.0L},
      // 25! = 2^22 x 3698160658676859375: exact with a 64-bit significand, not with 53.
      {"25! still exact", 25, 15511210043330985984000000.0L},
      {"1755! overflows", 1755, kInf},
      {"a huge N ends at the overflow", INT_MAX, kInf},
      {"the most negative int", INT_MIN, -kInf},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_TRUE(SameBits(IntFactorial(row.n), row.expected));
  }
  EXPECT_TRUE(std::isfinite(IntFactorial(1754)));
}

TEST(RealFactorial, EdgeCases) {
  const struct {
    const char* what;
    long double x;
    long double expected;
    long double relTolerance; // 0: all bits
  } rows[] = {
      {"zero", 0.0L, 1.0L, 0},
      {"negative zero counts as zero", -0.0L, 1.0L, 0},
      {"whole", 5.0L, 120.0L, 0},
      {"whole negative: the negated factorial of |x|", -3.0L, -6.0L, 0},
      {"half by Gamma", 0.5L, 0.886226925452758013649L, 1e-18L},
      {"negative half", -0.5L, -0.886226925452758013649L, 1e-18L},
      {"99.5 by Gamma", 99.5L, 9.32096310408271660835e156L, 1e-16L},
      {"100 by the product", 100.0L, 9.33262154439441526817e157L, 1e-18L},
      {"100.5, nearest whole 101", 100.5L, 9.36756791960313019139e158L, 1e-17L},
      {"100.49, nearest whole 100", 100.49L, 8.94507186714934498977e158L, 1e-16L},
      {"100.51", 100.51L, 9.81002913263119916542e158L, 1e-16L},
      {"1544.5 near the limit", 1544.5L, 2.03521873485273766198e4256L, 1e-17L},
      {"the limit 1545", 1545.0L, 8.00037733427394773412e4257L, 1e-17L},
      {"the limit -1545", -1545.0L, -8.00037733427394773412e4257L, 1e-17L},
      {"the smallest normal", LDBL_MIN, 1.0L, 1e-19L},
      {"a subnormal rounds to 1", LDBL_MIN / 4, 1.0L, 0},
      {"the smallest subnormal", LDBL_TRUE_MIN, 1.0L, 0},
      {"a negative subnormal", -LDBL_TRUE_MIN, -1.0L, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_TRUE(Matches(WithoutFault([&] { return RealFactorial(row.x); }), row.expected, row.relTolerance));
  }
}

TEST(RealFactorial, NonFiniteArgumentsPassThroughAndBeyondTheRangeOverflows) {
  EXPECT_TRUE(std::isnan(RealFactorial(std::numeric_limits<long double>::quiet_NaN())));
  EXPECT_TRUE(SameBits(RealFactorial(kInf), kInf));
  EXPECT_TRUE(SameBits(RealFactorial(-kInf), -kInf));
  for (const long double x : {1755.5L, 1800.0L, 1e30L}) {
    SCOPED_TRACE(static_cast<double>(x));
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_TRUE(SameBits(RealFactorial(x), kInf));
    EXPECT_TRUE(SameBits(RealFactorial(-x), -kInf));
    EXPECT_NE(std::fetestexcept(FE_OVERFLOW), 0);
  }
}

enum class Path { Whole, GammaBelow13, StirlingFrom13 };

// Each path and its bound in ulps of the reference:
// - whole |x| = n: n - 1 products, each rounded once by at most half an ulp.
//   Their errors add up like a random walk of at most 1544 steps of about
//   0.3 ulp (standard spread about 12 ulps); 48 is four spreads, and still a
//   fifth of the 1e-17 that the factorial must reach.
// - non-whole: sign(x) Gamma(|x| + 1) within 8 ulps, by the recurrence of
//   Gamma below 13 and by Stirling's formula from 13 on.
struct PathBound {
  Path path;
  const char* name;
  double bound;
};

constexpr PathBound kPathBounds[] = {
    {Path::Whole, "whole (product)", 48.0},
    {Path::GammaBelow13, "non-whole, |x| < 13 (Gamma)", 8.0},
    {Path::StirlingFrom13, "non-whole, |x| >= 13 (Stirling)", 8.0},
};

const PathBound& BoundOf(Path p) {
  for (const PathBound& b : kPathBounds)
    if (b.path == p) return b;
  return kPathBounds[0];
}

Path PathOf(long double x) {
  const long double a = std::fabs(x);
  if (a == std::trunc(a)) return Path::Whole;
  return a < 13.0L ? Path::GammaBelow13 : Path::StirlingFrom13;
}

TEST(RealFactorialAccuracy, SweepOverTheWholeRangeAgainstMpfr) {
  const auto rows = test::LoadReference("factorial.txt");
  ASSERT_GT(rows.size(), 1500u);
  struct Worst {
    double ulps = 0;
    long double at = 0;
    double relative = 0;
    double library = 0; // tgammal(|x| + 1), where |x| + 1 is exact
  };
  std::map<Path, Worst> worst;
  for (const auto& row : rows) {
    SCOPED_TRACE(test::Describe(row.x));
    const long double f = WithoutFault([&] { return RealFactorial(row.x); });
    const Path path = PathOf(row.x);
    const double error = test::UlpError(f, row);
    const double relative = std::fabs(static_cast<double>((f - row.y) / row.y));
    EXPECT_LE(std::fabs(error), BoundOf(path).bound) << test::Describe(f) << " against " << test::Describe(row.y);
    EXPECT_LE(relative, 1e-17);
    Worst& w = worst[path];
    if (std::fabs(error) > w.ulps) w.ulps = std::fabs(error), w.at = row.x;
    w.relative = std::max(w.relative, relative);
    const long double a = std::fabs(row.x);
    if ((a + 1.0L) - 1.0L == a) {
      const long double library = std::copysign(std::tgamma(a + 1.0L), row.x);
      w.library = std::max(w.library, std::fabs(test::UlpError(library, row)));
    }
  }
  std::printf("RealFactorial over %zu arguments in [-1545, 1545] (worst |error|)\n", rows.size());
  for (const auto& [path, w] : worst)
    std::printf("  %-36s %8.2f ulps (relative %.2e) at %.21Lg; tgammal(|x| + 1) %.2f ulps\n", BoundOf(path).name,
                w.ulps, w.relative, w.at, w.library);
}

TEST(RealFactorialMonotonicity, ListedArgumentsFromOneHalfOnIncreaseStrictly) {
  // Gamma(x + 1) increases from x = 0.4616 on; the factorial of -x is the
  // negation, so it decreases there. Arguments a few ulps apart next to 1 or
  // 2 may give the same value: strictly only where the neighbours lie apart.
  const auto rows = test::LoadReference("factorial.txt");
  std::vector<long double> xs;
  for (const auto& row : rows)
    if (row.x > 0.5L) xs.push_back(row.x);
  std::sort(xs.begin(), xs.end());
  ASSERT_GT(xs.size(), 1000u);
  for (std::size_t i = 1; i < xs.size(); ++i) {
    if (xs[i] - xs[i - 1] < 0x1p-20L * xs[i]) continue;
    SCOPED_TRACE(static_cast<double>(xs[i]));
    EXPECT_LT(RealFactorial(xs[i - 1]), RealFactorial(xs[i]));
    EXPECT_GT(RealFactorial(-xs[i - 1]), RealFactorial(-xs[i]));
  }
}

// From x = 1 on, no value lies more than 4 ulps below the one before it: the
// listed arguments, and every run of neighbouring extended reals across 13,
// across 100 and next to whole numbers, where the paths meet.
TEST(RealFactorialMonotonicity, NoDropOfMoreThanFourUlpsFromOne) {
  std::vector<long double> xs;
  for (const auto& row : test::LoadReference("factorial.txt"))
    if (row.x >= 1.0L) xs.push_back(row.x);
  for (const long double n :
       {1.0L, 2.0L, 3.0L, 4.5L, 7.0L, 12.0L, 13.0L, 14.0L, 20.0L, 99.0L, 100.0L, 101.0L, 1544.0L}) {
    long double below = n, above = n;
    for (int k = 0; k < 64; ++k) {
      xs.push_back(below = std::nextafter(below, 0.0L));
      xs.push_back(above = std::nextafter(above, 2000.0L));
    }
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  for (std::size_t i = 1; i < xs.size(); ++i) {
    const long double before = RealFactorial(xs[i - 1]), after = RealFactorial(xs[i]);
    int e;
    std::frexp(before, &e);
    const double drop = static_cast<double>(std::ldexp(before - after, 64 - e)); // in ulps of before
    EXPECT_LE(drop, 4.0) << static_cast<double>(xs[i]);
  }
}

TEST(RealFactorialMonotonicity, NoStepAt100) {
  // The arguments next to 100 are 2^-57 apart: one such step raises the
  // factorial by about 3e-17 of itself, some 300 ulps, through the product
  // at 100 and Stirling's formula on both sides.
  std::vector<long double> xs;
  for (int k = -16; k <= 16; ++k) xs.push_back(100.0L + k * 0x1p-57L);
  for (int k = -2048; k <= 2048; ++k) xs.push_back(100.0L + k * 0x1p-10L);
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  for (std::size_t i = 1; i < xs.size(); ++i) {
    SCOPED_TRACE(static_cast<double>(xs[i] - 100.0L));
    EXPECT_LT(RealFactorial(xs[i - 1]), RealFactorial(xs[i]));
    EXPECT_GT(RealFactorial(-xs[i - 1]), RealFactorial(-xs[i]));
  }
}

} // namespace
} // namespace polonaise
