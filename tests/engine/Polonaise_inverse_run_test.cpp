// The evaluator: binding values, running, and floating-point faults.
#include <polonaise/Polonaise_inverse.h>

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/Calc.h"

using namespace polonaise;
using polonaise::test::Calc;
using E = TPolonaise_inverse;
using Kind = FloatingPointFault::Kind;

namespace {

// One row for Calc: the program, its variable names and the values as text, then the text and
// error code expected back. Names and values pair up by position, both split at blanks.
struct EvalCase {
  // Becomes the test's name through the generator lambda, so it must be unique among the rows and
  // made of letters and digits.
  const char* name;
  std::string expression;
  std::string names;
  std::string values;
  std::string text; // "" with an error
  // 0 when the row is expected to succeed.
  int code;
};

// The instantiation registers these rows under the suite name Rows/Evaluate, so the plain
// TEST(Evaluate, ...) cases below form a suite of their own and don't use this fixture.
class Evaluate : public testing::TestWithParam<EvalCase> {};

TEST_P(Evaluate, ShowsResultOrError) {
  const EvalCase& c = GetParam();
  const auto out = Calc(c.expression, c.names, c.values);
  EXPECT_EQ(out.text, c.text);
  EXPECT_EQ(out.code, c.code);
}

// A two-operand operator takes the top of the stack as its left operand: "x y -" with 2 and 24 is
// 24 - 2 = 22, and "1 0 /" is 0 / 1. Initial runs as 24 + 2 = 26, 312 / 26 = 12, 12 - 6 = 6, 6 +
// 12 = 18. Each name needs its own readable value even if the program doesn't use it, so "oops"
// for the unused x gives error 5. With two variables named x, the program reads the first one's
// value, 1.
INSTANTIATE_TEST_SUITE_P(Rows, Evaluate,
                         testing::Values(EvalCase{"Initial", "6 y 2 + 312 / - 12 +", "x y", "2 24", "18", 0},
                                         EvalCase{"TooFewValues", "x y +", "x y", "2", "", 5},
                                         EvalCase{"TooManyValues", "x y +", "x y", "2 24 5", "", 5},
                                         EvalCase{"UnreadableValue", "x y +", "x y", "2 abc", "", 5},
                                         EvalCase{"DecimalCommaValue", "x", "x", "1,5", "", 5},
                                         EvalCase{"BlanksAroundValues", "x y -", "x y", "   2    24  ", "22", 0},
                                         EvalCase{"NegativeZeroShowsZero", "x", "x", "-0", "0", 0},
                                         EvalCase{"ZeroDividedByOne", "1 0 /", "", "", "0", 0},
                                         EvalCase{"DivisorZero", "0 1 /", "", "", "", 18},
                                         EvalCase{"DuplicateNamesTakeOwnValues", "x", "x x", "1 2", "1", 0},
                                         EvalCase{"UnusedVariableStillBound", "y", "x y", "oops 3", "", 5},
                                         EvalCase{"ExponentValue", "x 2 *", "x", "1.5e3", "3000", 0},
                                         EvalCase{"CompileErrorWins", "1 +", "x", "1", "", 3}),
                         [](const testing::TestParamInfo<EvalCase>& info) { return info.param.name; });

// One compiled program serves many calls: each Evaluate replaces the bound value, so the second
// result is 2 * 2 and keeps nothing of the first.
TEST(Evaluate, BindsAnewOnEachCall) {
  E engine;
  ASSERT_TRUE(engine.Compile("x x *", "x"));
  std::string text;
  engine.Evaluate("1", text);
  EXPECT_EQ(text, "1");
  engine.Evaluate("2", text);
  EXPECT_EQ(text, "4");
}

// Values are stored one by one from the left, so the 2 is already in its slot when "abc" ends the
// binding. The program doesn't run, and with raising off the text becomes "0".
TEST(Evaluate, StopsAtTheFirstUnreadableValue) {
  E engine;
  engine.FRaiseLevel = 0;
  ASSERT_TRUE(engine.Compile("x y +", "x y"));
  std::string text;
  engine.Evaluate("2 abc", text);
  EXPECT_EQ(text, "0");
  EXPECT_EQ(engine.Values()[0], 2.0L);
  // The expected text holds a single byte for the accented letter, written as an escape so that
  // the encoding of the source doesn't matter.
  EXPECT_EQ(engine.ErrorMessageText(), "Repr\xE9sentation ASCII corrompue pour une variable !");
  EXPECT_EQ(engine.ErrorTypeText(), "Convertion");
}

// The names outlive a failed compile, so Evaluate still binds against them. One value for one name
// fits and leaves code 3 in place; an empty list doesn't fit, and its code 5 replaces the 3.
TEST(Evaluate, AfterAFailedCompileStillChecksTheValues) {
  E engine;
  engine.FRaiseLevel = 0;
  ASSERT_FALSE(engine.Compile("1 +", "x"));
  std::string text;
  engine.Evaluate("7", text);
  EXPECT_EQ(text, "0");
  EXPECT_EQ(engine.ErrorCode(), 3);
  EXPECT_EQ(engine.Values()[0], 7.0L);
  engine.Evaluate("", text);
  EXPECT_EQ(engine.ErrorCode(), 5);
}

// With x = 0 the program computes 1 / 0 and records 18. The value 2 alone doesn't help afterwards,
// because a recorded error keeps the program from running; compiling again clears it and 1 / 2
// gives 0.5.
TEST(Evaluate, RunErrorStaysUntilTheNextCompile) {
  E engine;
  engine.FRaiseLevel = 0;
  ASSERT_TRUE(engine.Compile("x 1 /", "x"));
  std::string text;
  engine.Evaluate("0", text);
  EXPECT_EQ(engine.ErrorCode(), 18);
  engine.Evaluate("2", text);
  EXPECT_EQ(text, "0");
  EXPECT_EQ(engine.ErrorCode(), 18);
  ASSERT_TRUE(engine.Compile("x 1 /", "x"));
  engine.Evaluate("2", text);
  EXPECT_EQ(text, "0.5");
}

// The way on after a failed row, without compiling again: both run forms keep
// the program, and a failed Compile leaves none to go on with.
TEST(Evaluate, SetErrorZeroClearsARunErrorForTheNextRow) {
  const struct {
    const char* expression;
    // The text expected for x = 2: 1 / 2 = 0.5, and exp(0.5) for the second program.
    const char* atTwo;
  } rows[] = {{"x 1 /", "0.5"}, {"x 1 / exp", "1.64872127070013"}}; // fused, then with a handler call
  for (const auto& [expression, atTwo] : rows) {
    SCOPED_TRACE(expression);
    E engine;
    engine.FRaiseLevel = 0;
    ASSERT_TRUE(engine.Compile(expression, "x"));
    std::string text;
    engine.Evaluate("0", text);
    ASSERT_EQ(engine.ErrorCode(), 18);
    engine.SetError(0);
    engine.Evaluate("2", text);
    EXPECT_FALSE(engine.FError);
    EXPECT_EQ(text, atTwo);
    // Failing once more shows that SetError(0) removed only the record and that the next division
    // by zero is still noticed.
    engine.Evaluate("0", text);
    EXPECT_EQ(engine.ErrorCode(), 18);
  }
  // "x +" lacks an operand. Clearing that error brings no program back: the opcode list stays
  // empty, so there is nothing to run and the text is "0".
  E engine;
  engine.FRaiseLevel = 0;
  ASSERT_FALSE(engine.Compile("x +", "x"));
  engine.SetError(0);
  std::string text;
  engine.Evaluate("2", text);
  EXPECT_EQ(text, "0");
  EXPECT_TRUE(engine.Opcodes().empty());
}

// 5 / 0 fails at the third token. PC then holds MaxInt instead of a step number, so the trailing
// "7 +" isn't reached, and OperandPos stays at 1, the second of the operands 0 and 5.
TEST(Run, OperatorErrorStopsTheRunAndReturnsZero) {
  E engine;
  engine.FRaiseLevel = 0;
  ASSERT_TRUE(engine.Compile("0 5 / 7 +", ""));
  EXPECT_EQ(engine.Run(), 0.0L);
  EXPECT_EQ(engine.PC(), E::MaxInt);
  EXPECT_EQ(engine.Top(), 0); // lowered by "/", nothing pushed after it
  EXPECT_EQ(engine.OperandPos(), 1);
}

// At raise level 2 the error leaves Evaluate as an exception before the caller's string is
// assigned. The code is recorded all the same, so it can be read after the catch.
TEST(Run, RaisedOperatorErrorLeavesTheResultTextUnwritten) {
  E engine;
  engine.FRaiseLevel = 2;
  ASSERT_TRUE(engine.Compile("0 1 /", ""));
  std::string text = "before";
  EXPECT_THROW(engine.Evaluate("", text), Erreur_Polonaise_inverse);
  EXPECT_EQ(text, "before");
  EXPECT_EQ(engine.ErrorCode(), 18);
}

// BindValues gives writable slots in the order of the names, which lets a caller skip the text
// conversion. Here b / a is 2 / 4. After a normal end PC is the last step, 2, and the result sits
// alone at position 0.
TEST(Run, CallerMayBindValuesDirectly) {
  E engine;
  ASSERT_TRUE(engine.Compile("a b /", "a b"));
  engine.BindValues()[0] = 4;
  engine.BindValues()[1] = 2;
  EXPECT_EQ(engine.Run(), 0.5L);
  EXPECT_EQ(engine.Top(), 0);
  EXPECT_EQ(engine.PC(), 2);
  EXPECT_EQ(engine.OperandPos(), 1);
}

// Faults that no handler tests for end the run with FloatingPointFault, the
// first one winning, with the error record untouched and no infinity or NaN
// left in the stack.
struct FaultCase {
  const char* name;
  std::string expression;
  std::string values;
  // The fault expected first; later ones that the same program would cause must not replace it.
  Kind kind;
};

class Fault : public testing::TestWithParam<FaultCase> {};

TEST_P(Fault, EndsTheRunWithTheFirstFault) {
  const FaultCase& c = GetParam();
  for (int level : {0, 2}) {
    SCOPED_TRACE(level);
    E engine;
    engine.FRaiseLevel = level;
    ASSERT_TRUE(engine.Compile(c.expression, "x"));
    std::string text = "before";
    try {
      engine.Evaluate(c.values, text);
      FAIL() << "no fault; result " << text;
    } catch (const FloatingPointFault& f) {
      EXPECT_EQ(f.kind(), c.kind);
    }
    EXPECT_EQ(text, "before");
    EXPECT_FALSE(engine.FError);
    EXPECT_EQ(engine.ErrorCode(), 0);
    for (polonaise::TExtended v : engine.Stack()) EXPECT_TRUE(polonaise::real::IsFinite(v));
  }
}

// The largest long double here is about 1.19e4932, so 1e4000 * 1e4000 and 1.1e4932 + 1.1e4932 both
// overflow. In the three OverflowBefore rows a later step would turn the infinity into something
// else: infinity * 0 is invalid, a division by 0 records 18, and a comparison gives an ordinary
// number that hides the overflow. ValueBeyondRange has no operator at all; its fault comes from
// the value 1e5000.
INSTANTIATE_TEST_SUITE_P(
    Rows, Fault,
    testing::Values(FaultCase{"ProductOverflows", "1e4000 1e4000 * x +", "1", Kind::Overflow},
                    FaultCase{"SumOverflows", "1.1e4932 x +", "1.1e4932", Kind::Overflow},
                    FaultCase{"QuotientOverflows", "1e-4000 1e4000 / x +", "1", Kind::Overflow},
                    FaultCase{"OverflowBeforeInvalid", "0 1e4000 x * *", "1e4000", Kind::Overflow},
                    FaultCase{"OverflowBeforeLaterError", "0 1e4000 x * /", "1e4000", Kind::Overflow},
                    FaultCase{"OverflowBeforeComparison", "1 1e4000 x * <", "1e4000", Kind::Overflow},
                    FaultCase{"ValueBeyondRange", "x", "1e5000", Kind::Overflow}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// Counting from 0, the first "*" is step 3, after the pushes of 2, 1e4000 and x. Top has already
// gone down from 2 to 1 when the fault ends the run, but the product isn't stored, so slot 1 still
// holds its operand.
TEST(Fault, StopsAtTheFaultingStep) {
  E engine;
  ASSERT_TRUE(engine.Compile("2 1e4000 x * 3 + *", "x"));
  engine.BindValues()[0] = 1e4000L;
  EXPECT_THROW(engine.Run(), FloatingPointFault);
  EXPECT_EQ(engine.PC(), 3); // the product
  EXPECT_EQ(engine.Top(), 1);
  EXPECT_EQ(engine.Stack()[0], 2.0L);
  EXPECT_EQ(engine.Stack()[1], 1e4000L); // the product's operand, as before the step
}

// A fault records no error, so unlike after a recorded one, neither SetError(0) nor another
// Compile is needed before the next values.
TEST(Fault, EngineGoesOnWithOtherValues) {
  E engine;
  ASSERT_TRUE(engine.Compile("x x *", "x"));
  std::string text;
  EXPECT_THROW(engine.Evaluate("1e3000", text), FloatingPointFault);
  engine.Evaluate("3", text);
  EXPECT_EQ(text, "9");
}

TEST(Fault, FlagsLeftByTheCallerAreNotBlamedOnTheEngine) {
  E engine;
  ASSERT_TRUE(engine.Compile("x 2 *", "x"));
  std::string text;
  polonaise::test::RaiseFaults(polonaise::fpu::Overflow | polonaise::fpu::Invalid | polonaise::fpu::DivideByZero);
  engine.Evaluate("4", text);
  EXPECT_EQ(text, "8");
  polonaise::test::RaiseFaults(polonaise::fpu::Invalid);
  EXPECT_EQ(engine.Run(), 8.0L);
  polonaise::test::RaiseFaults(polonaise::fpu::DivideByZero);
  EXPECT_TRUE(engine.Compile("1 2 +", ""));
  // With a handler in the program, and with one that records an error.
  const char* rows[][3] = {{"x ln 2 *", "1", "0"}, {"x 1 - ln", "1", "0"}, {"x 2 ^ 1 +", "3", "9"}};
  for (const auto& row : rows) {
    ASSERT_TRUE(engine.Compile(row[0], "x"));
    polonaise::test::RaiseFaults(polonaise::fpu::Overflow | polonaise::fpu::Invalid | polonaise::fpu::DivideByZero);
    engine.Evaluate(row[1], text);
    EXPECT_EQ(text, row[2]) << row[0];
    polonaise::test::RaiseFaults(polonaise::fpu::Overflow);
    if (!engine.FError) {
      EXPECT_EQ(engine.Run(), std::stold(row[2])) << row[0];
    }
  }
}

// 1e-4000 * 1e-4000 is far below the smallest long double and becomes 0. That ends no run, and in
// the first program the 0 goes on to be multiplied by 1e4000.
TEST(Fault, UnderflowIsQuiet) {
  EXPECT_EQ(Calc("1e4000 1e-4000 x * *", "x", "1e-4000").text, "0");
  EXPECT_EQ(Calc("1e-4000 x *", "x", "1e-4000").text, "0");
}

// Run over rows: each row as Run() gives it after binding it, the run
// stopping at the first row that records an error or meets a fault.
struct RowsCase {
  const char* expression;
  std::vector<polonaise::TExtended> rows; // x, y per row
  std::size_t done;                       // rows run before the one that stops them
  int code;                               // recorded by the stopping row
  std::optional<Kind> fault;              // met by the stopping row
};

bool SameBits(polonaise::TExtended a, polonaise::TExtended b) { return std::memcmp(&a, &b, 10) == 0; }

TEST(RunRows, EachRowAsRunGivesIt) {
  const RowsCase cases[] = {
      {"6 y 2 + 312 / - 12 +", {2, 24, 1.5L, 0.1L, -3, 7, 0, -2.5L}, 4, 0, {}},
      {"3 y + ln 10 y \xB1 / exp x sin * x 1 + y y * x x * + / - +", {1.5L, 20, 0.25L, 1e-3L, 7, 2}, 3, 0, {}},
      {"y x / sin", {1, 2, 3, 0, 5, 6}, 1, 18, {}}, // a division by zero in row 2
      {"x y * x +", {1, 2, 1e3000L, 1e3000L, 5, 6}, 1, 0, Kind::Overflow},
      {"y ln x *", {1, 2, 3, 4, 5, -1, 7, 8}, 2, 17, {}}, // ln of a negative number in row 3
      {"y x /", {1, 2, 3, 0}, 1, 18, {}},                 // in the last row
      {"x y +", {}, 0, 0, {}},
  };
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(c.expression);
    // Row by row with Run, as the reference.
    E single;
    single.FRaiseLevel = 0;
    ASSERT_TRUE(single.Compile(c.expression, "x y"));
    const std::size_t count = c.rows.size() / 2;
    std::vector<polonaise::TExtended> expected(count, -1.0L);
    for (std::size_t i = 0; i < c.done; ++i) {
      single.BindValues()[0] = c.rows[2 * i];
      single.BindValues()[1] = c.rows[2 * i + 1];
      expected[i] = single.Run();
    }
    // Enough runs before the rows for the machine code to be made on the way.
    for (int warm : {0, 5000}) {
      SCOPED_TRACE(warm);
      E engine;
      engine.FRaiseLevel = 0;
      ASSERT_TRUE(engine.Compile(c.expression, "x y"));
      if (count > 0) {
        engine.BindValues()[0] = c.rows[0];
        engine.BindValues()[1] = c.rows[1];
      }
      for (int i = 0; i < warm; ++i) engine.Run();
      std::vector<polonaise::TExtended> results(count, -1.0L);
      EXPECT_EQ(engine.Run(c.rows, results), c.done);
      for (std::size_t i = 0; i < count; ++i) EXPECT_TRUE(SameBits(results[i], expected[i])) << i;
      EXPECT_EQ(engine.ErrorCode(), c.code);
      EXPECT_EQ(engine.RowFault(), c.fault);
      if (c.done == count) {
        if (count == 0) continue;
        // The last row stays bound, its result at the bottom of the stack.
        EXPECT_EQ(engine.Values()[0], c.rows[2 * count - 2]);
        EXPECT_EQ(engine.Values()[1], c.rows[2 * count - 1]);
        EXPECT_TRUE(SameBits(engine.Stack()[0], expected[count - 1]));
        EXPECT_EQ(engine.Top(), 0);
        continue;
      }
      // The row that stopped them stays bound: Run meets the same end again.
      EXPECT_EQ(engine.Values()[0], c.rows[2 * c.done]);
      EXPECT_EQ(engine.Values()[1], c.rows[2 * c.done + 1]);
      if (c.fault) {
        EXPECT_FALSE(engine.FError);
        const int step = engine.PC(); // the step that met the fault, as Run() finds it
        try {
          engine.Run();
          ADD_FAILURE() << "no fault";
        } catch (const FloatingPointFault& f) {
          EXPECT_EQ(f.kind(), *c.fault);
        }
        EXPECT_EQ(engine.PC(), step);
        // The next run of rows that meets no fault says so.
        EXPECT_EQ(engine.Run(std::span(c.rows.data(), 2), std::span(results.data(), 1)), 1u);
        EXPECT_FALSE(engine.RowFault());
      } else {
        EXPECT_TRUE(engine.FError);
        EXPECT_EQ(engine.ErrorPlace(), E::TErrorPlace::Token);
      }
    }
  }
}

TEST(RunRows, FaultRowLeavesTheCallersFlagsAsTheyWere) {
  E engine;
  ASSERT_TRUE(engine.Compile("x x *", "x"));
  const polonaise::TExtended rows[] = {2, 1e3000L, 3};
  polonaise::TExtended results[3] = {};
  polonaise::test::ClearFaults();
  polonaise::test::RaiseFaults(polonaise::fpu::Invalid);
  EXPECT_EQ(engine.Run(rows, results), 1u);
  EXPECT_EQ(polonaise::test::RaisedFaults(), polonaise::fpu::Invalid);
  polonaise::test::ClearFaults();
  EXPECT_EQ(results[0], 4.0L);
}

TEST(RunRows, RowsThatDoNotFitTheNamesRunNone) {
  E engine;
  ASSERT_TRUE(engine.Compile("x y +", "x y"));
  const polonaise::TExtended rows[] = {1, 2, 3};
  polonaise::TExtended results[2] = {-1, -1};
  EXPECT_EQ(engine.Run(rows, results), 0u);
  EXPECT_EQ(engine.ErrorCode(), 5);
  EXPECT_EQ(engine.ErrorPlace(), E::TErrorPlace::ValueCount);
  EXPECT_EQ(engine.ErrorIndex(), 3);
  EXPECT_EQ(results[0], -1.0L);
  // Nothing runs while an error is recorded, nor without a program.
  EXPECT_EQ(engine.Run(std::span(rows, 2), std::span(results, 1)), 0u);
  E fresh;
  EXPECT_EQ(fresh.Run({}, std::span(results, 1)), 0u);
  // Without names, each row is empty.
  ASSERT_TRUE(engine.Compile("2 3 *", ""));
  EXPECT_EQ(engine.Run({}, results), 2u);
  EXPECT_EQ(results[1], 6.0L);
}

// Run(values) against Run() on the same values bound: the same bits and run
// state, the values bound before left as they were, and Stack()[0] the
// result once the caller's values are gone, also after the machine code is
// dropped (with 1 to 4 names, each of them kept for it); with 5 names the
// result is written at once.
TEST(RunValues, GivesWhatRunGivesOnTheValuesBound) {
  const struct {
    const char* expression;
    const char* names;
    std::vector<TExtended> values;
  } cases[] = {
      {"6 y 2 + 312 / - 12 +", "x y", {2, 24}},
      {"3 y + ln 10 y \xB1 / exp x sin * x 1 + y y * x x * + / - +", "x y", {1.5L, 20}},
      {"x 0.1 * exp", "x", {0.3L}},
      {"x y * z -", "x y z", {1.5L, 3, 0.7L}},
      {"a b + c d * /", "a b c d", {7, 2, 0.3L, 1.1L}},
      {"a b + c * d - e /", "a b c d e", {1, 2, 3, 4, 0.1L}},
      {"2 3 *", "", {}},
  };
  for (const auto& c : cases) {
    for (int warm : {0, 5000}) { // the machine code made on the way
      SCOPED_TRACE(std::string(c.expression) + ", warmed " + std::to_string(warm));
      E bound, engine;
      ASSERT_TRUE(bound.Compile(c.expression, c.names));
      ASSERT_TRUE(engine.Compile(c.expression, c.names));
      std::copy(c.values.begin(), c.values.end(), bound.BindValues().begin());
      std::fill(engine.BindValues().begin(), engine.BindValues().end(), 0.25L);
      for (int i = 0; i < warm; ++i) engine.Run();
      const TExtended expected = bound.Run();
      TExtended result;
      {
        std::vector<TExtended> values = c.values;
        result = engine.Run(std::span<const TExtended>(values));
        std::fill(values.begin(), values.end(), 99.0L);
      }
      EXPECT_TRUE(SameBits(result, expected));
      EXPECT_FALSE(engine.FError);
      EXPECT_EQ(engine.Top(), bound.Top());
      EXPECT_EQ(engine.PC(), bound.PC());
      EXPECT_EQ(engine.OperandPos(), bound.OperandPos());
      for (TExtended v : engine.Values()) EXPECT_EQ(v, 0.25L);
      EXPECT_TRUE(SameBits(engine.Stack()[0], expected));
      engine.SetNativeMode(E::TNativeMode::Off);
      EXPECT_TRUE(SameBits(engine.Stack()[0], expected));
    }
  }
}

// The result Stack() writes late is computed in the engine's modes, and the
// caller's modes and flags are left as they were; the code that computed it
// is still there after SetNativeMode drops it, and a new program clears it.
TEST(RunValues, StackReadLaterKeepsTheCallersEnvironment) {
  E engine;
  engine.SetNativeMode(E::TNativeMode::Always);
  ASSERT_TRUE(engine.Compile("y x /", "x y"));
  const TExtended values[] = {1, 3};
  const TExtended result = engine.Run(values);
  EXPECT_TRUE(SameBits(result, 1.0L / 3));
  std::feclearexcept(FE_ALL_EXCEPT);
  if (std::fesetround(FE_UPWARD) != 0 || std::fegetround() != FE_UPWARD)
    GTEST_SKIP() << "no rounding mode but to nearest on this platform (WebAssembly)";
  EXPECT_TRUE(SameBits(engine.Stack()[0], result));
  EXPECT_EQ(std::fegetround(), FE_UPWARD);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
  std::fesetround(FE_TONEAREST);
  engine.Run(values);
  ASSERT_TRUE(engine.Compile("x y -", "x y"));
  EXPECT_EQ(engine.Stack()[0], 0.0L);
}

// An error or a fault leaves the values that made it bound, as Run(rows)
// leaves its failing row; a count that is not the names' records code 5.
TEST(RunValues, FailedRunBindsItsValues) {
  for (E::TNativeMode mode : {E::TNativeMode::Off, E::TNativeMode::Always}) {
    SCOPED_TRACE(mode == E::TNativeMode::Off ? "fused form" : "machine code");
    E engine;
    engine.SetNativeMode(mode);
    engine.FRaiseLevel = 0;
    ASSERT_TRUE(engine.Compile("y x /", "x y"));
    const TExtended zero[] = {5, 0};
    EXPECT_EQ(engine.Run(zero), 0.0L);
    EXPECT_EQ(engine.ErrorCode(), 18);
    EXPECT_EQ(engine.ErrorPlace(), E::TErrorPlace::Token);
    EXPECT_EQ(engine.Values()[0], 5.0L);
    engine.SetError(0);
    const TExtended huge[] = {1e3000L, 1e-3000L};
    EXPECT_THROW(engine.Run(huge), FloatingPointFault);
    EXPECT_EQ(engine.Values()[0], 1e3000L);
    EXPECT_THROW(engine.Run(), FloatingPointFault); // the same values, the same end
    const TExtended three[] = {1, 2, 3};
    EXPECT_EQ(engine.Run(three), 0.0L);
    EXPECT_EQ(engine.ErrorCode(), 5);
    EXPECT_EQ(engine.ErrorPlace(), E::TErrorPlace::ValueCount);
    EXPECT_EQ(engine.ErrorIndex(), 3);
    EXPECT_EQ(engine.Run(std::span(three, 2)), 0.0L); // nothing runs while an error is recorded
  }
}

#if SIZE_MAX > UINT32_MAX // (counts beyond 2^32 need 64-bit sizes)
// The number of values given is reported up to MaxInt, never wrapped to a
// negative or a small count. The rows are address space only: a read would
// fault.
TEST(RunRows, CountsBeyondAnIntAreReportedAsMaxInt) {
  const struct {
    std::size_t values;
    int index;
  } cases[] = {
      {(std::size_t{1} << 31) - 2, E::MaxInt - 1},
      {std::size_t{1} << 31, E::MaxInt},
      {(std::size_t{1} << 32) + 3, E::MaxInt},
  };
  const std::size_t bytes = ((std::size_t{1} << 32) + 3) * sizeof(polonaise::TExtended);
  void* space = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(space, MAP_FAILED);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values);
    E engine;
    engine.FRaiseLevel = 0;
    ASSERT_TRUE(engine.Compile("x y +", "x y"));
    polonaise::TExtended result = -1;
    EXPECT_EQ(engine.Run(std::span(static_cast<const polonaise::TExtended*>(space), c.values), std::span(&result, 1)),
              0u);
    EXPECT_EQ(engine.ErrorCode(), 5);
    EXPECT_EQ(engine.ErrorPlace(), E::TErrorPlace::ValueCount);
    EXPECT_EQ(engine.ErrorIndex(), c.index);
    EXPECT_EQ(result, -1.0L);
  }
  munmap(space, bytes);
}
#endif

} // namespace

