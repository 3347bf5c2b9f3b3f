// The caller's floating-point environment: whatever modes and flags the caller
// left, the engine computes in extended precision rounding to nearest, and
// gives the modes, masks and flags back as it found them.
#include <polonaise/Polonaise_inverse.h>

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <fpu_control.h>
#include <string>

using namespace polonaise;
using E = TPolonaise_inverse;
using Kind = FloatingPointFault::Kind;

namespace {

constexpr int kFaults = FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO;

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

fpu_control_t X87Control() {
  fpu_control_t cw;
  _FPU_GETCW(cw);
  return cw;
}

void SetX87Precision(fpu_control_t precision) {
  fpu_control_t cw = X87Control();
  cw = (cw & ~_FPU_EXTENDED) | precision;
  _FPU_SETCW(cw);
}

// Every test starts and ends in the default environment.
class CallerEnvironment : public testing::Test {
protected:
  void SetUp() override { std::fesetenv(FE_DFL_ENV); }
  void TearDown() override { std::fesetenv(FE_DFL_ENV); }
};

struct Row {
  const char* expression;
  const char* names;
  const char* values;
};

// Programs of inline arithmetic, of handlers (ln, ^, !) and of both, with
// results that single precision or another rounding would change.
const Row kRows[] = {
    {"3 1 /", "", ""},
    {"16777217 1 +", "", ""},
    {"x 1 + y /", "x y", "3 16777217"},
    {"x ln 3 /", "x", "10"},
    {"3 x ^ 7 /", "x", "1.1"},
    {"x ! 3 / 0.1 +", "x", "4.5"},
    {"x sin x cos / 3 / 0.7 et", "x", "0.3"},
};

// The value and text of a row in the default environment.
struct Result {
  long double value;
  std::string text;
};
Result Reference(const Row& row) {
  std::fesetenv(FE_DFL_ENV);
  E engine;
  engine.FRaiseLevel = 0;
  Result r{};
  EXPECT_TRUE(engine.Compile(row.expression, row.names));
  engine.Evaluate(row.values, r.text);
  r.value = engine.Stack()[0];
  std::feclearexcept(FE_ALL_EXCEPT);
  return r;
}

// Each way a caller may change the modes; none may change a result.
struct Modes {
  const char* name;
  void (*set)();
};
const Modes kModes[] = {
    {"SinglePrecision", [] { SetX87Precision(_FPU_SINGLE); }},
    {"DoublePrecision", [] { SetX87Precision(_FPU_DOUBLE); }},
    {"Downward", [] { std::fesetround(FE_DOWNWARD); }},
    {"Upward", [] { std::fesetround(FE_UPWARD); }},
    {"TowardZero", [] { std::fesetround(FE_TOWARDZERO); }},
    {"Traps", [] { feenableexcept(kFaults); }},
    {"SingleDownwardTraps",
     [] {
       SetX87Precision(_FPU_SINGLE);
       std::fesetround(FE_DOWNWARD);
       feenableexcept(kFaults);
     }},
};

TEST_F(CallerEnvironment, ModesChangeNoResultAndComeBack) {
  for (const Row& row : kRows) {
    const Result expected = Reference(row);
    for (const Modes& modes : kModes) {
      SCOPED_TRACE(std::string(row.expression) + " / " + modes.name);
      std::fesetenv(FE_DFL_ENV);
      modes.set();
      fenv_t before;
      std::fegetenv(&before);
      const fpu_control_t cw = X87Control();

      E engine;
      engine.FRaiseLevel = 0;
      ASSERT_TRUE(engine.Compile(row.expression, row.names));
      std::string text;
      engine.Evaluate(row.values, text);
      EXPECT_EQ(text, expected.text);
      EXPECT_TRUE(SameBits(engine.Stack()[0], expected.value));
      EXPECT_TRUE(SameBits(engine.Run(), expected.value));
      EXPECT_TRUE(SameBits(engine.RunSteps(), expected.value));

      EXPECT_EQ(X87Control(), cw);
      fenv_t after;
      std::fegetenv(&after);
      EXPECT_EQ(after.__control_word, before.__control_word);
      EXPECT_EQ(after.__mxcsr & ~0x3Fu, before.__mxcsr & ~0x3Fu);
      std::fesetenv(FE_DFL_ENV);
    }
  }
}

// Flags the caller had raised stay raised; Compile and Evaluate leave none
// of their own behind, not even an inexact result.
TEST_F(CallerEnvironment, CompileAndEvaluateKeepTheCallersFlagsExactly) {
  const int callerFlags[] = {0, FE_OVERFLOW, FE_INVALID | FE_DIVBYZERO, FE_ALL_EXCEPT};
  const char* expressions[] = {"3 1 / 1e-4000 1e-4000 * +", "x ln", "1e4000 1e4000 *", "0 1 /", "x 1 +"};
  for (const int flags : callerFlags)
    for (const char* expression : expressions) {
      SCOPED_TRACE(std::string(expression) + " with flags " + std::to_string(flags));
      std::feclearexcept(FE_ALL_EXCEPT);
      if (flags) std::feraiseexcept(flags);
      E engine;
      engine.FRaiseLevel = 0;
      try {
        if (engine.Compile(expression, "x")) {
          std::string text;
          engine.Evaluate("2", text);
        }
      } catch (const FloatingPointFault& fault) {
        EXPECT_EQ(fault.kind(), Kind::Overflow);
      }
      EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), flags);
    }
  // A constant beyond the range faults in Compile itself.
  std::feclearexcept(FE_ALL_EXCEPT);
  E engine;
  EXPECT_THROW(engine.Compile("1e5000", ""), FloatingPointFault);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

