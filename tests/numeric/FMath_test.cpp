// The gamma function: fault defaults, the sign, each branch against MPFR
// reference values, and the tables behind them.
#include <polonaise/FMath.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "numeric/data/ReferenceData.h"
#include "support/Calc.h"

namespace polonaise {
namespace {

using test::Matches;
using test::SameBits;
using test::WithoutFault;

// An extended-precision constant. The L suffix keeps the literal from being rounded to double
// first, and the tests below expect exactly this value, with either sign, wherever Gamma has no
// value to return.
constexpr long double kFault = 1.797693134862315e308L;

TEST(MathFaultValue, GivesTheDefaultOnlyForTheGammaFaults) {
  const struct {
    int code;
    long double expected;
  } rows[] = {{FaultSingularity, kFault}, {FaultOverflow, kFault}, {0, 0.0L}, {-1, 0.0L}, {-4, 0.0L}, {2, 0.0L}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_TRUE(SameBits(MathFaultValue(row.code), row.expected));
  }
  // Just below the largest double, as an extended real.
  EXPECT_LT(kFault, static_cast<long double>(DBL_MAX));
  EXPECT_EQ(static_cast<double>(kFault), 1.797693134862315e308);
}

TEST(PolyEval, TakesTheHighestPowerFirst) {
  // Entry 0 holds the leading coefficient, so a lower degree drops terms from the end, not from
  // the top. At x = 2 the full table runs 2, then 2*2 - 3 = 1, then 1*2 + 1 = 3; degree 1 stops at
  // the 1.
  static constexpr long double c[] = {2.0L, -3.0L, 1.0L}; // 2x^2 - 3x + 1
  const struct {
    const char* what;
    long double x;
    int degree;
    long double expected;
  } rows[] = {
      {"full degree", 2.0L, 2, 3.0L},
      {"full degree at 3", 3.0L, 2, 10.0L},
      {"degree 1 reads the first two entries", 2.0L, 1, 1.0L},
      {"degree 0 is the first entry", 5.0L, 0, 2.0L},
      {"negative degree is the first entry", 5.0L, -1, 2.0L},
      {"degree past the table is cut to it", 2.0L, 7, 3.0L},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Exact comparison holds because every intermediate value is a small whole number.
    EXPECT_EQ(PolyEval(row.x, c, row.degree), row.expected);
  }
}

// For a negative non-integer the sign depends on the parity of floor(x): -1.5 has floor -2, even,
// so Gamma is positive there. A pole takes the sign of the interval just below it, so -1 counts
// with (-2, -1) and gives 1, while 0 counts with (-1, 0) and gives -1.
TEST(GammaSign, FollowsTheSignOfGammaAndOfTheIntervalBelowAPole) {
  const struct {
    long double x;
    int expected;
  } rows[] = {
      {7.0L, 1},
      {0.25L, 1},
      {LDBL_TRUE_MIN, 1},
      {0.0L, -1},
      {-0.5L, -1},
      {-1.0L, 1},
      {-1.5L, 1},
      {-2.0L, -1},
      {-2.5L, -1},
      {-13.5L, 1},
      {-1e30L, -1}, // every number from 2^64 on is even
      {-std::numeric_limits<long double>::infinity(), -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(test::Describe(row.x));
    EXPECT_EQ(GammaSign(row.x), row.expected);
  }
}

TEST(Gamma, EdgeCases) {
  const struct {
    const char* what;
    long double x;
    long double expected;
    // A nonzero tolerance follows the digits written in expected: 15 digits go with 1e-14, and 12
    // digits with 1e-11.
    long double relTolerance; // 0: all bits
  } rows[] = {
      {"sqrt(pi) by the rational function", 0.5L, 1.77245385090551602730L, 1e-18L},
      {"1 by the recurrence", 1.0L, 1.0L, 0},
      {"2 exactly", 2.0L, 1.0L, 0},
      {"3 by one step down", 3.0L, 2.0L, 0},
      {"13 is the last of the recurrence, exact", 13.0L, 479001600.0L, 0},
      {"13.5 by Stirling with the fitted table", 13.5L, 1.71054206831957e9L, 1e-14L},
      {"-0.5 near the pole by the recurrence", -0.5L, -3.54490770181103205460L, 1e-18L},
      {"-13.5 by reflection, D = 0.5", -13.5L, 1.36044924730317e-10L, 1e-14L},
      {"the overflow bound itself is computed", GammaOverflowBound, 1.79769313486e308L, 1e-11L},
      {"beyond the overflow bound", 171.7L, kFault, 0},
      {"far beyond the overflow bound", 1e4000L, kFault, 0},
      {"pole at 0, negative side's sign", 0.0L, -kFault, 0},
      {"pole at -1", -1.0L, kFault, 0},
      {"pole at -2", -2.0L, -kFault, 0},
      {"pole at -3", -3.0L, kFault, 0},
      {"a huge negative number is a pole", -1e30L, -kFault, 0},
      {"negative infinity counts as a pole", -std::numeric_limits<long double>::infinity(), -kFault, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_TRUE(Matches(WithoutFault([&] { return Gamma(row.x); }), row.expected, row.relTolerance));
  }
}

TEST(Gamma, WholeArgumentsUpTo13AreExactFactorials) {
  // Holds (n-1)! at the top of each pass, since it is multiplied only after the check: 1 for n =
  // 1, and 12! = 479001600 for n = 13.
  long double factorial = 1.0L;
  for (int n = 1; n <= 13; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Gamma(n), factorial);
    factorial *= n;
  }
}

// Gamma of the magnitude exceeds the extended range for the larger rows, so its reciprocal shrinks
// towards zero or reaches it. The sign must survive even then: floor(-1755.5) = -1756 is even,
// hence positive.
TEST(Gamma, BeyondTheRangeOfGammaOfTheMagnitudeTheReflectionUnderflowsQuietly) {
  const struct {
    long double x;
    int sign;
  } rows[] = {{-1720.25L, -1}, {-1755.5L, 1}, {-1756.5L, -1}, {-1800.5L, -1}, {-1e6L - 0.5L, -1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(test::Describe(row.x));
    const long double g = WithoutFault([&] { return Gamma(row.x); });
    EXPECT_TRUE(std::isfinite(g));
    // signbit also tells -0 from +0, which a comparison with zero would not.
    EXPECT_EQ(std::signbit(g), row.sign < 0);
    EXPECT_LT(std::fabs(g), 1e-4800L);
  }
}

// Infinity minus one is still infinity, so stepping such an argument down to a base interval would
// never finish. NaN must come back as NaN, not as the fault default.
TEST(Gamma, NonFiniteArgumentsEndPromptly) {
  EXPECT_TRUE(std::isnan(Gamma(std::numeric_limits<long double>::quiet_NaN())));
  EXPECT_EQ(Gamma(std::numeric_limits<long double>::infinity()), kFault);
}

TEST(GammaNearZero, ScalesGammaAndLeavesThePoleUnscaled) {
  const struct {
    const char* what;
    long double x;
    long double z;
    long double expected;
  } rows[] = {
      {"positive bound", 1.0L / 32, 1.0L, std::tgamma(1.0L / 32)},
      {"negative bound", -1.0L / 32, 1.0L, std::tgamma(-1.0L / 32)},
      {"scaled by Z", 0.01L, 3.0L, 3.0L * std::tgamma(0.01L)},
      {"negative, scaled by Z", -0.01L, -2.0L, -2.0L * std::tgamma(-0.01L)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_NEAR(static_cast<double>(GammaNearZero(row.x, row.z) / row.expected), 1.0, 1e-18);
  }
  // At zero neither the scale, its sign nor the sign of the zero matters: the result is plain
  // +kFault. Gamma(0) differs, giving -kFault.
  EXPECT_TRUE(SameBits(GammaNearZero(0.0L, 5.0L), kFault));
  EXPECT_TRUE(SameBits(GammaNearZero(-0.0L, -5.0L), kFault));
}

TEST(GammaTables, RationalFunctionMeetsGammaAtBothEnds) {
  // At 0 only the last entry of each table survives, so this is the ratio of the two constant
  // terms.
  const long double atZero = PolyEval(0.0L, GammaNumTable, 7) / PolyEval(0.0L, GammaDenTable, 8);
  const long double atOne = PolyEval(1.0L, GammaNumTable, 7) / PolyEval(1.0L, GammaDenTable, 8);
  EXPECT_EQ(atZero, 1.0L);                                    // Gamma(2)
  // The subtraction comes before the cast, because rounding to double first would hide a
  // difference this small.
  EXPECT_NEAR(static_cast<double>(atOne - 2.0L), 0.0, 1e-19); // Gamma(3)
}

// The bound of every branch, in ulps of Gamma: wherever Gamma returns a
// value, next to the poles too.
constexpr double kGammaBound = 16.0;

// Labels an argument for the report only; the error bound is the same for all of them. The first
// match wins, so the order matters: -1800.01 counts under |x| > 1700 although it is near a pole,
// and -20.01 goes to the reflection next to a pole. The x < 0.5 test keeps 1, 2 and so on, which
// are not poles, out of nearPole.
std::string GammaBranch(long double x) {
  const bool nearPole = x < 0.5L && std::fabs(x - std::round(x)) < 1.0L / 32;
  if (x > 13.0L) return "Stirling (13, 171.6]";
  if (x < -1700.0L) return "reflection, |x| > 1700";
  if (x < -13.0L && nearPole) return "reflection, next to a pole";
  if (x < -1024.0L) return "reflection, 1024 < |x| <= 1700";
  if (x < -13.0L) return "reflection, 13 < |x| <= 1024";
  if (nearPole) return "recurrence, next to a pole";
  return x > 0 ? "recurrence (0, 13]" : "recurrence [-13, 0)";
}

// Largest absolute errors seen so far in one branch. The two maxima are kept separately and may
// come from different arguments.
struct Worst {
  double ours = 0;
  double library = 0;
};

void Report(const char* title, const std::map<std::string, Worst>& worst) {
  std::printf("%s (worst |error| in ulps; the C library's tgammal on the same arguments)\n", title);
  for (const auto& [branch, w] : worst)
    std::printf("  %-34s %10.2f   tgammal %6.2f\n", branch.c_str(), w.ours, w.library);
}

TEST(GammaAccuracy, EachBranchAgainstMpfr) {
  const auto rows = test::LoadReference("gamma.txt");
  // Stops the test when the data is short, since a loop over no rows would pass. The count covers
  // all rows, whatever their name.
  ASSERT_GT(rows.size(), 400u);
  std::map<std::string, Worst> worst;
  for (const auto& row : rows) {
    if (row.name != "gamma") continue;
    SCOPED_TRACE(test::Describe(row.x));
    const long double g = WithoutFault([&] { return Gamma(row.x); });
    const double error = test::UlpError(g, row);
    EXPECT_LE(std::fabs(error), kGammaBound) << test::Describe(g) << " against " << test::Describe(row.y);
    // The first use of a label inserts an entry with both errors at 0.
    Worst& w = worst[GammaBranch(row.x)];
    w.ours = std::max(w.ours, std::fabs(error));
    // Measured for comparison in the printed table; nothing is asserted about the library's error.
    w.library = std::max(w.library, std::fabs(test::UlpError(std::tgamma(row.x), row)));
  }
  Report("Gamma", worst);
}

// Calls GammaStirling directly, because Gamma returns kFault beyond its overflow bound and would
// never show these values.
TEST(GammaAccuracy, StirlingBeyondTheDoubleRange) {
  const auto rows = test::LoadReference("gamma.txt");
  std::map<std::string, Worst> worst;
  int count = 0;
  for (const auto& row : rows) {
    if (row.name != "stirling") continue;
    ++count;
    SCOPED_TRACE(test::Describe(row.x));
    const long double g = WithoutFault([&] { return GammaStirling(row.x); });
    const double error = test::UlpError(g, row);
    EXPECT_LE(std::fabs(error), kGammaBound) << test::Describe(g) << " against " << test::Describe(row.y);
    Worst& w = worst[row.x > 1024.0L ? "(1024, 1700]" : "(171, 1024]"];
    w.ours = std::max(w.ours, std::fabs(error));
    w.library = std::max(w.library, std::fabs(test::UlpError(std::tgamma(row.x), row)));
  }
  // Counts the matching rows themselves, so the test cannot pass on a file that lacks them.
  EXPECT_GT(count, 50);
  Report("GammaStirling", worst);
}

} // namespace
} // namespace polonaise
