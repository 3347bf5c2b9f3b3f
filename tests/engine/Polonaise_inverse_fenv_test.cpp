// The caller's floating-point environment: whatever modes and flags the caller
// left, the engine computes in extended precision rounding to nearest, and
// gives the modes, masks and flags back as it found them.
#include <polonaise/Polonaise_inverse.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fpu_control.h>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>

#include "support/RandomPrograms.h"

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

// A trap left armed by a run fires at the caller's next floating-point
// instruction: caught here, so that the test fails instead of the process.
sigjmp_buf gTrapped;
void OnTrap(int) { siglongjmp(gTrapped, 1); }

enum class Way { Run, Row, Steps };

// What a run gives: its value, or the error it records, or its fault; the
// fault flags raised after it; whether the caller got a signal.
struct RunEnd {
  long double value = 0;
  int code = 0;
  bool fault = false;
  bool signal = false;
  int flags = 0;
};

// Written by the guarded run (an automatic variable would not survive the jump).
RunEnd gEnd;

// One run of engine with the caller's traps enabled and its flags raised,
// each restored afterwards.
RunEnd RunAsCaller(E& engine, Way way, int traps, int raised) {
  engine.SetError(0);
  gEnd = RunEnd{};
  std::feclearexcept(FE_ALL_EXCEPT);
  if (raised) std::feraiseexcept(raised);
  struct sigaction action = {}, before = {};
  action.sa_handler = OnTrap;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, &before);
  if (sigsetjmp(gTrapped, 1) == 0) {
    feenableexcept(traps);
    try {
      if (way == Way::Row) {
        static long double row[3], result;
        std::copy(engine.Values().begin(), engine.Values().end(), row);
        if (engine.Run(std::span(row, engine.Values().size()), std::span(&result, 1)) == 1)
          gEnd.value = result;
        else
          gEnd.fault = !engine.FError; // (a fault is not thrown by the row run)
      } else {
        gEnd.value = way == Way::Run ? engine.Run() : engine.RunSteps();
      }
    } catch (const FloatingPointFault&) {
      gEnd.fault = true;
    }
    fedisableexcept(FE_ALL_EXCEPT);
    gEnd.flags = std::fetestexcept(kFaults);
  } else {
    gEnd.signal = true;
  }
  sigaction(SIGFPE, &before, nullptr);
  std::fesetenv(FE_DFL_ENV);
  gEnd.code = engine.ErrorCode();
  return gEnd;
}

// What a caller brings to a run: traps enabled, flags it raised itself.
struct Caller {
  const char* name;
  int traps;
  int raised;
};
const Caller kCallers[] = {
    {"no traps", 0, 0},
    {"overflow trapped", FE_OVERFLOW, 0},
    {"invalid operation trapped", FE_INVALID, 0},
    {"division by zero trapped", FE_DIVBYZERO, 0},
    {"faults trapped", kFaults, 0},
    {"faults and underflow trapped", kFaults | FE_UNDERFLOW, 0},
    {"fault flags raised", 0, kFaults},
};

constexpr long double kInf = std::numeric_limits<long double>::infinity();

// Values bound by a caller: huge ones whose sum or product overflows,
// infinities and NaNs, tiny ones whose products underflow.
const long double kBound[] = {
    0,         -0.0L,   1,        2.5L,     -7,   0.25L, 1e3000L,
    -1e-3000L, 1e4932L, -1e4932L, LDBL_MAX, kInf, -kInf, std::numeric_limits<long double>::quiet_NaN()};

std::string Shown(long double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.21Lg", v);
  return text;
}

// Compiled with values bound, in a mode.
void Prepare(E& engine, E::TNativeMode mode, const std::string& expression, const long double (&values)[3]) {
  engine.FRaiseLevel = 0;
  engine.SetNativeMode(mode);
  ASSERT_TRUE(engine.Compile(expression, "x y z")) << expression;
  std::copy(values, values + 3, engine.BindValues().begin());
}