// A run that ends normally (or with an operator error) keeps the caller's
// fault flags; one that ends with a fault leaves no fault flag raised.
TEST_F(CallerEnvironment, RunKeepsTheCallersFaultFlags) {
  const char* normal[] = {"x 2 *", "x ln 2 *", "x 2 ^ 1 +", "0 x /", "x 1 - ln", "0 x / 1e4000 1e4000 * +"};
  for (const char* expression : normal)
    for (auto run : {&E::Run, &E::RunSteps}) {
      SCOPED_TRACE(expression);
      E engine;
      engine.FRaiseLevel = 0;
      ASSERT_TRUE(engine.Compile(expression, "x"));
      engine.BindValues()[0] = 1;
      std::feclearexcept(FE_ALL_EXCEPT);
      std::feraiseexcept(FE_OVERFLOW);
      (engine.*run)();
      EXPECT_EQ(std::fetestexcept(kFaults), FE_OVERFLOW);
    }
  for (auto run : {&E::Run, &E::RunSteps}) {
    E engine;
    ASSERT_TRUE(engine.Compile("x 1e4000 *", "x"));
    engine.BindValues()[0] = 1e4000L;
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_THROW((engine.*run)(), FloatingPointFault);
    EXPECT_EQ(std::fetestexcept(kFaults), 0);
  }
}

// With traps enabled the caller gets FloatingPointFault, never a signal, and
// its traps are still enabled afterwards.
TEST_F(CallerEnvironment, TrapsGiveFaultsNotSignals) {
  struct FaultRow {
    const char* expression;
    Kind kind;
  };
  const FaultRow rows[] = {{"1e4000 1e4000 *", Kind::Overflow},
                           {"x 1e4000 * 1e4000 *", Kind::Overflow},
                           {"1e4000 x ^ 3 ^", Kind::Overflow},
                           {"x 1e4000 * 1e4000 * ln", Kind::Overflow}};
  for (const FaultRow& row : rows) {
    SCOPED_TRACE(row.expression);
    feenableexcept(kFaults);
    E engine;
    engine.FRaiseLevel = 0;
    ASSERT_TRUE(engine.Compile(row.expression, "x"));
    std::string text = "unchanged";
    try {
      engine.Evaluate("10", text);
      ADD_FAILURE() << "no fault";
    } catch (const FloatingPointFault& fault) {
      EXPECT_EQ(fault.kind(), row.kind);
    }
    EXPECT_EQ(text, "unchanged");
    engine.BindValues()[0] = 10;
    EXPECT_THROW(engine.Run(), FloatingPointFault);
    EXPECT_EQ(fegetexcept(), kFaults);
    EXPECT_EQ(std::fetestexcept(kFaults), 0);
    std::fesetenv(FE_DFL_ENV);
  }
  feenableexcept(kFaults);
  E engine;
  EXPECT_THROW(engine.Compile("1e5000 1 +", ""), FloatingPointFault);
  EXPECT_EQ(fegetexcept(), kFaults);
}

} // namespace
