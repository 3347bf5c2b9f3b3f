// The machine code that Run makes for a program: when it is made and freed,
// and the cases where its tests of values stand for the flags: values bound
// infinite or NaN, a caller's rounding mode and flags, handlers, deep stacks,
// engines on several threads.
#include <polonaise/Polonaise_inverse.h>

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace polonaise;
using E = TPolonaise_inverse;
using Mode = E::TNativeMode;
using Kind = FloatingPointFault::Kind;

namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kSNaN = std::numeric_limits<long double>::signaling_NaN();

struct Ending {
  long double value = 0;
  std::optional<Kind> fault;
  int code = 0;
  long double bottom = 0;
  int top = 0, pc = 0, operandPos = 0; // the run state left
};

// Compiles, binds x and y, and runs with Run (in a mode) or RunSteps.
Ending RunBound(const std::string& expression, long double x, long double y, std::optional<Mode> mode) {
  E engine;
  engine.FRaiseLevel = 0;
  engine.SetNativeMode(mode.value_or(Mode::Off));
  EXPECT_TRUE(engine.Compile(expression, "x y")) << expression;
  engine.BindValues()[0] = x;
  engine.BindValues()[1] = y;
  Ending end;
  try {
    end.value = mode ? engine.Run() : engine.RunSteps();
  } catch (const FloatingPointFault& f) {
    end.fault = f.kind();
  }
  end.code = engine.ErrorCode();
  end.bottom = engine.Stack()[0];
  end.top = engine.Top();
  end.pc = engine.PC();
  end.operandPos = engine.OperandPos();
  return end;
}

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

void ExpectAsSteps(const std::string& expression, long double x, long double y) {
  SCOPED_TRACE(expression + " with x = " + std::to_string(static_cast<double>(x)) +
               ", y = " + std::to_string(static_cast<double>(y)));
  const Ending steps = RunBound(expression, x, y, std::nullopt);
  for (Mode mode : {Mode::Off, Mode::Always}) {
    SCOPED_TRACE(mode == Mode::Off ? "fused form" : "machine code");
    const Ending run = RunBound(expression, x, y, mode);
    EXPECT_TRUE(SameBits(run.value, steps.value)) << static_cast<double>(run.value);
    EXPECT_TRUE(SameBits(run.bottom, steps.bottom));
    EXPECT_EQ(run.fault, steps.fault);
    EXPECT_EQ(run.code, steps.code);
  }
}

TEST(Native, MadeWhenItPaysFreedAtTheNextCompile) {
  if (!E::CanMakeNativeCode()) GTEST_SKIP() << "built without machine code";
  E engine;
  engine.SetNativeMode(Mode::WhenItPays);
  ASSERT_TRUE(engine.Compile("x 2 * y +", "x y"));
  EXPECT_FALSE(engine.HasNativeCode()); // a program run once never pays for it
  engine.BindValues()[0] = 3;
  int runs = 0;
  while (!engine.HasNativeCode() && runs < 1'000'000) {
    EXPECT_EQ(engine.Run(), 6.0L);
    ++runs;
  }
  EXPECT_TRUE(engine.HasNativeCode());
  EXPECT_EQ(engine.Run(), 6.0L);
  ASSERT_TRUE(engine.Compile("x y +", "x y"));
  EXPECT_FALSE(engine.HasNativeCode());
  EXPECT_EQ(engine.Run(), 3.0L);
  engine.SetNativeMode(Mode::Always);
  EXPECT_TRUE(engine.HasNativeCode());
  EXPECT_EQ(engine.Run(), 3.0L);
  engine.SetNativeMode(Mode::Off);
  EXPECT_FALSE(engine.HasNativeCode());
  EXPECT_EQ(engine.Run(), 3.0L);
  EXPECT_FALSE(engine.Compile("x +", "x")); // a failed Compile has no program
  engine.SetNativeMode(Mode::Always);
  EXPECT_FALSE(engine.HasNativeCode());
}

