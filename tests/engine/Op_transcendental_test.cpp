// The transcendental operators and "!": their limits on both sides, the
// errors they record, the sign handling of the odd ones, their behaviour
// after an earlier fault, and their accuracy against MPFR reference values.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numbers>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "numeric/data/ReferenceData.h"
#include "support/Calc.h"

namespace polonaise {
namespace {

using test::SameBits;

// Halving is exact in binary, so kPi / 2 is itself the nearest extended value to half pi, and the
// asin and atan rows can demand all 80 bits.
constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kMax = std::numeric_limits<long double>::max();

// The step size depends on the argument: Up(1.0L) adds 2^-63, while Up(1e18L) adds 0.0625.
// Direction is by value and not by magnitude, so Down(-11356.0L) leaves the allowed range but
// Up(-1.0L) moves towards zero.
long double Up(long double x) { return std::nextafter(x, std::numeric_limits<long double>::infinity()); }
long double Down(long double x) { return std::nextafter(x, -std::numeric_limits<long double>::infinity()); }

// Copies taken from the engine, so that they outlive it: Apply destroys its engine on return.
struct Applied {
  long double value = 0;
  int code = 0;
  std::string message;
  std::string type;
};

// Runs "x <op>" with x bound to all 80 bits of the argument; a floating-point
// fault of the run leaves as FloatingPointFault.
Applied Apply(const std::string& op, long double x) {
  // A new engine for each call keeps an error or a value of one case out of the next.
  TPolonaise_inverse engine;
  // At level 0 an operator's error is only recorded, so the caller can read its code; a higher
  // level could turn it into an exception.
  engine.FRaiseLevel = 0;
  // ASSERT_TRUE can't stand here, because it returns without a value and this function returns an
  // Applied.
  EXPECT_TRUE(engine.Compile("x " + op, "x"));
  // Must follow Compile, which sizes the values array from the names; x is the only name, so it
  // has index 0.
  engine.BindValues()[0] = x;
  Applied out;
  out.value = engine.Run();
  out.code = engine.ErrorCode();
  out.message = engine.ErrorMessageText();
  out.type = engine.ErrorTypeText();
  return out;
}

// ---- values at and within the limits ------------------------------------

struct ValueCase {
  const char* name;
  const char* op;
  long double x;
  long double expected;
  // The extended epsilon is about 1.08e-19, so a tolerance of 1e-18 leaves roughly nine of them.
  long double relTolerance; // 0: all 80 bits
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ValueCase; it makes a failure show the case name.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class OperatorValue : public testing::TestWithParam<ValueCase> {};

// A floating-point fault needs no check of its own: Apply lets it out as an exception, which
// GoogleTest reports as a failure.
TEST_P(OperatorValue, IsComputedWithoutErrorOrFault) {
  const ValueCase& c = GetParam();
  const Applied out = Apply(c.op, c.x);
  EXPECT_EQ(out.code, 0) << out.message;
  EXPECT_TRUE(test::Matches(out.value, c.expected, c.relTolerance));
}

// The limits are tests on the argument: exp stops at 11356 although ln(kMax) is about 11356.52.
// Down(1.0L) is 1 - 2^-64, so ahtan gives ln(2^65) / 2, about 22.53, while at exactly 1 it gives
// the finite 1.1E4932. Negative arguments of ahcos and "!" yield the negated result of |x|, so -3
// gives -6, and a negative subnormal gives -1 where 0 gives 1. Past its limit htan returns 1 or -1
// and records nothing.
INSTANTIATE_TEST_SUITE_P(
    AtAndWithinLimits, OperatorValue,
    testing::Values(
        ValueCase{"exp_at_limit", "exp", 11356.0L, 7.0491457999856624384620e4931L, 1e-18L},
        ValueCase{"exp_of_0", "exp", 0.0L, 1.0L, 0}, ValueCase{"exp_underflows_to_zero", "exp", -20000.0L, 0.0L, 0},
        ValueCase{"exp_of_huge_negative_is_zero", "exp", -1e4000L, 0.0L, 0},
        ValueCase{"exp_of_most_negative_is_zero", "exp", -kMax, 0.0L, 0}, ValueCase{"ln_of_1", "ln", 1.0L, 0.0L, 0},
        ValueCase{"ln_of_smallest_subnormal", "ln", LDBL_TRUE_MIN, -1.1398805384308300613366e4L, 1e-18L},
        ValueCase{"ln_of_largest", "ln", kMax, 1.1356523406294143949492e4L, 1e-18L},
        ValueCase{"hsin_at_limit", "hsin", 11356.0L, 3.5245728999928312192310e4931L, 1e-18L},
        ValueCase{"hsin_at_negative_limit", "hsin", -11356.0L, -3.5245728999928312192310e4931L, 1e-18L},
        ValueCase{"hsin_of_negative_zero", "hsin", -0.0L, -0.0L, 0}, ValueCase{"hcos_of_0", "hcos", 0.0L, 1.0L, 0},
        ValueCase{"hcos_at_limit", "hcos", 11356.0L, 3.5245728999928312192310e4931L, 1e-18L},
        ValueCase{"hcos_at_negative_limit", "hcos", -11356.0L, 3.5245728999928312192310e4931L, 1e-18L},
        ValueCase{"htan_of_0", "htan", 0.0L, 0.0L, 0}, ValueCase{"htan_at_limit", "htan", 11356.0L, 1.0L, 0},
        ValueCase{"htan_past_limit_is_1", "htan", Up(11356.0L), 1.0L, 0},
        ValueCase{"htan_past_negative_limit_is_minus_1", "htan", Down(-11356.0L), -1.0L, 0},
        ValueCase{"htan_of_20000", "htan", 20000.0L, 1.0L, 0},
        ValueCase{"htan_of_minus_20000", "htan", -20000.0L, -1.0L, 0},
        ValueCase{"htan_of_largest", "htan", kMax, 1.0L, 0}, ValueCase{"ahsin_of_0", "ahsin", 0.0L, 0.0L, 0},
        ValueCase{"ahsin_of_minus_1", "ahsin", -1.0L, -8.8137358701954302523261e-1L, 1e-18L},
        ValueCase{"ahsin_of_most_negative", "ahsin", -kMax, -1.1357216553474703894801e4L, 1e-18L},
        ValueCase{"ahcos_at_1", "ahcos", 1.0L, 0.0L, 0},
        ValueCase{"ahcos_at_minus_1_is_negative_zero", "ahcos", -1.0L, -0.0L, 0},
        ValueCase{"ahcos_of_minus_2", "ahcos", -2.0L, -1.3169578969248167086250L, 1e-18L},
        ValueCase{"ahcos_of_largest", "ahcos", kMax, 1.1357216553474703894801e4L, 1e-18L},
        ValueCase{"ahtan_at_1", "ahtan", 1.0L, 1.1E4932L, 0},
        ValueCase{"ahtan_at_minus_1", "ahtan", -1.0L, -1.1E4932L, 0},
        ValueCase{"ahtan_just_below_1", "ahtan", Down(1.0L), 2.2527283368198222556046e1L, 1e-18L},
        ValueCase{"ahtan_of_half", "ahtan", 0.5L, 5.4930614433405484569762e-1L, 1e-18L},
        ValueCase{"sin_at_limit", "sin", 1e18L, -9.9296932074040507620955e-1L, 1e-18L},
        ValueCase{"sin_at_negative_limit", "sin", -1e18L, 9.9296932074040507620955e-1L, 1e-18L},
        ValueCase{"cos_at_limit", "cos", 1e18L, 1.1837199021871073261195e-1L, 1e-18L},
        ValueCase{"cos_at_negative_limit", "cos", -1e18L, 1.1837199021871073261195e-1L, 1e-18L},
        ValueCase{"tan_at_limit", "tan", 1e18L, -8.3885496805936880001353L, 1e-18L},
        ValueCase{"tan_at_negative_limit", "tan", -1e18L, 8.3885496805936880001353L, 1e-18L},
        ValueCase{"asin_at_1", "asin", 1.0L, kPi / 2, 0}, ValueCase{"asin_at_minus_1", "asin", -1.0L, -kPi / 2, 0},
        ValueCase{"acos_at_1", "acos", 1.0L, 0.0L, 0}, ValueCase{"acos_at_minus_1", "acos", -1.0L, kPi, 0},
        ValueCase{"atan_of_huge", "atan", 1e4000L, kPi / 2, 0},
        ValueCase{"atan_of_huge_negative", "atan", -1e4000L, -kPi / 2, 0}, ValueCase{"fact_of_0", "!", 0.0L, 1.0L, 0},
        ValueCase{"fact_of_5", "!", 5.0L, 120.0L, 0}, ValueCase{"fact_of_minus_3", "!", -3.0L, -6.0L, 0},
        ValueCase{"fact_of_half", "!", 0.5L, 0.886226925452758013649L, 1e-18L},
        ValueCase{"fact_of_minus_half", "!", -0.5L, -0.886226925452758013649L, 1e-18L},
        ValueCase{"fact_of_100_5_is_gamma_101_5", "!", 100.5L, 9.36756791960313019139e158L, 1e-17L},
        ValueCase{"fact_at_limit", "!", 1545.0L, 8.00037733427394773412e4257L, 1e-17L},
        ValueCase{"fact_at_negative_limit", "!", -1545.0L, -8.00037733427394773412e4257L, 1e-17L},
        ValueCase{"fact_of_subnormal", "!", LDBL_TRUE_MIN, 1.0L, 0},
        ValueCase{"fact_of_negative_subnormal", "!", -LDBL_TRUE_MIN, -1.0L, 0}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// ---- errors past the limits ----------------------------------------------

struct ErrorCase {
  const char* name;
  const char* op;
  long double x;
  // The code that Run leaves in the record. It belongs to the operator, not to the side of the
  // limit that was crossed: sin gives 10 at both ends.
  int code;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class OperatorError : public testing::TestWithParam<ErrorCase> {};

// "y x <op> +": the operator fails on the second slot, which keeps x; the run
// stops there, so "+" never writes the first slot, which SetError zeroed.
TEST_P(OperatorError, RecordsItsCodeAndStopsWithoutWriting) {
  const ErrorCase& c = GetParam();
  TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  // Names are numbered in the order of the second argument, so y is value 0 and x is value 1,
  // matching the two bindings below.
  ASSERT_TRUE(engine.Compile(std::string("y x ") + c.op + " +", "y x"));
  engine.BindValues()[0] = 5.0L;
  engine.BindValues()[1] = c.x;
  // The failed run returns 0 and not the operand or a partial result.
  EXPECT_EQ(engine.Run(), 0.0L);
  EXPECT_TRUE(engine.FError);
  EXPECT_EQ(engine.ErrorCode(), c.code);
  // Compared by bits because one case passes -0.0 to ln, and == would accept +0.0 in its place.
  EXPECT_TRUE(SameBits(engine.Stack()[1], c.x));
  // The slot held 5 before the operator ran. Had the run gone on to "+", it would hold a sum: for
  // ln of -1, 5 + -1 = 4.
  EXPECT_EQ(engine.Stack()[0], 0.0L);
}

// Each limit is tried one representable step outside it, which catches a comparison that is off by
// equality or done in a narrower type. The refusals come from the argument and not from an
// overflowing result: hsin of 11356.5 would still fit, as would 1546!, about 1.24e4261. For ahcos
// the refused zone lies between -1 and 1, so its steps go inwards. There is no row for a large
// negative exp, which is a valid 0.
INSTANTIATE_TEST_SUITE_P(
    PastLimits, OperatorError,
    testing::Values(
        ErrorCase{"exp_just_past_limit", "exp", Up(11356.0L), 6}, ErrorCase{"exp_of_11356_001", "exp", 11356.001L, 6},
        ErrorCase{"exp_of_largest", "exp", kMax, 6}, ErrorCase{"ln_of_0", "ln", 0.0L, 17},
        ErrorCase{"ln_of_negative_zero", "ln", -0.0L, 17}, ErrorCase{"ln_of_minus_1", "ln", -1.0L, 17},
        ErrorCase{"ln_of_negative_subnormal", "ln", -LDBL_TRUE_MIN, 17},
        ErrorCase{"hsin_just_past_limit", "hsin", Up(11356.0L), 7},
        ErrorCase{"hsin_just_past_negative_limit", "hsin", Down(-11356.0L), 7},
        ErrorCase{"hsin_of_11356_5", "hsin", 11356.5L, 7}, ErrorCase{"hcos_just_past_limit", "hcos", Up(11356.0L), 8},
        ErrorCase{"hcos_of_minus_11357", "hcos", -11357.0L, 8},
        ErrorCase{"ahcos_just_below_1", "ahcos", Down(1.0L), 13},
        ErrorCase{"ahcos_just_above_minus_1", "ahcos", Up(-1.0L), 13}, ErrorCase{"ahcos_of_half", "ahcos", 0.5L, 13},
        ErrorCase{"ahcos_of_0", "ahcos", 0.0L, 13}, ErrorCase{"ahcos_of_minus_0_99", "ahcos", -0.99L, 13},
        ErrorCase{"ahtan_just_past_1", "ahtan", Up(1.0L), 14},
        ErrorCase{"ahtan_just_past_minus_1", "ahtan", Down(-1.0L), 14},
        ErrorCase{"ahtan_of_1_0000001", "ahtan", 1.0000001L, 14},
        ErrorCase{"sin_just_past_limit", "sin", Up(1e18L), 10},
        ErrorCase{"sin_just_past_negative_limit", "sin", Down(-1e18L), 10},
        ErrorCase{"sin_of_1_0000001e18", "sin", 1.0000001e18L, 10},
        ErrorCase{"cos_just_past_limit", "cos", Up(1e18L), 11},
        ErrorCase{"cos_just_past_negative_limit", "cos", Down(-1e18L), 11},
        ErrorCase{"tan_just_past_limit", "tan", Up(1e18L), 12},
        ErrorCase{"tan_just_past_negative_limit", "tan", Down(-1e18L), 12},
        ErrorCase{"asin_just_past_1", "asin", Up(1.0L), 15},
        ErrorCase{"asin_just_past_minus_1", "asin", Down(-1.0L), 15},
        ErrorCase{"asin_of_1_000001", "asin", 1.000001L, 15}, ErrorCase{"acos_just_past_1", "acos", Up(1.0L), 16},
        ErrorCase{"acos_of_minus_1_5", "acos", -1.5L, 16}, ErrorCase{"fact_just_past_limit", "!", Up(1545.0L), 9},
        ErrorCase{"fact_just_past_negative_limit", "!", Down(-1545.0L), 9},
        ErrorCase{"fact_of_1545_5", "!", 1545.5L, 9}, ErrorCase{"fact_of_minus_1545_01", "!", -1545.01L, 9}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(OperatorErrorTexts, EachCodeHasItsMessageAndType) {
  // The literal is split because a hex escape takes in every hex digit that follows: the b of the
  // next part would otherwise join \xE9. The same holds for the c in the precision text, whereas
  // an l or a v may follow directly.
  const std::string overflow = "D\xE9"
                               "bordement";
  const std::string precision = "Pr\xE9"
                                "cision";
  const std::string domain = "Domaine";
  const struct {
    const char* expression;
    int code;
    std::string message;
    std::string type;
  } rows[] = {
      {"11357 exp", 6, "Exp : x trop \xE9l\xE9v\xE9 !", overflow},
      {"11357 hsin", 7, "HSin : x trop \xE9l\xE9v\xE9 !", overflow},
      {"11357 hcos", 8, "HCos : x trop \xE9l\xE9v\xE9 !", overflow},
      {"1546 !", 9, "! : x trop \xE9l\xE9v\xE9 !", overflow},
      {"2e18 sin", 10, "Sin : x trop \xE9l\xE9v\xE9 !", precision},
      {"2e18 cos", 11, "Cos : x trop \xE9l\xE9v\xE9 !", precision},
      {"2e18 tan", 12, "Tan : x trop \xE9l\xE9v\xE9 !", precision},
      {"0.5 ahcos", 13, "AHCos : |x| < 1 !", domain},
      {"2 ahtan", 14, "AHTan : |x| > 1 !", domain},
      {"2 asin", 15, "ASin : |x| > 1 !", domain},
      {"2 acos", 16, "ACos : |x| > 1 !", domain},
      {"0 ln", 17, "Ln : x <= 0 !", domain},
  };
  // These rows carry their arguments as constants in the expression, so they also cover the path
  // from text to error record, with empty result text on failure.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.expression);
    const test::Outcome out = test::Calc(row.expression);
    EXPECT_EQ(out.text, "");
    EXPECT_EQ(out.code, row.code);
    EXPECT_EQ(out.message, row.message);
    EXPECT_EQ(out.type, row.type);
  }
}

// The exception comes from Evaluate, since "-1 ln" compiles without error: the sign is part of the
// constant. The code has to stay readable after the throw.
TEST(OperatorErrorTexts, RaiseThresholdPassesThroughTheHandler) {
  TPolonaise_inverse engine;
  engine.FRaiseLevel = 2; // Domaine and above
  ASSERT_TRUE(engine.Compile("-1 ln", ""));
  std::string text;
  EXPECT_THROW(engine.Evaluate("", text), Erreur_Polonaise_inverse);
  EXPECT_EQ(engine.ErrorCode(), 17);
}

// ---- signs ------------------------------------------------------------------

TEST(OperatorSymmetry, OddOperatorsNegateAndHcosIgnoresTheSign) {
  const struct {
    const char* op;
    bool odd;
    long double x;
  } rows[] = {
      {"hsin", true, 0.25L},   {"hsin", true, 3.0L},   {"hsin", true, 11356.0L},  {"ahsin", true, 1e-10L},
      {"ahsin", true, 2.5L},   {"ahsin", true, kMax},  {"ahcos", true, 1.0L},     {"ahcos", true, 1.5L},
      {"ahcos", true, 1e100L}, {"htan", true, 0.75L},  {"htan", true, 20000.0L},  {"ahtan", true, 0.3L},
      {"ahtan", true, 1.0L},   {"!", true, 0.5L},      {"!", true, 7.0L},         {"!", true, 150.25L},
      {"!", true, 1545.0L},    {"hcos", false, 0.25L}, {"hcos", false, 11356.0L},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.op) + " " + test::Describe(row.x));
    const long double positive = Apply(row.op, row.x).value;
    const long double negative = Apply(row.op, -row.x).value;
    // Bits are compared so that signed zeros count: ahcos gives 0.0 at 1 and must give -0.0 at -1,
    // which == can't tell apart.
    EXPECT_TRUE(SameBits(negative, row.odd ? -positive : positive));
  }
}

// ---- after an earlier fault ---------------------------------------------------

// A value left infinite or NaN by an earlier step reaches the operator, which
// must end promptly; the run then reports the first fault, the overflow.
class OperatorAfterFault : public testing::TestWithParam<const char*> {};

// Each 1e3000 is in range, so compiling succeeds and the overflow arises in the run, where the
// product would be 1e6000. Multiplying that infinity by 0 then gives a NaN, an invalid operation
// that must not replace the overflow as the reported fault.
TEST_P(OperatorAfterFault, ReportsTheEarlierOverflow) {
  for (const char* before : {"1e3000 1e3000 *", "1e3000 1e3000 * \xB1", "1e3000 1e3000 * 0 *"}) {
    SCOPED_TRACE(before);
    TPolonaise_inverse engine;
    // With raising off, an operator that refuses the infinite argument can't leave with
    // Erreur_Polonaise_inverse, which the catch below doesn't handle.
    engine.FRaiseLevel = 0;
    ASSERT_TRUE(engine.Compile(std::string(before) + " " + GetParam(), ""));
    std::string text;
    try {
      engine.Evaluate("", text);
      // Reached only if Evaluate returns normally, so a fault that gets lost fails the test.
      ADD_FAILURE() << "no fault reported";
    } catch (const FloatingPointFault& fault) {
      EXPECT_EQ(fault.kind(), FloatingPointFault::Kind::Overflow);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryOperator, OperatorAfterFault,
                         testing::Values("exp", "ln", "hsin", "hcos", "htan", "ahsin", "ahcos", "ahtan", "sin", "cos",
                                         "tan", "asin", "acos", "atan", "!"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "!" needs a word in its place.
                           return std::string(info.param[0] == '!' ? "fact" : info.param);
                         });

// ---- accuracy -------------------------------------------------------------------

// The operators hand their argument (or its negation) to the library's own
// function and negate the result where the table says: every extra step is
// exact, so their accuracy is the function's, within 1 ulp; a lost sign, a
// wrong function or a lossy argument transformation (such as arcsine by
// atan2(x, sqrt(1 - x x)) near 1) shows as hundreds of ulps or more.
constexpr double kFunctionBound = 1.0;

TEST(OperatorAccuracy, OverTheirDomainsAgainstMpfr) {
  const auto rows = test::LoadReference("transcendental.txt");
  // Without this check an empty or cut-off table would let the loop pass with little or nothing
  // compared.
  ASSERT_GT(rows.size(), 2000u);
  std::map<std::string, std::pair<double, int>> worst; // |ulps|, count
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name + " " + test::Describe(row.x));
    // The row's name is the operator's text itself and goes straight into the expression.
    const Applied out = Apply(row.name, row.x);
    // An error stops the whole test here, since the run's 0 would only produce a meaningless
    // distance from the reference.
    ASSERT_EQ(out.code, 0) << out.message;
    const double error = std::fabs(test::UlpError(out.value, row));
    // A NaN error fails here as well, because a comparison with NaN is false.
    EXPECT_LE(error, kFunctionBound) << test::Describe(out.value) << " against " << test::Describe(row.y);
    // The first use of a name creates the entry as {0.0, 0}, so the maximum and the count need no
    // setup.
    auto& w = worst[row.name];
    w.first = std::max(w.first, error);
    ++w.second;
  }
  // Counts distinct operator names, so a table that has lost all rows of one operator fails even
  // when it is still long enough.
  EXPECT_EQ(worst.size(), 14u);
  // Printed on success too, so that a drift within the bound can be seen.
  std::printf("Operators against MPFR (worst |error| in ulps; each is the library's own function)\n");
  for (const auto& [op, w] : worst) std::printf("  %-6s %5.2f ulps over %d arguments\n", op.c_str(), w.first, w.second);
}

} // namespace
} // namespace polonaise