namespace {

using Place = E::TErrorPlace;

struct PlaceCase {
  const char* name;
  std::string expression;
  std::string names;
  std::string values;
  int code;
  Place place;
  // Its meaning depends on place: the position of a token or value counted from 0, the number of
  // tokens for ExpressionEnd, the number of values given for ValueCount, and -1 for None.
  int index;
};

class ErrorPlace : public testing::TestWithParam<PlaceCase> {};

// Besides its code, an error records the token or value it belongs to.
TEST_P(ErrorPlace, NamesTheTokenOrValueToBlame) {
  const PlaceCase& c = GetParam();
  E engine;
  engine.FRaiseLevel = 0;
  std::string text;
  // Evaluate is left out after a failed compile, because its check of the values could replace the
  // compile error with code 5.
  if (engine.Compile(c.expression, c.names)) engine.Evaluate(c.values, text);
  EXPECT_EQ(engine.ErrorCode(), c.code);
  EXPECT_EQ(engine.ErrorPlace(), c.place);
  EXPECT_EQ(engine.ErrorIndex(), c.index);
}

// In OperatorInRun the tokens 6, 0 and y come before "/", so 24 / 0 is blamed on token 3. "1 2 3
// +" leaves two values on the stack, which shows only at the end, hence index 4, one past the last
// token.
INSTANTIATE_TEST_SUITE_P(Rows, ErrorPlace,
                         testing::Values(PlaceCase{"NoError", "x 1 +", "x", "2", 0, Place::None, -1},
                                         PlaceCase{"UnknownToken", "1 2 q + +", "", "", 1, Place::Token, 2},
                                         PlaceCase{"OperatorFirst", "  exp 1", "", "", 2, Place::Token, 0},
                                         PlaceCase{"MissingOperand", "1 + 2", "", "", 3, Place::Token, 1},
                                         PlaceCase{"EmptyExpression", "", "", "", 3, Place::ExpressionEnd, 0},
                                         PlaceCase{"ValuesLeft", "1 2 3 +", "", "", 4, Place::ExpressionEnd, 4},
                                         PlaceCase{"UnreadableValue", "x y +", "x y", "1 1,5", 5, Place::Value, 1},
                                         PlaceCase{"ValueCount", "x y +", "x y", "1", 5, Place::ValueCount, 1},
                                         PlaceCase{"OperatorInRun", "6 0 y / - 12 +", "x y", "2 24", 18, Place::Token,
                                                   3}),
                         [](const testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

TEST(ErrorPlace, ClearedByTheNextCompile) {
  E engine;
  engine.FRaiseLevel = 0;
  ASSERT_FALSE(engine.Compile("1 q", ""));
  ASSERT_TRUE(engine.Compile("1", ""));
  EXPECT_EQ(engine.ErrorPlace(), Place::None);
  EXPECT_EQ(engine.ErrorIndex(), -1);
}

} // namespace
