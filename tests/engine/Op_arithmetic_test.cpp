// Sign, absolute value, arithmetic and comparisons; "x a op" computes a op x.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/Calc.h"

using namespace polonaise;
using namespace polonaise::test;

namespace {

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct ValueCase {
  const char* name;
  std::string expression;
  polonaise::TExtended value; // compared bit for bit, sign of zero included
};

class Arithmetic : public testing::TestWithParam<ValueCase> {};

// Bits are compared because == takes -0 and +0 as equal, which would let a lost sign through.
TEST_P(Arithmetic, YieldsExactValue) {
  const ValueCase& c = GetParam();
  const polonaise::TExtended v = RunValue(c.expression);
  EXPECT_TRUE(SameBits(v, c.value)) << ExtendedToText(v) << (polonaise::real::SignBit(v) ? " (negative)" : "");
}

// The last operand pushed is the left one: "2 6 -" is 6 - 2 = 4, and "2 1 <" asks whether 1 < 2.
// In Initial, 2 + 24 = 26, 312 / 26 = 12, 12 - 6 = 6 and 12 + 6 = 18. In NoToleranceInComparison
// the second number lies one unit in the last place above 1, the smallest difference 80 bits can
// show there.
INSTANTIATE_TEST_SUITE_P(
    Rows, Arithmetic,
    testing::Values(
        ValueCase{"SubtractsFirstPushedFromLast", "2 6 -", 4}, ValueCase{"SubtractionOrder", "6 2 -", -4},
        ValueCase{"DividesLastPushedByFirst", "4 2 /", 0.5L}, ValueCase{"DivisionOrder", "2 4 /", 2},
        ValueCase{"ZeroDividend", "5 0 /", 0}, ValueCase{"ZeroDividendKeepsSign", "5 0 \xB1 /", -0.0L},
        ValueCase{"SubnormalDivisorIsUsed", "1e-4940 1e-4940 /", 1}, ValueCase{"Sum", "0.5 0.25 +", 0.75L},
        ValueCase{"RoundedOnce", "3 1 /", 1.0L / 3.0L}, ValueCase{"Product", "-3 7 *", -21},
        ValueCase{"Initial", "6 24 2 + 312 / - 12 +", 18}, ValueCase{"Negate", "5 \xB1", -5},
        ValueCase{"NegateThenAbs", "5 \xB1 abs", 5}, ValueCase{"NegativeZero", "0 \xB1", -0.0L},
        ValueCase{"AbsClearsZeroSign", "0 \xB1 abs", 0.0L}, ValueCase{"DoubleNegation", "0 \xB1 \xB1", 0.0L},
        ValueCase{"LessTrue", "2 1 <", 1}, ValueCase{"LessFalse", "1 2 <", 0}, ValueCase{"LessEqual", "3 3 <", 0},
        ValueCase{"LeEqual", "3 3 <=", 1}, ValueCase{"LeAlias", "3 3 =<", 1}, ValueCase{"GtEqual", "3 3 >", 0},
        ValueCase{"GtTrue", "1 2 >", 1}, ValueCase{"GeEqual", "3 3 >=", 1}, ValueCase{"GeAlias", "3 3 =>", 1},
        ValueCase{"GeFalse", "2 1 >=", 0}, ValueCase{"EqEqual", "3 3 =", 1}, ValueCase{"EqDiffers", "3 4 =", 0},
        ValueCase{"NeEqual", "3 3 <>", 0}, ValueCase{"NeAlias", "3 3 ><", 0}, ValueCase{"NeDiffers", "3 4 <>", 1},
        ValueCase{"SignedZerosEqual", "0 0 \xB1 =", 1}, ValueCase{"FalseIsPositiveZero", "0 \xB1 0 \xB1 <", 0.0L},
        ValueCase{"NoToleranceInComparison", "1 1.0000000000000000001 =", 0}),
    [](const testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

// The divisor is pushed first, so "0 5 /" is 5 / 0. Even 0 / 0 gives the recorded error 18, not a
// processor fault.
TEST(Division, ByZeroOfEitherSignIsADomainError) {
  for (const char* expression : {"0 5 /", "0 \xB1 5 /", "0 0 /"}) {
    const auto out = Calc(expression);
    EXPECT_EQ(out.code, 18) << expression;
    EXPECT_EQ(out.message, "/ : x = 0 !");
    EXPECT_EQ(out.type, "Domaine");
  }
}

// A NaN divisor bound by the caller: its zero test is an invalid comparison,
// and the run ends with that fault, whether the division is computed in the
// fused form or by its handler.
TEST(Division, ByANaNEndsTheRunWithTheInvalidOperationFault) {
  // With x a NaN and y = 2, each divisor met is a NaN or leads to one: "y x / y /" first computes
  // x / y, a NaN, then divides y by it, and the last expression is (y * y) / (y - x).
  const char* expressions[] = {"x 1 /", "x y /", "x 2 * 3 /", "y x / y /", "x y - y y * /"};
  for (const char* expression : expressions) {
    for (const bool steps : {false, true}) {
      SCOPED_TRACE(std::string(expression) + (steps ? " by steps" : " fused"));
      TPolonaise_inverse engine;
      engine.FRaiseLevel = 0;
      ASSERT_TRUE(engine.Compile(expression, "x y"));
      // Values are bound in the order of the names given to Compile: x, then y.
      engine.BindValues()[0] = std::numeric_limits<polonaise::TExtended>::quiet_NaN();
      engine.BindValues()[1] = 2;
      try {
        steps ? engine.RunSteps() : engine.Run();
        ADD_FAILURE() << "no fault";
      } catch (const FloatingPointFault& f) {
        EXPECT_EQ(f.kind(), FloatingPointFault::Kind::InvalidOperation);
      }
      // The fault travels as an exception only; unlike a zero divisor, it leaves no engine error
      // recorded.
      EXPECT_FALSE(engine.FError);
    }
  }
}

// Each comparison and its complement add up to exactly one.
TEST(Comparison, ComplementsAddUpToOne) {
  // A sum of 0 would mean that neither comparison held, and 2 that both did. For "3 3", "<" gives
  // 0 and ">=" gives 1.
  const char* pairs[][2] = {{"<", ">="}, {">", "<="}, {"=", "<>"}};
  const char* operands[] = {"1 2", "2 1", "3 3", "0 0 \xB1", "-1e4000 1e-4000"};
  for (const char* ops : operands)
    for (const auto& pair : pairs) {
      const polonaise::TExtended sum =
          RunValue(std::string(ops) + " " + pair[0]) + RunValue(std::string(ops) + " " + pair[1]);
      EXPECT_EQ(sum, 1.0L) << ops << " " << pair[0];
    }
}

// Both factors fit in 80 bits, but their product, 1e8000, exceeds the largest finite value, about
// 1.19e4932. The fault must therefore come from the run, not from reading the constants.
TEST(Arithmetic, OverflowOfAProductFaults) {
  TPolonaise_inverse engine;
  engine.FRaiseLevel = 1;
  ASSERT_TRUE(engine.Compile("1e4000 1e4000 *", ""));
  std::string text = "kept";
  try {
    engine.Evaluate("", text);
    FAIL() << "no fault";
  } catch (const FloatingPointFault& f) {
    EXPECT_EQ(f.kind(), FloatingPointFault::Kind::Overflow);
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the
    // "b" would join \xE9.
    EXPECT_STREQ(f.what(), "D\xE9"
                           "bordement en virgule flottante");
  }
  // The fault leaves Evaluate before the caller's text is replaced, so a caller that catches it
  // still holds its old text.
  EXPECT_EQ(text, "kept");
  EXPECT_FALSE(engine.FError);
}

} // namespace
