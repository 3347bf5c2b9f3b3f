// The extended functions: against MPFR on the checked-in reference points
// (every result within 1 ulp, and correctly rounded on at least 99.9 % of
// them), the values that are exact, the results outside each domain with
// their flags, monotony and symmetries, and the same bits whatever the
// floating-point modes of the caller.
#include "numeric/ExtendedMath.h"

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/data/ReferenceData.h"
#include "support/Numeric.h"

namespace polonaise {
namespace {

using test::Describe;
using test::SameBits;

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
// pi and its fractions rounded to the format (the literals round to nearest)
constexpr long double kPi = 3.14159265358979323846264338327950288L;
constexpr long double kPiHalf = 1.57079632679489661923132169163975144L;
constexpr long double kPiQuarter = 0.785398163397448309615660845819875721L;
constexpr long double kThreeQuarterPi = 2.35619449019234492884698253745962716L;

// ---- the functions by name ------------------------------------------------------

struct Entry {
  long double (*one)(long double) = nullptr;
  long double (*two)(long double, long double) = nullptr;
};

const std::map<std::string, Entry>& Functions() {
  static const std::map<std::string, Entry> all = {
      {"exp", {xmath::Exp}},   {"ln", {xmath::Ln}},
      {"log2", {xmath::Log2}}, {"log10", {xmath::Log10}},
      {"atan", {xmath::Atan}}, {"asin", {xmath::Asin}},
      {"acos", {xmath::Acos}}, {"atan2", {nullptr, xmath::Atan2}}, // atan2(y, x)
  };
  return all;
}

long double Call(const std::string& name, long double x, long double y = 0) {
  const Entry& e = Functions().at(name);
  return e.one ? e.one(x) : e.two(x, y);
}

// ---- accuracy ----------------------------------------------------------------------

TEST(ExtendedMathAccuracy, WithinOneUlpAndCorrectlyRoundedAgainstMpfr) {
  const auto rows = test::LoadReference("functions.txt");
  ASSERT_GT(rows.size(), 4000u);
  struct Worst {
    double ulps = 0;
    int points = 0, correct = 0;
  };
  std::map<std::string, Worst> byName;
  for (const auto& row : rows) {
    ASSERT_EQ(Functions().count(row.name), 1u) << row.name;
    const bool two = Functions().at(row.name).two != nullptr;
    const long double v = Call(row.name, row.x, row.a);
    const double error = std::fabs(test::UlpError(v, row));
    EXPECT_LE(error, 1.0) << row.name << " of " << Describe(row.x) << (two ? ", " + Describe(row.a) : "") << ": "
                          << Describe(v) << " against " << Describe(row.y);
    Worst& w = byName[row.name];
    w.ulps = std::max(w.ulps, error);
    ++w.points;
    w.correct += SameBits(v, row.y);
  }
  std::printf("The extended functions against MPFR: points, worst |error| in ulps, correctly rounded\n");
  for (const auto& [name, w] : byName) {
    std::printf("  %-8s %6d %7.3f %8.3f %%\n", name.c_str(), w.points, w.ulps, 100.0 * w.correct / w.points);
    EXPECT_GE(w.correct, 0.999 * w.points) << name;
  }
  EXPECT_EQ(byName.size(), Functions().size());
}

// ---- exact values -----------------------------------------------------------------

struct ExactCase {
  const char* name;
  long double x;
  long double expected; // all 80 bits, the sign of a zero too
};

TEST(ExtendedMathExact, ValuesThatTheFormatHolds) {
  const ExactCase rows[] = {
      {"exp", 0.0L, 1},
      {"exp", -0.0L, 1},
      {"exp", -kInf, 0},
      {"exp", kInf, kInf},
      {"exp", 0x1p-71L, 1},
      {"exp", -0x1p-71L, 1},
      {"ln", 1, 0},
      {"log2", 1, 0},
      {"log10", 1, 0},
      {"ln", kInf, kInf},
      {"exp", -20000, 0},
      {"log2", LDBL_TRUE_MIN, -16445},
      {"log2", LDBL_MAX, 16384}, // 16384 - 2^-64 / ln 2, within half an ulp of 16384
      // the arc functions: zeros keep their sign, tiny arguments are their own
      // results, the ends of the domains give the rounded bounds
      {"atan", 0.0L, 0.0L},
      {"atan", -0.0L, -0.0L},
      {"atan", kInf, kPiHalf},
      {"atan", -kInf, -kPiHalf},
      {"atan", 1, kPiQuarter},
      {"atan", -1, -kPiQuarter},
      {"atan", LDBL_MAX, kPiHalf},
      {"atan", LDBL_TRUE_MIN, LDBL_TRUE_MIN},
      {"atan", -LDBL_MIN, -LDBL_MIN},
      {"atan", -0x1p-34L, -0x1p-34L},
      {"asin", 0.0L, 0.0L},
      {"asin", -0.0L, -0.0L},
      {"asin", 1, kPiHalf},
      {"asin", -1, -kPiHalf},
      {"asin", -LDBL_TRUE_MIN, -LDBL_TRUE_MIN},
      {"asin", 0x1.8p-34L, 0x1.8p-34L},
      {"acos", 1, 0.0L},
      {"acos", -1, kPi},
      {"acos", 0.0L, kPiHalf},
      {"acos", -0.0L, kPiHalf},
      {"acos", LDBL_TRUE_MIN, kPiHalf},
  };
  for (const ExactCase& row : rows) {
    const long double v = Call(row.name, row.x);
    EXPECT_TRUE(SameBits(v, row.expected)) << row.name << " of " << Describe(row.x) << ": " << Describe(v);
  }
}

TEST(ExtendedMathExact, LogarithmsOfThePowersOfTheirBase) {
  for (int k = -16445; k <= 16383; ++k) {
    const long double x = std::ldexp(1.0L, k);
    ASSERT_TRUE(SameBits(xmath::Log2(x), k)) << "log2 of 2^" << k << ": " << Describe(xmath::Log2(x));
  }
  long double ten = 1;
  for (int k = 0; k <= 27; ++k, ten *= 10) // 10^27 is the last power of ten the format holds
    EXPECT_TRUE(SameBits(xmath::Log10(ten), k)) << "log10 of 10^" << k << ": " << Describe(xmath::Log10(ten));
  // The nearest extended reals to the powers of ten beyond: their logarithms
  // round to the exponent too (they lie within 2^-64 relatively).
  for (int k = -30; k <= 30; ++k) {
    const long double x = std::stold("1e" + std::to_string(k));
    EXPECT_TRUE(SameBits(xmath::Log10(x), k)) << "log10 of 1e" << k << ": " << Describe(xmath::Log10(x));
  }
}

// ---- outside the domains ---------------------------------------------------------

struct SpecialCase {
  const char* name;
  long double x;
  long double expected; // NaN: any NaN
  int flags;            // the fault flags raised, exactly
};

TEST(ExtendedMathSpecial, ResultsAndFlagsOutsideTheDomain) {
  const SpecialCase rows[] = {
      {"ln", 0, -kInf, FE_DIVBYZERO},
      {"ln", -0.0L, -kInf, FE_DIVBYZERO},
      {"ln", -1, kNaN, FE_INVALID},
      {"ln", -kInf, kNaN, FE_INVALID},
      {"log2", -LDBL_TRUE_MIN, kNaN, FE_INVALID},
      {"log10", 0, -kInf, FE_DIVBYZERO},
      {"exp", 11357, kInf, FE_OVERFLOW},
      {"exp", 1e4000L, kInf, FE_OVERFLOW},
      {"exp", 11356.5234062941439497L, kInf, FE_OVERFLOW}, // just beyond ln of the largest value
      {"exp", kNaN, kNaN, 0},
      {"ln", kNaN, kNaN, 0},
      {"asin", 1.5L, kNaN, FE_INVALID},
      {"asin", -1 - 0x1p-63L, kNaN, FE_INVALID},
      {"asin", kInf, kNaN, FE_INVALID},
      {"acos", -kInf, kNaN, FE_INVALID},
      {"acos", 1 + 0x1p-63L, kNaN, FE_INVALID},
      {"acos", -LDBL_MAX, kNaN, FE_INVALID},
      {"atan", kNaN, kNaN, 0},
      {"asin", kNaN, kNaN, 0},
      {"acos", -kNaN, kNaN, 0},
  };
  for (const SpecialCase& row : rows) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const long double v = Call(row.name, row.x);
    const int flags = std::fetestexcept(test::kFaultFlags);
    if (std::isnan(row.expected))
      EXPECT_TRUE(std::isnan(v)) << row.name << " of " << Describe(row.x) << ": " << Describe(v);
    else
      EXPECT_TRUE(SameBits(v, row.expected)) << row.name << " of " << Describe(row.x) << ": " << Describe(v);
    EXPECT_EQ(flags, row.flags) << row.name << " of " << Describe(row.x);
  }
}

// atan2(y, x) where a coordinate is zero, infinite or NaN, as C99's Annex F
// gives it, without any flag; and the tiny quotients, whose results round as
// the quotient just below them.
TEST(ExtendedMathSpecial, AngleOfAPointOnTheAxesAndAtInfinity) {
  const struct {
    long double y, x, expected;
  } rows[] = {
      {0.0L, 0.0L, 0.0L},
      {-0.0L, 0.0L, -0.0L},
      {0.0L, -0.0L, kPi},
      {-0.0L, -0.0L, -kPi},
      {0.0L, -3, kPi},
      {-0.0L, -LDBL_TRUE_MIN, -kPi},
      {0.0L, 3, 0.0L},
      {-0.0L, kInf, -0.0L},
      {0.0L, -kInf, kPi},
      {5, 0.0L, kPiHalf},
      {5, -0.0L, kPiHalf},
      {-LDBL_TRUE_MIN, 0.0L, -kPiHalf},
      {1, -kInf, kPi},
      {-1, -kInf, -kPi},
      {LDBL_MAX, kInf, 0.0L},
      {-1, kInf, -0.0L},
      {kInf, 5, kPiHalf},
      {-kInf, -5, -kPiHalf},
      {kInf, 0.0L, kPiHalf},
      {kInf, kInf, kPiQuarter},
      {-kInf, kInf, -kPiQuarter},
      {kInf, -kInf, kThreeQuarterPi},
      {-kInf, -kInf, -kThreeQuarterPi},
      {kNaN, 1, kNaN},
      {1, kNaN, kNaN},
      {kNaN, kInf, kNaN},
      // finite points
      {1, 1, kPiQuarter},
      {-7, 7, -kPiQuarter},
      {-1, -1, -kThreeQuarterPi},
      {LDBL_MAX, LDBL_MAX, kPiQuarter},
      {LDBL_TRUE_MIN, LDBL_TRUE_MIN, kPiQuarter},
      {LDBL_MAX, LDBL_TRUE_MIN, kPiHalf},
      {-LDBL_MAX, -LDBL_TRUE_MIN, -kPiHalf},
      {LDBL_TRUE_MIN, -LDBL_MAX, kPi},
      {3, 6, 0.463647609000806116214256231461214397L}, // atan(1/2)
      // y/x below the range: the quotient, rounded as just below it
      {3 * LDBL_TRUE_MIN, 2, LDBL_TRUE_MIN},     // 1.5 2^-16445, a midpoint
      {-LDBL_TRUE_MIN, 2, -0.0L},                // half the smallest subnormal
      {LDBL_TRUE_MIN, 4, 0.0L},                  //
      {5 * LDBL_TRUE_MIN, 2, 2 * LDBL_TRUE_MIN}, // 2.5 2^-16445
      {LDBL_MIN, 0x1p64L, LDBL_MIN * 0x1p-64L},  // exact
  };
  for (const auto& row : rows) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const long double v = xmath::Atan2(row.y, row.x);
    const int flags = std::fetestexcept(test::kFaultFlags);
    EXPECT_TRUE(SameBits(v, row.expected) || (std::isnan(v) && std::isnan(row.expected)))
        << "atan2 of " << Describe(row.y) << ", " << Describe(row.x) << ": " << Describe(v);
    EXPECT_EQ(flags, 0) << "atan2 of " << Describe(row.y) << ", " << Describe(row.x);
  }
}