// One engine run after run on changing values, as a simulation calls it: a
// run that the machine code hands over (an operator error, a fault) leaves
// what a fresh step run leaves, and the next values run on the machine code
// again from that state.
TEST(Native, RunAfterRunOverChangingValuesEndsAsAFreshStepRun) {
  const std::string expression = "x y / 2 * 1 +";
  const struct { long double x, y; } rows[] = {{6, 3}, {1, 0}, {5, 2}, {LDBL_MAX, 0.5L}, {7, 7}, {1, 0}, {-3, 4}};
  for (Mode mode : {Mode::Off, Mode::Always}) {
    SCOPED_TRACE(mode == Mode::Off ? "fused form" : "machine code");
    E engine;
    engine.FRaiseLevel = 0;
    engine.SetNativeMode(mode);
    ASSERT_TRUE(engine.Compile(expression, "x y"));
    for (const auto& row : rows) {
      SCOPED_TRACE(std::to_string(static_cast<double>(row.x)) + ", " + std::to_string(static_cast<double>(row.y)));
      const Ending steps = RunBound(expression, row.x, row.y, std::nullopt);
      engine.BindValues()[0] = row.x;
      engine.BindValues()[1] = row.y;
      Ending run;
      try {
        run.value = engine.Run();
      } catch (const FloatingPointFault& f) {
        run.fault = f.kind();
      }
      EXPECT_TRUE(SameBits(run.value, steps.value)) << static_cast<double>(run.value);
      EXPECT_TRUE(SameBits(engine.Stack()[0], steps.bottom));
      EXPECT_EQ(run.fault, steps.fault);
      EXPECT_EQ(engine.ErrorCode(), steps.code);
      EXPECT_EQ(engine.Top(), steps.top);
      EXPECT_EQ(engine.PC(), steps.pc);
      EXPECT_EQ(engine.OperandPos(), steps.operandPos);
      EXPECT_EQ(engine.HasNativeCode(), mode == Mode::Always && E::CanMakeNativeCode());
      engine.SetError(0);
    }
  }
}

// A mode set while an error is recorded applies at once: Off stops the
// countdown already started, Always and WhenItPays make the code once the
// record is cleared.
TEST(Native, ModeSetWhileAnErrorIsRecordedAppliesAtOnce) {
  if (!E::CanMakeNativeCode()) GTEST_SKIP() << "built without machine code";
  const struct {
    Mode before, set;
    bool made;
  } cases[] = {
      {Mode::WhenItPays, Mode::Off, false},
      {Mode::Off, Mode::Always, true},
      {Mode::Off, Mode::WhenItPays, true},
  };
  // Ways an error comes to be recorded: by the caller, by a run.
  const std::function<void(E&)> errors[] = {
      [](E& e) { e.SetError(24); },
      [](E& e) {
        std::string text;
        e.Evaluate("0 1", text); // 1 / 0
      },
  };
  constexpr int kRuns = 20000; // beyond any countdown of this program
  std::vector<long double> rows(2 * kRuns, 3.0L), results(kRuns);
  for (const auto& c : cases)
    for (std::size_t way = 0; way < std::size(errors); ++way) {
      const char* modes[] = {"Off", "WhenItPays", "Always"};
      SCOPED_TRACE(std::string(modes[static_cast<int>(c.set)]) + " set, error " + std::to_string(way));
      E engine;
      engine.FRaiseLevel = 0;
      engine.SetNativeMode(c.before);
      ASSERT_TRUE(engine.Compile("x y / 2 +", "x y"));
      engine.BindValues()[0] = engine.BindValues()[1] = 3;
      for (int i = 0; i < 10; ++i) EXPECT_EQ(engine.Run(), 3.0L); // a countdown starts
      errors[way](engine);
      ASSERT_TRUE(engine.FError);
      engine.SetNativeMode(c.set);
      engine.SetError(0);
      engine.BindValues()[0] = engine.BindValues()[1] = 3;
      EXPECT_EQ(engine.Run(), 3.0L);
      if (c.set == Mode::Always) {
        EXPECT_TRUE(engine.HasNativeCode());
      }
      for (int i = 0; i < kRuns; ++i) engine.Run();
      EXPECT_EQ(engine.Run(rows, results), results.size());
      EXPECT_EQ(results.back(), 3.0L);
      EXPECT_EQ(engine.HasNativeCode(), c.made);
    }
}

