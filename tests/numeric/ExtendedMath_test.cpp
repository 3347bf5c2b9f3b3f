// The extended functions: against MPFR on the checked-in reference points
// (every result within 1 ulp, and correctly rounded on at least 99.9 % of
// them), the values that are exact, the results outside each domain with
// their flags, monotony and symmetries, and the same bits whatever the
// floating-point modes of the caller.
#include "numeric/ExtendedMath.h"
#include "numeric/ExtendedMath_pow.h"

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

#include "numeric/ExtendedMath_trig.h"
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
      {"exp", {xmath::Exp}},
      {"ln", {xmath::Ln}},
      {"log2", {xmath::Log2}},
      {"log10", {xmath::Log10}},
      {"pow", {nullptr, xmath::Pow}},
      {"hypot", {nullptr, xmath::Hypot}},
      {"sin", {xmath::Sin}},
      {"cos", {xmath::Cos}},
      {"tan", {xmath::Tan}},
      {"atan", {xmath::Atan}},
      {"asin", {xmath::Asin}},
      {"acos", {xmath::Acos}},
      {"atan2", {nullptr, xmath::Atan2}}, // atan2(y, x)
      {"sinh", {xmath::Sinh}},
      {"cosh", {xmath::Cosh}},
      {"tanh", {xmath::Tanh}},
      {"asinh", {xmath::Asinh}},
      {"acosh", {xmath::Acosh}},
      {"atanh", {xmath::Atanh}},
  };
  return all;
}