TEST(ExtendedMathSpecial, NoFaultFlagWithinTheDomain) {
  std::mt19937_64 g(7);
  for (const auto& [name, e] : Functions()) {
    // positive arguments of every size that exp does not overflow for, below
    // 1 for the arcsine and arccosine; both signs for atan2
    const bool arc = name == "asin" || name == "acos";
    for (int i = 0; i < 2000; ++i) {
      const long double x = std::ldexp(1.0L + static_cast<long double>(g() >> 11) * 0x1p-53L,
                                       static_cast<int>(g() % (arc ? 13 : 26)) - 13);
      const long double y = g() & 1 ? -x / 3 : x * 5;
      std::feclearexcept(FE_ALL_EXCEPT);
      const long double v = e.one ? e.one(x) : e.two(y, g() & 1 ? x : -x);
      EXPECT_EQ(std::fetestexcept(test::kFaultFlags), 0) << name << " of " << Describe(x) << ": " << Describe(v);
    }
  }
}

// ---- shape -----------------------------------------------------------------------------

// Arguments in increasing order: every significand bit random, exponents
// from lo to hi.
std::vector<long double> Increasing(std::mt19937_64& g, int lo, int hi, int n) {
  std::vector<long double> xs;
  for (int i = 0; i < n; ++i)
    xs.push_back(std::ldexp(static_cast<long double>(g() | (1ull << 63)), lo + static_cast<int>(g() % (hi - lo)) - 63));
  std::sort(xs.begin(), xs.end());
  return xs;
}

