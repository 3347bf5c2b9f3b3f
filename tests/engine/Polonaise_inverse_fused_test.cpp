// The fused form that Run uses must be indistinguishable from the step list
// run one handler at a time: same bits, same error record, same fault.
#include <polonaise/Polonaise_inverse.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>

using namespace polonaise;
using E = TPolonaise_inverse;

namespace {

struct Outcome {
  long double value = 0;
  bool error = false;
  int code = 0;
  E::TErrorPlace place = E::TErrorPlace::None;
  int index = -1;
  std::optional<FloatingPointFault::Kind> fault;
  std::string raised; // the message of Erreur_Polonaise_inverse
  int top = 0, pc = 0, operandPos = 0;
};

template <class RunFn>
Outcome Observe(const std::string& expression, const std::string& values, int raiseLevel, RunFn run) {
  E engine;
  engine.FRaiseLevel = 0;
  Outcome o;
  if (!engine.Compile(expression, "x y z")) ADD_FAILURE() << expression;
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
  }
  o.error = engine.FError;
  o.code = engine.ErrorCode();
  o.place = engine.ErrorPlace();
  o.index = engine.ErrorIndex();
  return o;
}

void ExpectSame(const std::string& expression, const std::string& values, int raiseLevel = 0) {
  SCOPED_TRACE(expression + "  with  " + values + "  raising at " + std::to_string(raiseLevel));
  const Outcome fused = Observe(expression, values, raiseLevel, [](E& e) { return e.Run(); });
  const Outcome steps = Observe(expression, values, raiseLevel, [](E& e) { return e.RunSteps(); });
  EXPECT_EQ(std::memcmp(&fused.value, &steps.value, 10), 0)
      << static_cast<double>(fused.value) << " vs " << static_cast<double>(steps.value);
  EXPECT_EQ(fused.error, steps.error);
  EXPECT_EQ(fused.code, steps.code);
  EXPECT_EQ(fused.place, steps.place);
  EXPECT_EQ(fused.index, steps.index);
  EXPECT_EQ(fused.fault, steps.fault);
  EXPECT_EQ(fused.raised, steps.raised);
  EXPECT_EQ(fused.top, steps.top);
  EXPECT_EQ(fused.pc, steps.pc);
  EXPECT_EQ(fused.operandPos, steps.operandPos);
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

// Random programs over the fused operators, with values that include zeros
// (errors), huge magnitudes (overflow) and signed zeros.
TEST(Fused, RandomProgramsMatchTheStepRun) {
  const char* operands[] = {"x", "y", "z", "0", "2", "0.5", "-3", "1e4000", "1e-4000"};
  const char* binary[] = {"+",  "-",  "*",  "/",   "<",    "=",   ">",   ">=",   "=<",
                          "<>", "et", "ou", "exo", "sans", "net", "nou", "nexo", "nsans"};
  const char* unary[] = {"\xB1", "abs",  "non",   "nul",   "exp",   "ln",   "sin",  "cos", "tan",
                         "hsin", "htan", "ahsin", "ahcos", "ahtan", "asin", "atan", "!"};
  const char* values[] = {"0", "-0", "1", "2.5", "-7", "1e3000", "-1e-3000", "0.25"};
  std::mt19937 random(99);
  for (int i = 0; i < 3000; ++i) {
    std::string expression;
    int depth = 0;
    const int length = 1 + static_cast<int>(random() % 24);
    for (int t = 0; t < length || depth != 1; ++t) {
      const unsigned pick = random() % 10;
      if (depth < 2 || (pick < 4 && t < length)) {
        expression += operands[random() % std::size(operands)];
        ++depth;
      } else if (pick < 6) {
        expression += unary[random() % std::size(unary)];
      } else {
        expression += binary[random() % std::size(binary)];
        --depth;
      }
      expression += ' ';
    }
    std::string valuesText;
    for (int v = 0; v < 3; ++v) valuesText += std::string(values[random() % std::size(values)]) + " ";
    ExpectSame(expression, valuesText, static_cast<int>(random() % 3)); // raising at 1 or 2, or never
    if (HasFailure()) return;
  }
}

} // namespace
