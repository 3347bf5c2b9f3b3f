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

// ---- the functions by name ------------------------------------------------------

struct Entry {
  long double (*one)(long double) = nullptr;
  long double (*two)(long double, long double) = nullptr;
};

const std::map<std::string, Entry>& Functions() {
  static const std::map<std::string, Entry> all = {
      {"exp", {xmath::Exp}},     {"ln", {xmath::Ln}},       {"log2", {xmath::Log2}}, {"log10", {xmath::Log10}},
      {"sinh", {xmath::Sinh}},   {"cosh", {xmath::Cosh}},   {"tanh", {xmath::Tanh}}, {"asinh", {xmath::Asinh}},
      {"acosh", {xmath::Acosh}}, {"atanh", {xmath::Atanh}},
  };
  return all;
}

// A positive argument t of any size moved into the function's domain where
// it is smaller than the positive numbers (acosh: 1 + t; atanh: t / (1 + t)).
long double InDomain(const std::string& name, long double t) {
  if (name == "acosh") return 1 + t;
  if (name == "atanh") return t / (1 + t);
  return t;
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
      // the hyperbolic functions at 0 and the infinities, and where the
      // rounded value is the argument itself or the bound
      {"sinh", 0.0L, 0},
      {"sinh", -0.0L, -0.0L},
      {"sinh", kInf, kInf},
      {"sinh", -kInf, -kInf},
      {"sinh", LDBL_TRUE_MIN, LDBL_TRUE_MIN},
      {"sinh", -0x1p-33L, -0x1p-33L},
      {"cosh", 0.0L, 1},
      {"cosh", -0.0L, 1},
      {"cosh", kInf, kInf},
      {"cosh", -kInf, kInf},
      {"cosh", LDBL_TRUE_MIN, 1},
      {"cosh", 0x1p-33L, 1}, // 1 + 2^-67
      {"tanh", 0.0L, 0},
      {"tanh", -0.0L, -0.0L},
      {"tanh", kInf, 1},
      {"tanh", -kInf, -1},
      {"tanh", 23, 1}, // 1 - 2^-65.4: below half the ulp below 1
      {"tanh", -32, -1},
      {"tanh", 1e300L, 1},
      {"tanh", -LDBL_TRUE_MIN, -LDBL_TRUE_MIN},
      {"asinh", 0.0L, 0},
      {"asinh", -0.0L, -0.0L},
      {"asinh", kInf, kInf},
      {"asinh", -kInf, -kInf},
      {"asinh", -0x1p-40L, -0x1p-40L},
      {"acosh", 1, 0},
      {"acosh", kInf, kInf},
      {"atanh", 0.0L, 0},
      {"atanh", -0.0L, -0.0L},
      {"atanh", 0x1p-16000L, 0x1p-16000L},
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
      {"atanh", 1, kInf, FE_DIVBYZERO},
      {"atanh", -1, -kInf, FE_DIVBYZERO},
      {"atanh", 1 + 0x1p-63L, kNaN, FE_INVALID},
      {"atanh", -2, kNaN, FE_INVALID},
      {"atanh", kInf, kNaN, FE_INVALID},
      {"atanh", -kInf, kNaN, FE_INVALID},
      {"acosh", 1 - 0x1p-64L, kNaN, FE_INVALID},
      {"acosh", 0, kNaN, FE_INVALID},
      {"acosh", -1, kNaN, FE_INVALID},
      {"acosh", -kInf, kNaN, FE_INVALID},
      {"sinh", 11357.3L, kInf, FE_OVERFLOW},
      {"sinh", -11357.3L, -kInf, FE_OVERFLOW},
      {"sinh", -1e4000L, -kInf, FE_OVERFLOW},
      {"cosh", -11357.3L, kInf, FE_OVERFLOW},
      {"cosh", 1e4000L, kInf, FE_OVERFLOW},
      {"sinh", kNaN, kNaN, 0},
      {"cosh", kNaN, kNaN, 0},
      {"tanh", kNaN, kNaN, 0},
      {"asinh", kNaN, kNaN, 0},
      {"acosh", kNaN, kNaN, 0},
      {"atanh", kNaN, kNaN, 0},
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

TEST(ExtendedMathSpecial, NoFaultFlagWithinTheDomain) {
  std::mt19937_64 g(7);
  for (const auto& [name, e] : Functions()) {
    if (!e.one) continue;
    for (int i = 0; i < 2000; ++i) {
      // positive arguments of every size that exp does not overflow for
      const long double x = InDomain(
          name, std::ldexp(1.0L + static_cast<long double>(g() >> 11) * 0x1p-53L, static_cast<int>(g() % 26) - 13));
      std::feclearexcept(FE_ALL_EXCEPT);
      const long double v = e.one(x);
      EXPECT_EQ(std::fetestexcept(test::kFaultFlags), 0) << name << " of " << Describe(x) << ": " << Describe(v);
    }
  }
}

// Beyond about 11357.2, sinh and cosh leave the format: the last argument
// whose result is finite gives it without a flag (its value is among the
// reference points), the next one overflows.
TEST(ExtendedMathSpecial, SinhAndCoshOverflowJustBeyondTheLargestFiniteResult) {
  const long double last = 0xb.174ddc031aec0e9p+10L;
  const long double next = std::nextafter(last, kInf);
  for (const char* name : {"sinh", "cosh"})
    for (const long double sign : {1.0L, -1.0L}) {
      std::feclearexcept(FE_ALL_EXCEPT);
      const long double v = Call(name, sign * last);
      EXPECT_TRUE(std::isfinite(v) && std::fabs(v) > 0.99L * LDBL_MAX) << name << " of " << Describe(sign * last);
      EXPECT_EQ(std::fetestexcept(test::kFaultFlags), 0) << name << " of " << Describe(sign * last);
      const long double w = Call(name, sign * next);
      EXPECT_TRUE(std::isinf(w)) << name << " of " << Describe(sign * next) << ": " << Describe(w);
      EXPECT_EQ(std::fetestexcept(test::kFaultFlags), FE_OVERFLOW) << name << " of " << Describe(sign * next);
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

// The hyperbolic functions and their inverses, over their domains and at
// every neighbour of the points where the method changes (the series next
// to 0, the exact root of acosh next to 1, tanh's 1 from 32 on, ln 2x from
// 2^63 on).
TEST(ExtendedMathShape, HyperbolicFunctionsAreMonotone) {
  std::mt19937_64 g(17);
  const struct {
    const char* name;
    int lo, hi; // exponents of the random arguments
    std::vector<long double> changes;
  } rows[] = {
      {"sinh", -40, 14, {0x1p-20L, 0x1p-32L, 1, 11356}},
      {"cosh", -40, 14, {0x1p-32L, 1, 11356}},
      {"tanh", -40, 6, {0x1p-20L, 0x1p-32L, 22.8L, 32}},
      {"asinh", -40, 16383, {0x1p-20L, 0x1p-32L, 1, 0x1p63L, 0x1p64L}},
      {"acosh", 0, 16383, {1, 1 + 0x1p-43L, 2, 0x1p63L, 0x1p64L}},
      {"atanh", -40, 0, {0x1p-20L, 0x1p-32L, 0.5L, 1}},
  };
  for (const auto& row : rows) {
    std::vector<long double> xs;
    for (long double x : Increasing(g, row.lo, row.hi, 20000))
      if (!std::isnan(Call(row.name, x))) xs.push_back(x);
    for (long double p : row.changes) {
      long double x = p;
      for (int k = 0; k < 100; ++k) x = std::nextafter(x, 0.0L);
      for (int k = 0; k < 200; ++k, x = std::nextafter(x, kInf))
        if (!std::isnan(Call(row.name, x))) xs.push_back(x);
    }
    if (std::string(row.name) == "acosh") // 1 + n 2^-63: the exact roots (n a square) and their neighbours
      for (int n = 0; n < 5000; ++n) xs.push_back(1 + n * 0x1p-63L);
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 1; i < xs.size(); ++i)
      ASSERT_LE(Call(row.name, xs[i - 1]), Call(row.name, xs[i]))
          << row.name << " at " << Describe(xs[i - 1]) << " and " << Describe(xs[i]);
  }
}

TEST(ExtendedMathShape, OddAndEvenBitForBit) {
  std::mt19937_64 g(19);
  for (const char* name : {"sinh", "cosh", "tanh", "asinh", "atanh"}) {
    const bool even = std::string(name) == "cosh";
    for (int i = 0; i < 20000; ++i) {
      long double x = std::ldexp(static_cast<long double>(g() | (1ull << 63)), static_cast<int>(g() % 60) - 100);
      if (std::string(name) == "atanh") x = std::ldexp(x, -40); // below 1
      const long double v = Call(name, x), w = Call(name, -x);
      ASSERT_TRUE(SameBits(w, even ? v : -v))
          << name << " of +-" << Describe(x) << ": " << Describe(v) << " and " << Describe(w);
    }
  }
}

TEST(ExtendedMathShape, TanhStaysWithinOne) {
  std::mt19937_64 g(23);
  for (int i = 0; i < 20000; ++i) {
    const long double x = 16 + static_cast<long double>(g() >> 11) * 0x1p-49L; // [16, 32): results next to 1
    ASSERT_LE(xmath::Tanh(x), 1) << Describe(x);
    ASSERT_GE(xmath::Tanh(-x), -1) << Describe(x);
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
  std::map<std::string, std::vector<long double>> arguments, expected;
  for (const auto& [name, e] : Functions())
    if (e.one)
      for (long double x : xs) {
        arguments[name].push_back(InDomain(name, std::fabs(x)));
        expected[name].push_back(e.one(arguments[name].back()));
      }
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
        if (!e.one) continue;
        for (std::size_t i = 0; i < xs.size(); ++i) {
          const long double v = e.one(arguments[name][i]);
          if (!SameBits(v, expected[name][i])) {
            std::fesetenv(&saved);
            FAIL() << name << " of " << Describe(arguments[name][i]) << " in rounding mode " << rounding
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