TEST(ExtendedMathShape, IncreasingFunctionsAreMonotone) {
  std::mt19937_64 g(11);
  const struct {
    const char* name;
    int lo, hi;
  } rows[] = {{"exp", -80, 13}, {"ln", -16400, 16383}, {"log2", -16400, 16383}, {"log10", -16400, 16383}};
  for (const auto& row : rows) {
    auto xs = Increasing(g, row.lo, row.hi, 20000);
    // and every neighbour of a few points where the method changes
    for (long double p : {1.0L, 0.5L, 2.0L, 0x1p-32L, 0x1p-70L}) {
      long double x = p;
      for (int k = 0; k < 50; ++k) x = std::nextafter(x, 0.0L);
      for (int k = 0; k < 100; ++k, x = std::nextafter(x, kInf)) xs.push_back(x);
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 1; i < xs.size(); ++i)
      ASSERT_LE(Call(row.name, xs[i - 1]), Call(row.name, xs[i]))
          << row.name << " at " << Describe(xs[i - 1]) << " and " << Describe(xs[i]);
  }
}

// The arc functions over their domains, both signs: atan and asin increasing,
// acos decreasing, within their ranges (the rounded bounds at most), atan and
// asin odd and atan2 of (x, y) and (x, -y) opposite, bit for bit.
TEST(ExtendedMathShape, ArcFunctionsMonotoneOddAndWithinTheirRanges) {
  std::mt19937_64 g(17);
  const auto both = [](std::vector<long double> xs) {
    for (std::size_t i = 0, n = xs.size(); i < n; ++i) xs.push_back(-xs[i]);
    std::sort(xs.begin(), xs.end());
    return xs;
  };
  // every neighbour of the points where a method changes
  const auto around = [](std::vector<long double>& xs, std::initializer_list<long double> points) {
    for (long double p : points) {
      long double x = p;
      for (int k = 0; k < 50; ++k) x = std::nextafter(x, 0.0L);
      for (int k = 0; k < 100; ++k, x = std::nextafter(x, kInf)) xs.push_back(x);
    }
  };
  std::vector<long double> wide = Increasing(g, -16440, 16383, 20000);
  around(wide, {1.0L, 0x1p-9L, 0x1p-24L, 0x1p-33L, 0x1p10L, 0x1p66L, 0.5L, 1 + 1 / 512.0L});
  std::vector<long double> unit = Increasing(g, -60, 0, 20000);
  around(unit, {0x1p-9L, 0x1p-24L, 0x1p-33L, 0.70710678118654752440L, 0.5L, 1 / 512.0L + 1 / 256.0L});
  for (long double x = 1; x > 1 - 0x1p-57L; x = std::nextafter(x, 0.0L)) unit.push_back(x);
  unit.erase(std::remove_if(unit.begin(), unit.end(), [](long double x) { return x > 1; }), unit.end());
  const struct {
    const char* name;
    std::vector<long double> xs;
    int direction; // 1 increasing, -1 decreasing
    long double low, high;
  } rows[] = {
      {"atan", both(wide), 1, -kPiHalf, kPiHalf},
      {"asin", both(unit), 1, -kPiHalf, kPiHalf},
      {"acos", both(unit), -1, 0, kPi},
  };
  for (const auto& row : rows) {
    long double previous = Call(row.name, row.xs.front());
    for (std::size_t i = 0; i < row.xs.size(); ++i) {
      const long double x = row.xs[i], v = Call(row.name, x);
      ASSERT_TRUE(v >= row.low && v <= row.high) << row.name << " of " << Describe(x) << ": " << Describe(v);
      if (row.direction > 0) {
        ASSERT_LE(previous, v) << row.name << " at " << Describe(row.xs[i - 1]) << " and " << Describe(x);
        ASSERT_TRUE(SameBits(Call(row.name, -x), -v)) << row.name << " of " << Describe(-x); // odd
      } else {
        ASSERT_GE(previous, v) << row.name << " at " << Describe(row.xs[i - 1]) << " and " << Describe(x);
      }
      previous = v;
    }
  }
  for (int i = 0; i < 20000; ++i) {
    const long double y = wide[g() % wide.size()], x = (g() & 1 ? 1 : -1) * wide[g() % wide.size()];
    const long double v = xmath::Atan2(y, x);
    ASSERT_TRUE(v >= -kPi && v <= kPi) << "atan2 of " << Describe(y) << ", " << Describe(x) << ": " << Describe(v);
    ASSERT_TRUE(SameBits(xmath::Atan2(-y, x), -v)) << "atan2 of " << Describe(-y) << ", " << Describe(x);
  }
}