// Each run ends as the step run does in the default environment: no signal,
// whatever traps the caller enabled, and no fault flag left but those the
// caller had raised (none after a fault that Run throws).
void ExpectEndsAsTheStepRun(const std::string& expression, const long double (&values)[3]) {
  E reference;
  Prepare(reference, E::TNativeMode::Off, expression, values);
  const RunEnd steps = RunAsCaller(reference, Way::Steps, 0, 0);
  ASSERT_FALSE(steps.signal);
  ASSERT_EQ(steps.flags, 0) << expression;
  const char* modeNames[] = {"fused form", "machine code when it pays", "machine code"};
  for (E::TNativeMode mode : {E::TNativeMode::Off, E::TNativeMode::WhenItPays, E::TNativeMode::Always}) {
    E engine;
    Prepare(engine, mode, expression, values);
    // When it pays: before the machine code is made, then after (the runs
    // on the way on values that seldom fault, which the step run would redo).
    for (int warm = 0; warm < (mode == E::TNativeMode::WhenItPays ? 2 : 1); ++warm) {
      for (int run = 0; warm == 1 && run < 20000 && !engine.HasNativeCode(); ++run) {
        engine.SetError(0);
        std::fill(engine.BindValues().begin(), engine.BindValues().end(), 0.75L);
        try {
          engine.Run();
        } catch (const FloatingPointFault&) {
        }
      }
      std::copy(values, values + 3, engine.BindValues().begin());
      for (const Caller& caller : kCallers)
        for (Way way : {Way::Run, Way::Row, Way::Steps}) {
          const RunEnd end = RunAsCaller(engine, way, caller.traps, caller.raised);
          const char* wayNames[] = {"Run()", "Run(rows)", "RunSteps()"};
          SCOPED_TRACE(expression + " in " + modeNames[static_cast<int>(mode)] + ", " + caller.name + ", " +
                       wayNames[static_cast<int>(way)] + " with x y z = " + Shown(values[0]) + " " + Shown(values[1]) +
                       " " + Shown(values[2]));
          ASSERT_FALSE(end.signal) << "SIGFPE";
          EXPECT_EQ(std::memcmp(&end.value, &steps.value, 10), 0)
              << Shown(end.value) << " instead of " << Shown(steps.value);
          EXPECT_EQ(end.code, steps.code);
          EXPECT_EQ(end.fault, steps.fault);
          // (the row run does not raise the fault it meets, RunSteps gives back the caller's flags)
          EXPECT_EQ(end.flags, steps.fault && way == Way::Run ? 0 : caller.raised);
          if (::testing::Test::HasFailure()) return;
        }
    }
  }
}

// The fast runs test values for faults, and may hand a run over to the step
// run; neither those tests nor a run in another order may leave a flag that
// the step run does not, for the caller's traps would turn it into a signal.
TEST_F(CallerEnvironment, RunEndsAsTheStepRunUnderTrapsWithoutAFlagOfItsOwn) {
  struct Row {
    const char* expression;
    long double x, y, z;
  };
  const Row rows[] = {
      {"x y <", 1e4932L, 1e4932L, 0},        // the sum of the operands overflows
      {"x y <", kInf, kInf, 0},              // inf - inf
      {"x y + 1 <", LDBL_MAX, -LDBL_MAX, 0}, // no fault at all
      {"x 0 /", kInf, 0, 0},
      // The product overflows after the division by zero, which ends the
      // step run; machine code and the fused form would compute it first.
      {"0 1 / y y * y y * * +", 0, 1e1500L, 0},
      {"0 y / 2 * 3 * y y * +", 0, 1e3000L, 0},
      {"x y et", kInf, 0.5L, 0},
      {"x non", -kInf, 0, 0},
      {"x sin y +", kInf, 1, 0},
      {"x 2 ^ y <", 1e3000L, 1, 0},
      {"z x /", 1, 1, std::numeric_limits<long double>::quiet_NaN()}, // a NaN divisor raises invalid
      {"x x *", 1e-3000L, 0, 0},                                      // underflows, which a caller may trap
  };
  for (const Row& row : rows) {
    const long double values[3] = {row.x, row.y, row.z};
    ExpectEndsAsTheStepRun(row.expression, values);
  }
}

TEST_F(CallerEnvironment, RandomProgramsEndAsTheStepRunUnderTrapsWithoutAFlagOfTheirOwn) {
  std::mt19937 random(20261216);
  for (const auto& [vocabulary, maxLength] :
       {std::pair{&polonaise::test::kEveryOperator, 24}, std::pair{&polonaise::test::kInlineOperators, 40}})
    for (int i = 0; i < 300; ++i) {
      const std::string expression = polonaise::test::RandomProgram(*vocabulary, maxLength, random);
      long double values[3];
      for (long double& v : values) v = kBound[random() % std::size(kBound)];
      ExpectEndsAsTheStepRun(expression, values);
      if (HasFailure()) return;
    }
}

} // namespace
