// The fuzzy-logic connectives: truth tables, degrees of truth, the grouping
// of each computation to the last bit, clamping at the bounds (and the zero
// signs it keeps or makes), and overflow of huge operands.
#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/Calc.h"

namespace polonaise {
namespace {

using test::SameBits;

// The value of a constant expression, all 80 bits, by both evaluators: the
// fused form that Run uses and one handler call per step (RunSteps).
struct TwoRuns {
  polonaise::TExtended fused;
  polonaise::TExtended steps;
};

TwoRuns RunBoth(const std::string& expression) {
  TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  EXPECT_TRUE(engine.Compile(expression, "")) << expression;
  return {engine.Run(), engine.RunSteps()};
}

testing::AssertionResult BothAre(const std::string& expression, polonaise::TExtended expected) {
  const TwoRuns v = RunBoth(expression);
  if (SameBits(v.fused, expected) && SameBits(v.steps, expected)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << expression << " gave " << static_cast<double>(v.fused) << " (fused), "
                                     << static_cast<double>(v.steps) << " (step by step), signs "
                                     << polonaise::real::SignBit(v.fused) << polonaise::real::SignBit(v.steps);
}

struct FuzzyCase {
  const char* name;
  const char* expression;        // x a op: x pushed first, a last
  polonaise::TExtended expected; // all 80 bits, zero signs included
};

void PrintTo(const FuzzyCase& c, std::ostream* os) { *os << c.expression; }

class FuzzyValue : public testing::TestWithParam<FuzzyCase> {};

TEST_P(FuzzyValue, HasExactlyTheExpectedBits) {
  const FuzzyCase& c = GetParam();
  EXPECT_TRUE(BothAre(c.expression, c.expected));
}

std::string CaseName(const testing::TestParamInfo<FuzzyCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    DegreesOfTruth, FuzzyValue,
    testing::Values(FuzzyCase{"non_of_0", "0 non", 1.0L}, FuzzyCase{"non_of_1_is_positive_zero", "1 non", 0.0L},
                    FuzzyCase{"non_of_quarter", "0.25 non", 0.75L}, FuzzyCase{"et_halves", "0.5 0.5 et", 0.25L},
                    FuzzyCase{"ou_halves", "0.5 0.5 ou", 0.75L}, FuzzyCase{"exo_halves", "0.5 0.5 exo", 0.5L},
                    FuzzyCase{"net_halves", "0.5 0.5 net", 0.75L}, FuzzyCase{"nou_halves", "0.5 0.5 nou", 0.25L},
                    FuzzyCase{"nexo_halves", "0.5 0.5 nexo", 0.5L},
                    FuzzyCase{"sans_a_without_x_half", "0.5 1 sans", 0.5L},
                    FuzzyCase{"sans_operands_swapped", "1 0.5 sans", 0.0L},
                    FuzzyCase{"nsans_half", "0.5 1 nsans", 0.5L},
                    FuzzyCase{"nsans_operands_swapped", "1 0.5 nsans", 1.0L}),
    CaseName);

// Each value is rounded in its own grouping; these operands tell it apart in
// the last bit from the regrouping named.
INSTANTIATE_TEST_SUITE_P(
    Grouping, FuzzyValue,
    testing::Values(FuzzyCase{"ou_not_x_plus_a_times_1_minus_x", "0.01 0.05 ou", 0xf.3b645a1cac08313p-8L},
                    FuzzyCase{"exo_not_x_plus_a_times_1_minus_2x", "0.01 0.02 exo", 0xf.27bb2fec56d5cfap-9L},
                    FuzzyCase{"sans_not_a_times_1_minus_x", "0.01 0.21 sans", 0xd.4e3bcd35a858793p-6L},
                    FuzzyCase{"nou_not_1_minus_ou", "0.01 0.09 nou", 0xe.6a161e4f765fd8ap-4L},
                    FuzzyCase{"nexo_not_1_minus_exo", "0.01 0.02 nexo", 0xf.86c226809d49519p-4L},
                    FuzzyCase{"nsans_not_1_minus_sans", "0.01 0.09 nsans", 0xe.930be0ded288ce6p-4L}),
    CaseName);

// Strict tests against 0 and 1: values on a bound stay as computed (negative
// zero included); values outside become exactly 1 or positive zero.
INSTANTIATE_TEST_SUITE_P(Clamping, FuzzyValue,
                         testing::Values(FuzzyCase{"et_exactly_1_kept", "0.5 2 et", 1.0L},
                                         FuzzyCase{"et_above_1_by_one_ulp_clamped", "1.0000000000000000001 1 et", 1.0L},
                                         FuzzyCase{"et_6_clamped_to_1", "2 3 et", 1.0L},
                                         FuzzyCase{"et_minus_6_clamped_to_positive_zero", "2 -3 et", 0.0L},
                                         FuzzyCase{"ou_1_5_clamped_to_1", "2 0.5 ou", 1.0L},
                                         FuzzyCase{"exo_minus_12_clamped_to_positive_zero", "3 3 exo", 0.0L},
                                         FuzzyCase{"non_of_2_clamped_to_positive_zero", "2 non", 0.0L},
                                         FuzzyCase{"non_of_minus_1_clamped_to_1", "-1 non", 1.0L},
                                         FuzzyCase{"non_of_negative_zero_is_1", "0 \xB1 non", 1.0L},
                                         FuzzyCase{"et_negative_zero_kept", "0 \xB1 0.5 et", -0.0L},
                                         FuzzyCase{"ou_negative_zero_kept", "0 \xB1 0 \xB1 ou", -0.0L},
                                         FuzzyCase{"exo_negative_zero_kept", "0 \xB1 0 \xB1 exo", -0.0L},
                                         FuzzyCase{"et_underflow_is_quiet_zero", "1e-4000 1e-4000 et", 0.0L},
                                         FuzzyCase{"et_negative_underflow_is_negative_zero", "-1e-4000 1e-4000 et",
                                                   -0.0L}),
                         CaseName);

TEST(FuzzyTruthTables, OnZeroAndOne) {
  // Results for (x, a) = (0, 0), (0, 1), (1, 0), (1, 1).
  const struct {
    const char* op;
    polonaise::TExtended r00, r01, r10, r11;
  } rows[] = {
      {"et", 0, 0, 0, 1},  {"ou", 0, 1, 1, 1},  {"exo", 0, 1, 1, 0},  {"sans", 0, 1, 0, 0},
      {"net", 1, 1, 1, 0}, {"nou", 1, 0, 0, 0}, {"nexo", 1, 0, 0, 1}, {"nsans", 1, 0, 1, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.op);
    const std::string op = std::string(" ") + row.op;
    EXPECT_TRUE(BothAre("0 0" + op, row.r00));
    EXPECT_TRUE(BothAre("0 1" + op, row.r01));
    EXPECT_TRUE(BothAre("1 0" + op, row.r10));
    EXPECT_TRUE(BothAre("1 1" + op, row.r11));
  }
}

TEST(FuzzyRange, EveryResultLiesBetweenZeroAndOne) {
  const char* const operands[] = {"-1e300", "-3",   "-1", "-0.5", "0", "1e-30", "0.25",
                                  "0.5",    "0.75", "1",  "1.5",  "3", "1e300"};
  const char* const connectives[] = {"et", "ou", "exo", "sans", "net", "nou", "nexo", "nsans"};
  for (const char* x : operands) {
    SCOPED_TRACE(x);
    const auto inRange = [](polonaise::TExtended v) { return v >= 0.0L && v <= 1.0L; };
    const TwoRuns n = RunBoth(std::string(x) + " non");
    EXPECT_TRUE(inRange(n.fused) && inRange(n.steps));
    for (const char* a : operands)
      for (const char* op : connectives) {
        const std::string expression = std::string(x) + " " + a + " " + op;
        const TwoRuns v = RunBoth(expression);
        EXPECT_TRUE(inRange(v.fused) && inRange(v.steps)) << expression;
        EXPECT_TRUE(SameBits(v.fused, v.steps)) << expression;
      }
  }
}

// The operands are not range-tested: a product beyond the extended range is
// an overflow of the run, although the clamped value would be 1 or 0.
class FuzzyOverflow : public testing::TestWithParam<const char*> {};

TEST_P(FuzzyOverflow, OfHugeOperandsEndsTheRun) {
  for (const char* operands : {"1e3000 1e3000", "-1e3000 1e3000"}) {
    SCOPED_TRACE(operands);
    TPolonaise_inverse engine;
    engine.FRaiseLevel = 0;
    ASSERT_TRUE(engine.Compile(std::string(operands) + " " + GetParam(), ""));
    for (auto run : {&TPolonaise_inverse::Run, &TPolonaise_inverse::RunSteps}) {
      try {
        (engine.*run)();
        ADD_FAILURE() << "no fault reported";
      } catch (const FloatingPointFault& fault) {
        EXPECT_EQ(fault.kind(), FloatingPointFault::Kind::Overflow);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryConnective, FuzzyOverflow,
                         testing::Values("et", "ou", "exo", "sans", "net", "nou", "nexo", "nsans"));

} // namespace
} // namespace polonaise