// ---- floating-point modes --------------------------------------------------------

#if defined(__x86_64__) || defined(__i386__)
void SetX87Precision(unsigned bits) { // 0: 24, 2: 53, 3: 64 bits
  std::uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  cw = static_cast<std::uint16_t>((cw & ~0x0300u) | (bits << 8));
  __asm__ volatile("fldcw %0" : : "m"(cw));
}
#endif

TEST(ExtendedMathModes, TheSameBitsWhateverTheCallersRoundingAndPrecision) {
  std::mt19937_64 g(13);
  std::vector<long double> xs;
  for (int i = 0; i < 3000; ++i) {
    // |x| from 2^-20 to 2^12: no result overflows, whose value would follow the rounding mode
    const long double x = std::ldexp(static_cast<long double>(g() | (1ull << 63)), static_cast<int>(g() % 32) - 84);
    xs.push_back(i % 2 ? -x : x);
  }
  // a function of two arguments takes the pairs (x_i, x_{i+1}), signs kept
  const auto call = [&](const Entry& e, std::size_t i) {
    return e.one ? e.one(std::fabs(xs[i])) : e.two(xs[i], xs[(i + 1) % xs.size()]);
  };
  std::map<std::string, std::vector<long double>> expected;
  for (const auto& [name, e] : Functions())
    for (std::size_t i = 0; i < xs.size(); ++i) expected[name].push_back(call(e, i));
  fenv_t saved;
  std::fegetenv(&saved);
  for (int rounding : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
#if defined(__x86_64__) || defined(__i386__)
    for (unsigned precision : {0u, 2u, 3u}) {
#else
    for (unsigned precision : {3u}) {
#endif
      std::fesetround(rounding);
#if defined(__x86_64__) || defined(__i386__)
      SetX87Precision(precision);
#endif
      for (const auto& [name, e] : Functions()) {
        for (std::size_t i = 0; i < xs.size(); ++i) {
          const long double v = call(e, i);
          if (!SameBits(v, expected[name][i])) {
            std::fesetenv(&saved);
            FAIL() << name << " of " << Describe(std::fabs(xs[i])) << " in rounding mode " << rounding
                   << ", precision control " << precision << ": " << Describe(v) << " instead of "
                   << Describe(expected[name][i]);
          }
        }
      }
    }
  }
  std::fesetenv(&saved);
}

} // namespace
} // namespace polonaise