// A positive argument t of any size moved into the function's domain where
// it is smaller than the positive numbers (acosh: 1 + t; asin, acos and
// atanh: t / (1 + t)).
long double InDomain(const std::string& name, long double t) {
  if (name == "acosh") return 1 + t;
  if (name == "atanh" || name == "asin" || name == "acos") return t / (1 + t);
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
      {"sin", 0.0L, 0.0L},
      {"sin", -0.0L, -0.0L},
      {"tan", 0.0L, 0.0L},
      {"tan", -0.0L, -0.0L},
      {"cos", 0.0L, 1},
      {"cos", -0.0L, 1},
      // sin x and tan x round to x below 2^-32, cos x to 1
      {"sin", 0x1p-33L, 0x1p-33L},
      {"sin", -0x1.fffffffffffffffep-33L, -0x1.fffffffffffffffep-33L},
      {"tan", -0x1p-33L, -0x1p-33L},
      {"tan", LDBL_TRUE_MIN, LDBL_TRUE_MIN},
      {"sin", -LDBL_MIN, -LDBL_MIN},
      {"cos", 0x1.fffffffffffffffep-33L, 1},
      {"cos", -LDBL_TRUE_MIN, 1},
      // 1 - x^2/2 on a midpoint of the format (x = 3 2^-32): the next term rounds it up
      {"cos", 0x3p-32L, 1 - 0x4p-64L},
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

// Arguments whose arcsine or arccosine lies within 2^-22 ulp of a midpoint
// (found by a search; the results from MPFR): the table's polynomials
// cannot decide them, and the kernel on the unit circle must, on each path:
// below 1/2 and above, both signs.
TEST(ExtendedMathExact, ArcsinesNextToMidpoints) {
  const ExactCase rows[] = {
      {"asin", 0xa.951f85502cdab5ap-8L, 0xa.95e531d2ae63277p-8L},
      {"asin", -0x9.0c14447c6764184p-7L, -0x9.0e03108f837354cp-7L},
      {"asin", -0x8.68355d2f869085ap-4L, -0x8.da0bd9019fe9ab3p-4L},
      {"asin", 0xf.b0daabdb3c90f7ep-4L, 0xa.fdbc25d4ce8685p-3L},
      {"acos", 0xf.b27a47eea5be76cp-7L, 0xb.9533c34bf50001bp-3L},
      {"acos", 0xf.9226f5ace9cd3a2p-6L, 0xa.99aba393befc063p-3L},
      {"acos", -0x9.9a8db72f1aed8bbp-8L, 0xc.ddd6b5a0bed94e5p-3L},
      {"acos", -0xe.d1a4cf7751a2982p-5L, 0x8.3587e265fcd3557p-2L},
      {"acos", 0xa.a280b0ec70dc15dp-4L, 0xd.7ff513a939ab5f6p-4L},
      {"acos", 0xf.34e518f8b55fe28p-4L, 0xa.1e93b1db4d6279ep-5L},
      {"acos", -0xc.d61f7e6abe188bap-4L, 0xa.01f0b2268ebcfd3p-2L},
      {"acos", -0xa.da2f79262ecaa39p-4L, 0x9.43c9bba1a2cbdf2p-2L},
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

struct ExactPair {
  const char* name;
  long double x, y;
  long double expected; // all 80 bits, the sign of a zero too
};

TEST(ExtendedMathExact, PowersAndHypotenusesThatTheFormatHolds) {
  const long double three40 = 12157665459056928801.0L; // 3^40, below 2^64
  const ExactPair rows[] = {
      // powers: exact where the format holds the power, whatever the exponent's form
      {"pow", 2, 10, 1024},
      {"pow", 4, 0.5L, 2},
      {"pow", 9, 1.5L, 27},
      {"pow", 0.25L, -0.5L, 2},
      {"pow", three40, 0.5L, 3486784401.0L},
      {"pow", 3486784401.0L, 2, three40},
      {"pow", 0.1L, 1, 0.1L},
      {"pow", LDBL_MAX, 1, LDBL_MAX},
      {"pow", LDBL_TRUE_MIN, 1, LDBL_TRUE_MIN},
      {"pow", 4294967295.0L, 2, 18446744065119617025.0L},
      {"pow", 0x1.fffffffep8191L, 2, 0x1.fffffffc00000002p16383L}, // just below the largest value
      {"pow", 1, kNaN, 1},
      {"pow", 1, -kInf, 1},
      {"pow", 1, 0x1p16000L, 1},
      {"pow", -1, 3, -1},
      {"pow", -1, 0x1p70L, 1},
      {"pow", -2, 3, -8},
      {"pow", -2, -2, 0.25L},
      {"pow", -0.5L, -3, -8},
      {"pow", 2, 16383, 0x1p16383L},
      {"pow", 0x1p-100L, 163, 0x1p-16300L},
      {"pow", 2, -16445, LDBL_TRUE_MIN},
      {"pow", 0.5L, 16445, LDBL_TRUE_MIN},
      {"pow", 2, -16446, 0},                                // half the smallest subnormal: a tie, to even
      {"pow", 0x1.8p-8200L, 2, 0x1.2p-16399L},              // 9 2^-16402, a subnormal
      {"pow", 0x1.8p-8222L, 2, 0x1p-16443L},                // 9 2^-16446 = 4.5 2^-16445, a tie, to even (4)
      {"pow", 0x1.8p-8222L + 0x1p-8285L, 2, 0x1.4p-16443L}, // just above that tie: 5 2^-16445
      {"pow", 0x1p-8223L, 2, 0},                            // 2^-16446 again, from a square
      {"pow", 1 + 0x1p-32L, 2, 1 + 0x1p-31L},               // 1 + 2^-31 + 2^-64, a tie, to even
      {"pow", 1 + 0x3p-32L, 2, 1 + 0x3p-31L + 0x1p-61L},    // 1 + 6 2^-32 + 9 2^-64, a tie, to even
      {"pow", 1 + 0x1p-63L, 0.5L, 1},                       // 1 + 2^-64 - 2^-129...: just below a tie
      {"pow", 1 + 0x1p-63L, 1.5L, 1 + 0x1p-62L},            // 1 + 3 2^-64 + 2^-129...: just above a tie
      // hypotenuses: Pythagorean triples at every scale, and ties
      {"hypot", 3, 4, 5},
      {"hypot", -3, 4, 5},
      {"hypot", 4, -3, 5},
      {"hypot", 5 * 0x1p16000L, 12 * 0x1p16000L, 13 * 0x1p16000L},
      {"hypot", 0x1p16380L * 3, 0x1p16380L * 4, 0x1p16380L * 5},
      {"hypot", 3 * LDBL_TRUE_MIN, 4 * LDBL_TRUE_MIN, 5 * LDBL_TRUE_MIN},
      {"hypot", 0x1p-16400L * 20, 0x1p-16400L * 21, 0x1p-16400L * 29},
      {"hypot", 18446744073709551615.0L, 0x1p33L, 0x1p64L},   // 2^64 + 1, a tie, to even
      {"hypot", LDBL_TRUE_MIN, LDBL_TRUE_MIN, LDBL_TRUE_MIN}, // sqrt(2) 2^-16445
      {"hypot", LDBL_MAX, 1, LDBL_MAX},
      {"hypot", -0.1L, 0, 0.1L},
      {"hypot", 0, -LDBL_TRUE_MIN, LDBL_TRUE_MIN},
      {"hypot", -0.0L, 0, 0},
      {"hypot", kInf, kNaN, kInf},
      {"hypot", kNaN, -kInf, kInf},
  };
  for (const ExactPair& row : rows) {
    const long double v = Call(row.name, row.x, row.y);
    EXPECT_TRUE(SameBits(v, row.expected))
        << row.name << " of " << Describe(row.x) << ", " << Describe(row.y) << ": " << Describe(v);
  }
  long double ten = 1;
  for (int k = 0; k <= 27; ++k, ten *= 10) // 10^27 is the last power of ten the format holds
    EXPECT_TRUE(SameBits(xmath::Pow(10, k), ten)) << "10^" << k << ": " << Describe(xmath::Pow(10, k));
  for (int k = -16445; k <= 16383; ++k) { // 2^k from powers of two to whole and fractional exponents
    const long double expected = std::ldexp(1.0L, k);
    ASSERT_TRUE(SameBits(xmath::Pow(2, k), expected)) << "2^" << k;
    ASSERT_TRUE(SameBits(xmath::Pow(4, k / 2.0L), expected)) << "4^(" << k << "/2)";
    ASSERT_TRUE(SameBits(xmath::Pow(0.0625L, -k / 4.0L), expected)) << "(1/16)^(-" << k << "/4)";
  }
}

// The power kernel for the engine's operators, whose exponents 1/x and num/den
// are carried in 128 bits: roots that are exact round exactly, where the
// 64-bit exponent (1/5 within 2^-66, times ln 3^40 = 43.9) would not.
TEST(ExtendedMathExact, PowersToWideExponents) {
  const long double three40 = 12157665459056928801.0L; // 3^40
  const struct {
    long double base;
    std::uint64_t num, den;
    bool negative;
    long double expected;
  } rows[] = {
      {three40, 1, 5, false, 6561},      {three40, 1, 8, false, 243},          {three40, 3, 20, false, 729},
      {three40, 1, 10, true, 1 / 81.0L}, {0x1p16383L, 1, 3, false, 0x1p5461L}, // 1/3 to 64 bits: 2^-52.7 away
      {1 + 0x1p-63L, 1, 3, false, 1},    {1 - 0x1p-64L, 1, 3, false, 1},
  };
  for (const auto& row : rows) {
    const xmath::Signed y{xmath::Ratio(row.num, row.den), row.negative};
    const xmath::Power p = xmath::PowOf(xmath::Split(row.base), y);
    ASSERT_EQ(p.range, xmath::Power::Within);
    const long double v = xmath::RoundInexact(false, p.v, p.e);
    EXPECT_TRUE(SameBits(v, row.expected)) << Describe(row.base) << " to " << (row.negative ? "-" : "") << row.num
                                           << "/" << row.den << ": " << Describe(v);
  }
  // and the results beyond the range, for the caller to make infinities or zeros of
  EXPECT_EQ(xmath::PowOf(xmath::Split(10.0L), {xmath::Ratio(5000, 1), false}).range, xmath::Power::Above);
  EXPECT_EQ(xmath::PowOf(xmath::Split(10.0L), {xmath::Ratio(5000, 1), true}).range, xmath::Power::Below);
  EXPECT_EQ(xmath::PowOf(xmath::Split(2.0L), {xmath::Ratio(16384, 1), false}).range, xmath::Power::Above);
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
      {"sin", kInf, kNaN, FE_INVALID},
      {"sin", -kInf, kNaN, FE_INVALID},
      {"cos", kInf, kNaN, FE_INVALID},
      {"tan", -kInf, kNaN, FE_INVALID},
      {"sin", kNaN, kNaN, 0},
      {"cos", -kNaN, kNaN, 0},
      {"tan", kNaN, kNaN, 0},
      {"asin", 1.5L, kNaN, FE_INVALID},
      {"asin", -1 - 0x1p-63L, kNaN, FE_INVALID},
      {"asin", kInf, kNaN, FE_INVALID},
      {"acos", -kInf, kNaN, FE_INVALID},
      {"acos", 1 + 0x1p-63L, kNaN, FE_INVALID},
      {"acos", -LDBL_MAX, kNaN, FE_INVALID},
      {"atan", kNaN, kNaN, 0},
      {"asin", kNaN, kNaN, 0},
      {"acos", -kNaN, kNaN, 0},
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

struct SpecialPair {
  const char* name;
  long double x, y;
  long double expected; // NaN: any NaN; otherwise all 80 bits, the sign of a zero too
  int flags;            // the fault flags raised, exactly
};

TEST(ExtendedMathSpecial, PowersAndHypotenusesAtTheSpecialValues) {
  const SpecialPair rows[] = {
      // pow (C99 Annex F; pow(+-0, -inf) as IEEE 754 gives it, without a flag)
      {"pow", kNaN, 0, 1, 0},
      {"pow", kNaN, -0.0L, 1, 0},
      {"pow", kNaN, 1, kNaN, 0},
      {"pow", 2, kNaN, kNaN, 0},
      {"pow", 0, -1, kInf, FE_DIVBYZERO},
      {"pow", -0.0L, -1, -kInf, FE_DIVBYZERO},
      {"pow", -0.0L, -2, kInf, FE_DIVBYZERO},
      {"pow", -0.0L, -0.5L, kInf, FE_DIVBYZERO},
      {"pow", 0, -0x1p70L, kInf, FE_DIVBYZERO},
      {"pow", 0, -kInf, kInf, 0},
      {"pow", -0.0L, 3, -0.0L, 0},
      {"pow", -0.0L, 2, 0, 0},
      {"pow", -0.0L, 0.5L, 0, 0},
      {"pow", 0, kInf, 0, 0},
      {"pow", -1, kInf, 1, 0},
      {"pow", -1, -kInf, 1, 0},
      {"pow", 0.5L, kInf, 0, 0},
      {"pow", -0.5L, -kInf, kInf, 0},
      {"pow", 2, kInf, kInf, 0},
      {"pow", -2, -kInf, 0, 0},
      {"pow", kInf, -1, 0, 0},
      {"pow", kInf, 0.5L, kInf, 0},
      {"pow", -kInf, 3, -kInf, 0},
      {"pow", -kInf, -3, -0.0L, 0},
      {"pow", -kInf, 2, kInf, 0},
      {"pow", -kInf, -2.5L, 0, 0},
      {"pow", -kInf, kInf, kInf, 0},
      {"pow", -1, 0.5L, kNaN, FE_INVALID},
      {"pow", -8, 1 / 3.0L, kNaN, FE_INVALID},
      {"pow", -LDBL_TRUE_MIN, 0x1p-70L, kNaN, FE_INVALID},
      // overflow where the correctly rounded result leaves the format; zero below half the smallest subnormal
      {"pow", 2, 16384, kInf, FE_OVERFLOW},
      {"pow", -2, 16385, -kInf, FE_OVERFLOW},
      {"pow", 10, 5000, kInf, FE_OVERFLOW},
      {"pow", LDBL_MAX, 1.0000000001L, kInf, FE_OVERFLOW},
      {"pow", 0.5L, -16384, kInf, FE_OVERFLOW},
      {"pow", LDBL_TRUE_MIN, -1, kInf, FE_OVERFLOW},
      {"pow", 1 + 0x1p-63L, 0x1p78L, kInf, FE_OVERFLOW},
      {"pow", 2, -16447, 0, 0},
      {"pow", -2, -16447, -0.0L, 0},
      {"pow", 10, -5000, 0, 0},
      {"pow", 1 - 0x1p-64L, 0x1p80L, 0, 0},
      {"pow", LDBL_TRUE_MIN, 2, 0, 0},
      // hypot: an infinity wins over a NaN; no spurious overflow
      {"hypot", kInf, kNaN, kInf, 0},
      {"hypot", kNaN, -kInf, kInf, 0},
      {"hypot", kNaN, 1, kNaN, 0},
      {"hypot", 0, kNaN, kNaN, 0},
      {"hypot", LDBL_MAX, LDBL_MAX, kInf, FE_OVERFLOW},
      {"hypot", LDBL_MAX, LDBL_MAX / 2, kInf, FE_OVERFLOW},
      {"hypot", 0x1p16383L, 0x1p16383L, 0x1.6a09e667f3bcc908p16383L, 0},    // sqrt(2) 2^16383
      {"hypot", 0x1p-16400L, 0x1p-16400L, 0x1.6a09e667f3bcc908p-16400L, 0}, // from subnormal squares
  };
  for (const SpecialPair& row : rows) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const long double v = Call(row.name, row.x, row.y);
    const int flags = std::fetestexcept(test::kFaultFlags);
    const std::string what =
        std::string(row.name) + " of " + Describe(row.x) + ", " + Describe(row.y) + ": " + Describe(v);
    if (std::isnan(row.expected))
      EXPECT_TRUE(std::isnan(v)) << what;
    else
      EXPECT_TRUE(SameBits(v, row.expected)) << what;
    EXPECT_EQ(flags, row.flags) << what;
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
    // below 1 for the arcsine and arccosine
    const bool arc = name == "asin" || name == "acos";
    for (int i = 0; i < 2000; ++i) {
      // positive arguments of every size that exp does not overflow for
      const long double x = InDomain(name, std::ldexp(1.0L + static_cast<long double>(g() >> 11) * 0x1p-53L,
                                                      static_cast<int>(g() % (arc ? 13 : 26)) - 13));
      // and a second argument within [-8, 8], whose powers do not overflow either
      const long double y = std::ldexp(static_cast<long double>(static_cast<std::int64_t>(g())), -60);
      std::feclearexcept(FE_ALL_EXCEPT);
      const long double v = e.one ? e.one(x) : e.two(x, y);
      EXPECT_EQ(std::fetestexcept(test::kFaultFlags), 0)
          << name << " of " << Describe(x) << (e.one ? "" : ", " + Describe(y)) << ": " << Describe(v);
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
  // the ends of the arcsine's pieces: x^2 = j/256 below 1/2, (1 - x)/2 = j/256 above
  for (int j = 1; j < 64; ++j) around(unit, {std::sqrt(j / 256.0L), 1 - j / 128.0L});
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

TEST(ExtendedMathShape, PowersAndHypotenusesAreMonotoneInEachArgument) {
  std::mt19937_64 g(17);
  // x^y in x for a fixed y (increasing for y > 0, decreasing for y < 0), and
  // in y for a fixed x (increasing for x > 1, decreasing for x < 1)
  for (long double y : {0.5L, 3.0L, -2.5L, 1e-3L, -1e-12L, 1e3L, 0x1p40L}) {
    auto xs = Increasing(g, -60, 60, 5000);
    for (long double p : {1.0L, 0.5L, 2.0L}) {
      long double x = p;
      for (int k = 0; k < 50; ++k) x = std::nextafter(x, 0.0L);
      for (int k = 0; k < 100; ++k, x = std::nextafter(x, kInf)) xs.push_back(x);
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 1; i < xs.size(); ++i) {
      const long double a = xmath::Pow(xs[i - 1], y), b = xmath::Pow(xs[i], y);
      ASSERT_TRUE(y > 0 ? a <= b : a >= b) << "pow at " << Describe(xs[i - 1]) << " and " << Describe(xs[i]) << " to "
                                           << Describe(y) << ": " << Describe(a) << ", " << Describe(b);
    }
  }
  for (long double x : {0.5L, 1 - 0x1p-40L, 1 + 0x1p-63L, 1.0001L, 10.0L}) {
    auto ys = Increasing(g, -70, 14, 5000);
    for (long double& y : ys)
      if (g() & 1) y = -y;
    std::sort(ys.begin(), ys.end());
    for (std::size_t i = 1; i < ys.size(); ++i) {
      const long double a = xmath::Pow(x, ys[i - 1]), b = xmath::Pow(x, ys[i]);
      ASSERT_TRUE(x > 1 ? a <= b : a >= b) << "pow of " << Describe(x) << " to " << Describe(ys[i - 1]) << " and "
                                           << Describe(ys[i]) << ": " << Describe(a) << ", " << Describe(b);
    }
  }
  // hypot in |x| for a fixed y, through the equal exponents, the subnormals and beyond 2^32 |y|
  for (long double y : {1.0L, 0x1p-16440L, 0x1p16380L}) {
    auto xs = Increasing(g, std::ilogb(y) - 40, std::ilogb(y) + 40, 5000);
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 1; i < xs.size(); ++i)
      ASSERT_LE(xmath::Hypot(xs[i - 1], y), xmath::Hypot(xs[i], y))
          << "hypot at " << Describe(xs[i - 1]) << " and " << Describe(xs[i]) << ", " << Describe(y);
  }
}

TEST(ExtendedMathShape, SymmetriesOfPowersAndHypotenuses) {
  std::mt19937_64 g(19);
  const auto random = [&](int lo, int hi) {
    return std::ldexp(static_cast<long double>(g() | (1ull << 63)), lo + static_cast<int>(g() % (hi - lo)) - 63);
  };
  for (int i = 0; i < 20000; ++i) {
    const long double a = random(-16440, 16380), b = a * random(-40, 1);
    const long double h = xmath::Hypot(a, b);
    ASSERT_TRUE(SameBits(xmath::Hypot(b, a), h) && SameBits(xmath::Hypot(-a, b), h) &&
                SameBits(xmath::Hypot(a, -b), h) && SameBits(xmath::Hypot(-b, -a), h))
        << "hypot of " << Describe(a) << ", " << Describe(b);
    // (-x)^n = (-1)^n x^n for whole n, odd and even
    const long double x = random(-8, 8);
    const long double n = static_cast<long double>(static_cast<int>(g() % 4001) - 2000);
    const long double p = xmath::Pow(x, n), q = xmath::Pow(-x, n);
    ASSERT_TRUE(SameBits(q, std::fmod(n, 2) != 0 ? -p : p)) << "pow of -" << Describe(x) << " to " << Describe(n);
  }
}

// ---- the trigonometric functions -------------------------------------------------

// The arguments nearest to multiples of pi/2 (scripts/tables/families/trig.py
// finds them): below 2^64, then over the whole range.
constexpr long double kNearestToMultiples[] = {
    0xfb3ab09a4ba1d149p-15L,    0x8cfa9dccae6cf42cp-54L,   0xfb3ab09a4ba1d149p-14L,
    0x92ebc57f85963e64p-3L,     0x9a09018f04f2c2d4p-34L,   0xf28ab66522546ee1p+10531L,
    0xf28ab66522546ee1p+10532L, 0xea338cba57f34d10p+1443L, 0x907d1087672f7a65p+12587L,
};

// n neighbours of x on each side, x itself, in increasing order.
std::vector<long double> Around(long double x, int n) {
  for (int k = 0; k < n; ++k) x = std::nextafter(x, -kInf);
  std::vector<long double> xs;
  for (int k = 0; k <= 2 * n; ++k, x = std::nextafter(x, kInf)) xs.push_back(x);
  return xs;
}

// Whether f is monotone (in either direction) on the increasing xs.
::testing::AssertionResult Monotone(const char* name, const std::vector<long double>& xs) {
  int direction = 0;
  for (std::size_t i = 1; i < xs.size(); ++i) {
    const long double a = Call(name, xs[i - 1]), b = Call(name, xs[i]);
    const int d = (a < b) - (a > b);
    if (d == 0) continue;
    if (direction == 0) direction = d;
    if (d != direction)
      return ::testing::AssertionFailure()
             << name << " turns at " << Describe(xs[i - 1]) << ": " << Describe(a) << ", then " << Describe(b);
  }
  return ::testing::AssertionSuccess();
}

TEST(ExtendedMathTrigonometric, MonotoneOnEachInterval) {
  std::mt19937_64 g(17);
  // random arguments, every table boundary (k + 1/2) pi/1024 and its
  // neighbours, next to 0 and to the ends of the intervals
  std::vector<long double> xs = Increasing(g, -80, 1, 20000);
  for (int k = 0; k < 1024; ++k)
    for (long double x : Around((k + 0.5L) * (kPi / 1024), 3)) xs.push_back(x);
  for (long double p : {0x1p-32L, 0x1p-10L, 0x1p-3L, kPi / 2, kPi})
    for (long double x : Around(p, 40)) xs.push_back(x);
  std::sort(xs.begin(), xs.end());
  const auto within = [&](long double lo, long double hi) {
    std::vector<long double> kept;
    for (long double x : xs)
      if (x > lo && x < hi) kept.push_back(x);
    return kept;
  };
  const auto firstHalf = within(0, kPi / 2), negativeToo = [&] {
    std::vector<long double> both;
    for (auto it = firstHalf.rbegin(); it != firstHalf.rend(); ++it) both.push_back(-*it);
    both.insert(both.end(), firstHalf.begin(), firstHalf.end());
    return both;
  }();
  EXPECT_TRUE(Monotone("sin", negativeToo));
  EXPECT_TRUE(Monotone("tan", negativeToo));
  EXPECT_TRUE(Monotone("cos", within(0, kPi)));
  EXPECT_TRUE(Monotone("sin", within(kPi / 2, 3 * kPi / 2)));
}

TEST(ExtendedMathTrigonometric, MonotoneNextToTheMultiplesOfHalfPi) {
  // The function that crosses 0 there is monotone across the multiple;
  // tan increases on each side of it.
  std::vector<long double> points(std::begin(kNearestToMultiples), std::end(kNearestToMultiples));
  for (int p = 1; p <= 64; ++p) points.push_back(p * (kPi / 2));
  points.push_back(0x1.921fb54442d18468p+1000L); // 2^1001 pi/2's neighbour
  for (long double p : points) {
    // as many neighbours as lie within 2^-8 of p (none beyond 2^55)
    const long double ulp = std::nextafter(p, kInf) - p;
    if (ulp > 0x1p-9L) continue;
    const std::vector<long double> xs = Around(p, static_cast<int>(std::min(100.0L, 0x1p-8L / ulp)));
    const bool sinCrosses = std::fabs(xmath::Sin(p)) < std::fabs(xmath::Cos(p));
    EXPECT_TRUE(Monotone(sinCrosses ? "sin" : "cos", xs)) << "next to " << Describe(p);
    std::vector<long double> side;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      side.push_back(xs[i]);
      const bool pole = i + 1 < xs.size() && xmath::Tan(xs[i]) > 0 && xmath::Tan(xs[i + 1]) < 0;
      if (pole || i + 1 == xs.size()) {
        for (std::size_t j = 1; j < side.size(); ++j)
          ASSERT_LE(xmath::Tan(side[j - 1]), xmath::Tan(side[j])) << "tan at " << Describe(side[j - 1]);
        side.clear();
      }
    }
  }
}

TEST(ExtendedMathTrigonometric, SymmetriesAndBounds) {
  std::mt19937_64 g(19);
  std::vector<long double> xs;
  for (int i = 0; i < 20000; ++i)
    xs.push_back(std::ldexp(static_cast<long double>(g() | (1ull << 63)), static_cast<int>(g() % 32828) - 16445 - 63));
  for (long double p : {kPi / 2, kPi, 3 * kPi / 2, 0x1p-32L, 0x1p-10L, 0x1p-3L, LDBL_MAX})
    for (long double x : Around(p, 20)) xs.push_back(x);
  for (long double p : kNearestToMultiples)
    for (long double x : Around(p, 5)) xs.push_back(x);
  for (long double x : xs) {
    if (std::isinf(x)) continue;
    ASSERT_TRUE(SameBits(xmath::Sin(-x), -xmath::Sin(x))) << "sin of " << Describe(x);
    ASSERT_TRUE(SameBits(xmath::Tan(-x), -xmath::Tan(x))) << "tan of " << Describe(x);
    ASSERT_TRUE(SameBits(xmath::Cos(-x), xmath::Cos(x))) << "cos of " << Describe(x);
    ASSERT_LE(std::fabs(xmath::Sin(x)), 1) << "sin of " << Describe(x);
    ASSERT_LE(std::fabs(xmath::Cos(x)), 1) << "cos of " << Describe(x);
  }
}

// -log2 of |a - b| / a, roughly (200 where they are equal).
int AgreeingBits(xmath::Wide a, xmath::Wide b) {
  if (a.e < b.e || (a.e == b.e && a.m < b.m)) std::swap(a, b);
  const xmath::Wide d = xmath::Sub(a, b);
  return d.m == 0 ? 200 : a.e - d.e;
}

TEST(ExtendedMathTrigonometric, SinPiOfWithinTwoToTheMinus100) {
  using xmath::Fields;
  using xmath::SinPiOf;
  using xmath::Split;
  const xmath::Wide one{static_cast<xmath::u128>(1) << 127, 0};
  EXPECT_EQ(SinPiOf(Split(0.0L)).w.m, 0u);
  for (long double d : {0.5L, -0.5L}) {
    const xmath::Signed s = SinPiOf(Split(d));
    EXPECT_TRUE(s.w.m == one.m && s.w.e == 0 && s.negative == (d < 0)) << Describe(d);
  }
  std::mt19937_64 g(23);
  for (int i = 0; i < 20000; ++i) {
    // d in (0, 1/4], a multiple of 2^-64, so that 1/2 - d and 2d are exact:
    // sin^2(pi d) + sin^2(pi (1/2 - d)) = 1, sin(2 pi d) = 2 sin(pi d) sin(pi (1/2 - d))
    const int bits = 1 + static_cast<int>(g() % 62);
    const long double d = std::ldexp(static_cast<long double>((g() >> (64 - bits)) | 1), -64);
    const xmath::Signed s = SinPiOf(Split(d)), c = SinPiOf(Split(0.5L - d)), s2 = SinPiOf(Split(2 * d));
    ASSERT_FALSE(s.negative || c.negative || s2.negative) << Describe(d);
    EXPECT_GE(AgreeingBits(xmath::Add(xmath::Mul(s.w, s.w), xmath::Mul(c.w, c.w)), one), 99) << Describe(d);
    xmath::Wide twice = xmath::Mul(s.w, c.w);
    ++twice.e;
    EXPECT_GE(AgreeingBits(twice, s2.w), 99) << Describe(d);
    const xmath::Signed minus = SinPiOf(Split(-d));
    EXPECT_TRUE(minus.negative && minus.w.m == s.w.m && minus.w.e == s.w.e) << Describe(d);
  }
  // Next to 0, sin(pi d) = pi d (1 - (pi d)^2/6 ...): pi d within 2^-117.
  for (long double d : {0x1p-64L, 0x1.234p-70L, LDBL_MIN, LDBL_TRUE_MIN * 3}) {
    const Fields f = Split(d);
    const xmath::Wide pd = xmath::Mul(xmath::Wide{static_cast<xmath::u128>(f.significand) << 64, f.exponent},
                                      {xmath::tables::kPiOver4, 1});
    EXPECT_GE(AgreeingBits(SinPiOf(f).w, pd), 110) << Describe(d);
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
  // second arguments in +-[2^-10, 16], whose powers of the first do not overflow either
  std::vector<long double> ys;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const long double y = std::ldexp(static_cast<long double>(g() | (1ull << 63)), static_cast<int>(g() % 14) - 73);
    ys.push_back(i % 3 ? y : -y);
  }
  // the arguments moved into each domain once, before the modes change
  std::map<std::string, std::vector<long double>> arguments, expected;
  for (const auto& [name, e] : Functions())
    for (long double x : xs) arguments[name].push_back(e.one ? InDomain(name, std::fabs(x)) : std::fabs(x));
  const auto call = [&](const std::string& name, const Entry& e, std::size_t i) {
    const long double x = arguments[name][i];
    return e.one ? e.one(x) : e.two(x, ys[i]);
  };
  for (const auto& [name, e] : Functions())
    for (std::size_t i = 0; i < xs.size(); ++i) expected[name].push_back(call(name, e, i));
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
          const long double v = call(name, e, i);
          if (!SameBits(v, expected[name][i])) {
            std::fesetenv(&saved);
            FAIL() << name << " of " << Describe(arguments[name][i]) << (e.one ? "" : ", " + Describe(ys[i]))
                   << " in rounding mode " << rounding << ", precision control " << precision << ": " << Describe(v)
                   << " instead of " << Describe(expected[name][i]);
          }
        }
      }
    }
  }
  std::fesetenv(&saved);
}

} // namespace
} // namespace polonaise