// Values bound infinite or NaN by a caller: whatever the step run gives (a
// result, a fault or an error), Run gives.
TEST(Native, BoundInfinitiesAndNaNsGiveWhatTheStepRunGives) {
  const char* programs[] = {"x",     "x 1 +",  "x 0 *", "1 x /",  "x 1 /",      "x y /",     "x 1 <",
                            "x y =", "x y >=", "x non", "x y et", "y x ou",     "x atan",    "x sin",
                            "x exp", "x 2 ^",  "2 x ^", "x !",    "x abs \xB1", "x x - 1 +", "y x nsans"};
  const long double values[] = {kInf, -kInf, kNaN, -kNaN, kSNaN, 0.0L, 1.0L};
  for (const char* p : programs)
    for (long double x : values)
      for (long double y : {1.0L, kInf, kNaN}) ExpectAsSteps(p, x, y);
}

// A caller that left another rounding mode, or fault flags raised: in another
// rounding mode an overflow leaves the largest number instead of an infinity.
TEST(Native, CallerRoundingModeAndFlagsGiveWhatTheStepRunGives) {
  const char* programs[] = {"x x *",  "x x * 0 <", "x y *",     "x 3 /",         "x 2 ^ y +",
                            "x y et", "x sin y *", "x x * sin", "x y - x y + /", "6 y 2 + 312 / - 12 +"};
  const long double values[][2] = {{1e3000L, 2}, {2, 24}, {0.1L, 3}, {1e-3000L, 1e-3000L}, {3, 3}};
  for (int rounding : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    for (int flags : {0, FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO}) {
      SCOPED_TRACE("rounding " + std::to_string(rounding) + ", flags " + std::to_string(flags));
      for (const char* p : programs)
        for (const auto& v : values) {
          // The step run sets the same state before each run.
          const Ending steps = [&] {
            std::fesetround(rounding);
            std::feclearexcept(FE_ALL_EXCEPT);
            std::feraiseexcept(flags);
            const Ending e = RunBound(p, v[0], v[1], std::nullopt);
            std::fesetround(FE_TONEAREST);
            return e;
          }();
          for (Mode mode : {Mode::Off, Mode::Always}) {
            SCOPED_TRACE(std::string(p) + (mode == Mode::Off ? " fused form" : " machine code"));
            E engine;
            engine.FRaiseLevel = 0;
            engine.SetNativeMode(mode);
            ASSERT_TRUE(engine.Compile(p, "x y"));
            engine.BindValues()[0] = v[0];
            engine.BindValues()[1] = v[1];
            std::fesetround(rounding);
            std::feclearexcept(FE_ALL_EXCEPT);
            std::feraiseexcept(flags);
            Ending run;
            try {
              run.value = engine.Run();
            } catch (const FloatingPointFault& f) {
              run.fault = f.kind();
            }
            std::fesetround(FE_TONEAREST);
            EXPECT_TRUE(SameBits(run.value, steps.value)) << static_cast<double>(run.value);
            EXPECT_EQ(run.fault, steps.fault);
            EXPECT_EQ(engine.ErrorCode(), steps.code);
          }
        }
    }
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

// The functions that the machine code calls itself test their range as the
// handlers do, at the bounds and on either side, with values of the program
// waiting in registers around the call.
TEST(Native, FunctionsCalledDirectlyGiveWhatTheStepRunGivesAtTheirBounds) {
  const char* keywords[] = {"exp", "ln", "sin", "cos", "tan", "asin", "acos", "atan"};
  const long double inputs[] = {
      0.0L,  -0.0L,       LDBL_TRUE_MIN, 1.0L, 1 + LDBL_EPSILON, 1 - LDBL_EPSILON / 2, 11356, 11356 + 1.0L / 512,
      1e18L, 1e18L + 128, LDBL_MAX};
  for (const char* k : keywords) {
    const std::string f = k;
    const std::string programs[] = {"x " + f, "y x " + f + " +", "y y * x " + f + " y * -", "x " + f + " " + f,
                                    "2 " + f + " x +"};
    for (const std::string& p : programs)
      for (long double in : inputs)
        for (long double sign : {1.0L, -1.0L}) ExpectAsSteps(p, sign * in, 0.75L);
  }
}

// The handlers whose flags are not read raise no fault for a number they
// are given, unless they record an error or return an infinity or a NaN.
TEST(Native, HandlersGivenANumberRaiseNoHiddenFault) {
  const char* keywords[] = {"exp",   "ln",  "hsin", "hcos", "htan", "ahsin", "ahcos",
                            "ahtan", "sin", "cos",  "tan",  "asin", "acos",  "atan"};
  const long double inputs[] = {0.0L,
                                -0.0L,
                                LDBL_TRUE_MIN,
                                LDBL_MIN,
                                1e-300L,
                                0.5L,
                                1 - LDBL_EPSILON / 2,
                                1.0L,
                                1 + LDBL_EPSILON,
                                1.5707963267948966192L,
                                2,
                                10,
                                700,
                                11355.9L,
                                11356,
                                11356.5L,
                                1e17L,
                                1e18L,
                                1e18L * 1.0000001L,
                                1e300L,
                                LDBL_MAX};
  for (const char* k : keywords)
    for (long double in : inputs)
      for (long double sign : {1.0L, -1.0L}) {
        const long double x = sign * in;
        SCOPED_TRACE(std::string(k) + " of " + std::to_string(static_cast<double>(x)));
        const Ending steps = RunBound(std::string("x ") + k, x, 0, std::nullopt);
        EXPECT_FALSE(steps.fault.has_value());
        if (steps.code == 0) {
          EXPECT_TRUE(std::isfinite(steps.value));
        }
      }
}

// Written order with a handler and a million values on the stack: most of
// them wait in FStack.
TEST(Native, MillionDeepStackWithAHandler) {
  std::string expression;
  expression.reserve(4'000'000);
  for (int i = 0; i < 1'000'000; ++i) expression += "x ";
  expression += "sin ";
  for (int i = 1; i < 1'000'000; ++i) expression += "+ ";
  E native, steps;
  native.SetNativeMode(Mode::Always);
  ASSERT_TRUE(native.Compile(expression, "x"));
  ASSERT_TRUE(steps.Compile(expression, "x"));
  EXPECT_EQ(native.HasNativeCode(), E::CanMakeNativeCode());
  native.BindValues()[0] = steps.BindValues()[0] = 0.25L;
  const long double a = native.Run(), b = steps.RunSteps();
  EXPECT_TRUE(SameBits(a, b));
}

// Each engine owns its code: engines on several threads compile, translate
// and run at the same time.
TEST(Native, EnginesOnThreadsCompileAndRunAtOnce) {
  const char* operands[] = {"x", "y", "2", "0.1"};
  const char* oneOperand[] = {"sin", "abs"};
  const char* twoOperands[] = {"+", "-", "*", "/", "<", "et"};
  auto work = [&](unsigned seed, int& mismatches) {
    std::mt19937 random(seed);
    E engine;
    engine.FRaiseLevel = 0;
    engine.SetNativeMode(Mode::Always);
    for (int i = 0; i < 300; ++i) {
      std::string expression = "x y ";
      int depth = 2;
      for (int t = 0; t < 30 || depth > 1; ++t) {
        const unsigned p = random() % 10;
        if (depth < 2 || (p < 4 && t < 30)) {
          expression += operands[p % 4];
          ++depth;
        } else if (p < 6) {
          expression += oneOperand[p % 2];
        } else {
          expression += twoOperands[random() % 6];
          --depth;
        }
        expression += ' ';
      }
      if (!engine.Compile(expression, "x y")) {
        ++mismatches;
        continue;
      }
      engine.BindValues()[0] = static_cast<long double>(random() % 7) - 3;
      engine.BindValues()[1] = 0.5L;
      long double run = 0, steps = 0;
      bool runFault = false, stepsFault = false;
      try {
        run = engine.Run();
      } catch (const FloatingPointFault&) {
        runFault = true;
      }
      const int code = engine.ErrorCode();
      engine.FError = false;
      try {
        steps = engine.RunSteps();
      } catch (const FloatingPointFault&) {
        stepsFault = true;
      }
      if (!SameBits(run, steps) || runFault != stepsFault || code != engine.ErrorCode()) ++mismatches;
    }
  };
  constexpr int kThreads = 4;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, 100u + t, std::ref(mismatches[t]));
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

} // namespace
