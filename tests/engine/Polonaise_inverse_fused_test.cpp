// The fused form and the machine code that Run uses must be
// indistinguishable from the step list run one handler at a time: same bits,
// same error record, same fault.
#include <polonaise/Polonaise_inverse.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "support/RandomPrograms.h"

using namespace polonaise;
using namespace polonaise::test;
using E = TPolonaise_inverse;

namespace {

struct Outcome {
  polonaise::TExtended value = 0;
  bool error = false;
  int code = 0;
  E::TErrorPlace place = E::TErrorPlace::None;
  int index = -1;
  std::optional<FloatingPointFault::Kind> fault;
  std::string raised; // the message of Erreur_Polonaise_inverse
  int top = 0, pc = 0, operandPos = 0;
  polonaise::TExtended bottom = 0; // Stack()[0], which holds the result after a run
};

template <class RunFn>
Outcome Observe(const std::string& expression, const std::string& values, int raiseLevel, RunFn run,
                E::TNativeMode mode = E::TNativeMode::Off, E::TLanguage language = E::TLanguage::Standard) {
  E engine;
  engine.SetNativeMode(mode);
  engine.SetLanguage(language);
  engine.FRaiseLevel = 0;
  Outcome o;
  if (!engine.Compile(expression, "x y z")) ADD_FAILURE() << expression;
  // The translation never gives up here.
  EXPECT_EQ(engine.HasNativeCode(), mode == E::TNativeMode::Always && E::CanMakeNativeCode());
  std::string text;
  try {
    engine.Evaluate(values, text); // binds the values (and runs once)
  } catch (const FloatingPointFault&) {
  }
  engine.FError = false; // run again from a clean record
  engine.FRaiseLevel = raiseLevel;
  try {
    o.value = run(engine);
  } catch (const FloatingPointFault& f) {
    o.fault = f.kind();
  } catch (const Erreur_Polonaise_inverse& e) {
    o.raised = e.what();
  }
  if (!o.fault) { // the state where a run stopped (a fault's is the step run's anyway)
    o.top = engine.Top();
    o.pc = engine.PC();
    o.operandPos = engine.OperandPos();
    o.bottom = engine.Stack()[0];
  }
  o.error = engine.FError;
  o.code = engine.ErrorCode();
  o.place = engine.ErrorPlace();
  o.index = engine.ErrorIndex();
  return o;
}

bool SameBits(TExtended a, TExtended b) { return std::memcmp(&a, &b, 10) == 0; }

// Run(values) on a copy of the values bound, other values bound in their
// place: the run reads the copy, which is gone by the time Stack() is read,
// and leaves the others bound unless it records an error.
TExtended RunOnACopy(E& e) {
  const std::vector<TExtended> values(e.Values().begin(), e.Values().end());
  std::fill(e.BindValues().begin(), e.BindValues().end(), TExtended(7.0L));
  const TExtended result = e.Run(std::span<const TExtended>(values));
  const auto bound = e.Values();
  if (e.FError)
    EXPECT_TRUE(std::equal(bound.begin(), bound.end(), values.begin(), SameBits)) << "the failed run's values";
  else
    EXPECT_TRUE(std::all_of(bound.begin(), bound.end(), [](TExtended v) { return v == TExtended(7.0L); }))
        << "bound before";
  return result;
}

// Run, and Run on values where they lie, with the fused form and with
// machine code, against the step run.
void ExpectSame(const std::string& expression, const std::string& values, int raiseLevel = 0,
                E::TLanguage language = E::TLanguage::Standard) {
  SCOPED_TRACE(expression + "  with  " + values + "  raising at " + std::to_string(raiseLevel));
  const Outcome steps = Observe(
      expression, values, raiseLevel, [](E& e) { return e.RunSteps(); }, E::TNativeMode::Off, language);
  for (const auto& form : {std::pair{E::TNativeMode::Off, false}, std::pair{E::TNativeMode::Always, false},
                           std::pair{E::TNativeMode::Off, true}, std::pair{E::TNativeMode::Always, true}}) {
    const E::TNativeMode mode = form.first;
    const bool onValues = form.second;
    SCOPED_TRACE(std::string(mode == E::TNativeMode::Off ? "fused form" : "machine code") +
                 (onValues ? ", Run(values)" : ", Run()"));
    const Outcome run = Observe(
        expression, values, raiseLevel, [&](E& e) { return onValues ? RunOnACopy(e) : e.Run(); }, mode, language);
    EXPECT_EQ(std::memcmp(&run.value, &steps.value, 10), 0)
        << static_cast<double>(run.value) << " vs " << static_cast<double>(steps.value);
    EXPECT_EQ(run.error, steps.error);
    EXPECT_EQ(run.code, steps.code);
    EXPECT_EQ(run.place, steps.place);
    EXPECT_EQ(run.index, steps.index);
    EXPECT_EQ(run.fault, steps.fault);
    EXPECT_EQ(run.raised, steps.raised);
    EXPECT_EQ(run.top, steps.top);
    EXPECT_EQ(run.pc, steps.pc);
    EXPECT_EQ(run.operandPos, steps.operandPos);
    EXPECT_EQ(std::memcmp(&run.bottom, &steps.bottom, 10), 0);
  }
}

TEST(Fused, HandPickedProgramsMatchTheStepRun) {
  const char* rows[][2] = {
      {"6 y 2 + 312 / - 12 +", "2 24 0"},
      {"x y /", "0 1 0"},
      {"x 0 /", "1 1 1"},
      {"0 x /", "1 1 1"},
      {"x y z / /", "1 0 2"},
      {"x 1e4000 *", "1e4000 0 0"},
      {"x x * y *", "1e3000 0 0"},
      {"x \xB1 abs non", "0.25 0 0"},
      {"x y et z ou", "0.5 0.5 0.5"},
      {"x y nexo x y nsans net", "0.2 0.9 0"},
      {"x nul y <= z =>", "1 2 3"},
      {"x 0 \xB1 = y ><", "0 0 0"},
      {"1e4000 x * 0 *", "1e4000 0 0"},
      {"x y / 1e4000 1e4000 * +", "0 1 0"},
  };
  for (const auto& row : rows) ExpectSame(row[0], row[1]);
}

// Random programs with values that include zeros (errors), huge magnitudes
// (overflow) and signed zeros; deep ones keep several values under the top.
void ExpectRandomProgramsMatch(const Vocabulary& v, int maxLength, int count, unsigned seed,
                               E::TLanguage language = E::TLanguage::Standard) {
  std::mt19937 random(seed);
  for (int i = 0; i < count; ++i) {
    const std::string expression = RandomProgram(v, maxLength, random);
    const std::string valuesText = RandomValues(v, random);
    ExpectSame(expression, valuesText, static_cast<int>(random() % 3), language); // raising at 1 or 2, or never
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(Fused, RandomProgramsMatchTheStepRun) { ExpectRandomProgramsMatch(kEveryOperator, 24, 3000, 99); }

TEST(Fused, RandomDeepProgramsWithHandlersMatchTheStepRun) { ExpectRandomProgramsMatch(kEveryOperator, 80, 1000, 7); }

TEST(Fused, RandomReorderedProgramsMatchTheStepRun) { ExpectRandomProgramsMatch(kInlineOperators, 80, 3000, 2024); }

// The extended language: its stack words move values between the registers
// and memory, and several of its words stop the run or test their operands.
TEST(Fused, RandomExtendedProgramsMatchTheStepRun) {
  ExpectRandomProgramsMatch(kExtendedWords, 24, 3000, 23, E::TLanguage::Extended);
  ExpectRandomProgramsMatch(kExtendedWords, 80, 1000, 2323, E::TLanguage::Extended);
}

TEST(Fused, RandomExtendedProgramsWithoutCallsMatchTheStepRun) {
  ExpectRandomProgramsMatch(kExtendedInline, 24, 3000, 123, E::TLanguage::Extended);
  ExpectRandomProgramsMatch(kExtendedInline, 80, 2000, 321, E::TLanguage::Extended);
}

// Shapes that the reordering and the registers treat differently.
TEST(Fused, ReorderedShapesMatchTheStepRun) {
  std::string chain, nested, sumOfProducts; // chain: x x x ... + * + ..., leaning right
  for (int k = 1; k <= 300; ++k) {
    chain += "x ";
    nested += "y " + std::to_string(k) + " - "; // terms computed first, multiplied last
    sumOfProducts += std::to_string(k) + " y - " + std::to_string(k) + " x + *" + (k > 1 ? " + " : " ");
  }
  for (int k = 1; k < 300; ++k) {
    chain += k % 3 ? "+ " : "* ";
    nested += "* ";
  }
  const char* rows[][2] = {
      {"x y + z x + * y z - x y * / -", "2 3 5"},
      {"x y z + * x y z - * - x y * z / +", "0.1 3 7"},
      {"1 2 3 4 5 6 7 8 + + + + + + +", "0 0 0"},
      {"0.1 x + 0.1 y + * 1e300 z * /", "1 2 1e-300"},
      {"x y - x y - /", "2 2 0"}, // division by zero after the reordering
      {"x 1e4000 * y 1e4000 * -", "1e4000 -1e4000 0"},
  };
  for (const auto& row : rows) ExpectSame(row[0], row[1]);
  ExpectSame(chain, "1.0000001 0 0");
  ExpectSame(nested, "1 1.5 0");
  ExpectSame(sumOfProducts, "2 24 0");
  ExpectSame(sumOfProducts, "0.1 1e4000 0");
}

// A constant is read as a double only when that holds it exactly.
TEST(Fused, ConstantsKeepEveryBit) {
  // clang-format off
  const char* constants[] = {
      "1", "-0", "0.5", "0.1", "1e-4000", "1e4000",
      "4503599627370496", "4503599627370497", "9007199254740993", // 2^52, 2^52 + 1 (held), 2^53 + 1 (not held)
      "2.2250738585072014e-308", "1.1125369292536007e-308",       // the smallest normal double, a subnormal one
      "1.7976931348623157e308", "1e308", "1.8e308",               // the largest double, beyond it
  };
  // clang-format on
  for (const char* c : constants) {
    E engine;
    ASSERT_TRUE(engine.Compile(std::string("x ") + c + " *", "x")) << c;
    engine.BindValues()[0] = 1;
    const polonaise::TExtended steps = engine.RunSteps(), fused = engine.Run();
    EXPECT_EQ(std::memcmp(&steps, &fused, 10), 0) << c;
    EXPECT_EQ(std::memcmp(&fused, &engine.Constants()[1], 10), 0) << c;
  }
}

} // namespace
