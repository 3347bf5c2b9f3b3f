// The step report: every step with the stack it leaves, and an ending that is
// RunSteps' own, bit for bit.
#include <polonaise/NumberText.h>
#include <polonaise/Polonaise_inverse.h>
#include <polonaise/StringListUtil.h>

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/Numeric.h"
#include "support/RandomPrograms.h"

using namespace polonaise;
using E = TPolonaise_inverse;
using TKind = E::TStepEnd::TKind;

namespace {

// The comparison is on bits, so 0 and -0 differ here although == calls them equal. It stops after
// ten bytes because an x87 extended value has only that many; the rest of its storage is padding
// that may hold anything.
bool SameBits(polonaise::TExtended a, polonaise::TExtended b) { return std::memcmp(&a, &b, 10) == 0; }

// One visit of RunEachStep, kept for later checks. The stack is a copy, so it still shows this
// step after the engine has moved on.
struct Step {
  int step, keyword, depth;
  std::vector<polonaise::TExtended> stack;
};

// What a run leaves behind, whichever way it ran.
struct Ending {
  // Stays 0 when the run faults or throws, so both ways of running start from the same value for
  // an ending without a result.
  polonaise::TExtended value = 0;
  std::optional<FloatingPointFault::Kind> fault;
  std::string raised;
  bool error = false;
  int code = 0, index = -1, top = 0, pc = 0, operandPos = 0;
  E::TErrorPlace place = E::TErrorPlace::None;
  std::vector<polonaise::TExtended> stack;

  // Takes the state from the engine after the run, also when the run threw, since an exception
  // must leave the same error record and positions whichever way the program ran.
  void Read(const E& engine) {
    error = engine.FError;
    code = engine.ErrorCode();
    place = engine.ErrorPlace();
    index = engine.ErrorIndex();
    top = engine.Top();
    pc = engine.PC();
    operandPos = engine.OperandPos();
    stack = engine.Stack();
  }
};

// Compiles against "x y z" and binds the values without running.
void Prepare(E& engine, const std::string& expression, const std::string& values, int raiseLevel) {
  // Level 0 makes a failed Compile return false instead of throwing, so the assertion can report
  // the expression. The level under test is set last and thus governs only the run.
  engine.FRaiseLevel = 0;
  ASSERT_TRUE(engine.Compile(expression, "x y z")) << expression;
  TokenReader reader(values);
  std::string_view token;
  // There is one slot for each of x, y and z, so the text must hold three values even when the
  // expression uses fewer. A failed assertion returns from this function only; the caller goes on.
  for (polonaise::TExtended& slot : engine.BindValues()) {
    ASSERT_TRUE(reader.Next(token));
    ASSERT_EQ(TextToExtended(token, slot), 0);
  }
  engine.FRaiseLevel = raiseLevel;
}

Ending ByRunSteps(const std::string& expression, const std::string& values, int raiseLevel) {
  E engine;
  Prepare(engine, expression, values, raiseLevel);
  Ending end;
  try {
    end.value = engine.RunSteps();
  } catch (const FloatingPointFault& f) {
    // RunSteps throws a fault at any raise level, while a recorded error throws only if the level
    // asks for it. The two are kept apart so that one can't pass for the other.
    end.fault = f.kind();
  } catch (const Erreur_Polonaise_inverse& e) {
    end.raised = e.what();
  }
  end.Read(engine);
  return end;
}

Ending ByRunEachStep(const std::string& expression, const std::string& values, int raiseLevel, std::vector<Step>& steps,
                     E::TStepEnd& report) {
  E engine;
  Prepare(engine, expression, values, raiseLevel);
  Ending end;
  try {
    // The report is assigned only if RunEachStep returns. The steps go straight into the caller's
    // vector, so those visited before an exception are kept.
    report = engine.RunEachStep([&](const E::TStepView& v) {
      steps.push_back({v.Step, v.Keyword, v.Depth, {v.Stack.begin(), v.Stack.end()}});
      return true;
    });
    // Here a fault comes back in the report instead of as an exception, so it is copied into the
    // field that ByRunSteps fills from its catch.
    if (report.Kind == TKind::Finished) end.value = report.Result;
    if (report.Kind == TKind::Fault) end.fault = report.Fault;
  } catch (const Erreur_Polonaise_inverse& e) {
    end.raised = e.what();
  }
  end.Read(engine);
  return end;
}

// The value that the balanced piece of the program ending at step Last
// computes by itself: the top of the stack after that step.
polonaise::TExtended PieceValue(const std::vector<std::string_view>& tokens, int last, const std::string& values) {
  // Walks back from the step, counting the values still needed: an operand supplies one, a
  // one-operand keyword changes nothing, a two-operand keyword needs one more. In "6 y 2 + 312 / -
  // 12 +" with last = 5, the count goes 2 at "/", 1 at 312, 2 at "+", 1 at 2 and 0 at y, giving
  // the piece "y 2 + 312 /".
  int need = 1, first = last;
  for (; first >= 0; --first) {
    const int k = E::KeywordIndex(tokens[static_cast<std::size_t>(first)]);
    need += k <= 0 ? -1 : (k > E::LastOneOperandKeyword ? 1 : 0);
    if (need == 0) break;
  }
  std::string piece;
  for (int t = first; t <= last; ++t) piece.append(tokens[static_cast<std::size_t>(t)]).append(" ");
  E engine;
  polonaise::TExtended value = 0;
  Prepare(engine, piece, values, 0);
  value = engine.RunSteps();
  // The step was reported, so it had succeeded, and its piece run alone must succeed as well.
  EXPECT_FALSE(engine.FError) << piece;
  return value;
}

// Every step reported, in order, with a stack that follows from the one
// before it and a top that the step's own piece of the program computes.
void ExpectStepsHold(const std::string& expression, const std::string& values, const std::vector<Step>& steps) {
  // The tokens are views into the expression, which must outlive them. Each token is one step, so
  // step i belongs to tokens[i].
  std::vector<std::string_view> tokens;
  TokenReader reader(expression);
  for (std::string_view t; reader.Next(t);) tokens.push_back(t);
  std::vector<polonaise::TExtended> before;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    ASSERT_EQ(s.step, static_cast<int>(i));
    const int keyword = std::max(0, E::KeywordIndex(tokens[i]));
    EXPECT_EQ(s.keyword, keyword);
    // An operand takes nothing off the stack, and a keyword takes one or two values; each step
    // then pushes one. After 6, 24, 2 a "+" takes two of three, which leaves two.
    const std::size_t taken = keyword == 0 ? 0 : keyword > E::LastOneOperandKeyword ? 2 : 1;
    // Must come before the size check, whose unsigned subtraction would wrap if the step took more
    // than was there.
    ASSERT_GE(before.size(), taken);
    ASSERT_EQ(s.stack.size(), before.size() - taken + 1);
    EXPECT_EQ(s.depth, static_cast<int>(s.stack.size()));
    // Leaves out the top, the only value the step may write; PieceValue checks that one.
    for (std::size_t d = 0; d + 1 < s.stack.size(); ++d) EXPECT_TRUE(SameBits(s.stack[d], before[d]));
    EXPECT_TRUE(SameBits(s.stack.back(), PieceValue(tokens, static_cast<int>(i), values)));
    before = s.stack;
  }
}

void ExpectSameEnding(const Ending& each, const Ending& steps) {
  EXPECT_TRUE(SameBits(each.value, steps.value));
  EXPECT_EQ(each.fault, steps.fault);
  EXPECT_EQ(each.raised, steps.raised);
  EXPECT_EQ(each.error, steps.error);
  EXPECT_EQ(each.code, steps.code);
  EXPECT_EQ(each.place, steps.place);
  EXPECT_EQ(each.index, steps.index);
  EXPECT_EQ(each.top, steps.top);
  EXPECT_EQ(each.pc, steps.pc);
  EXPECT_EQ(each.operandPos, steps.operandPos);
  // Stops here on unequal sizes, because the loop uses one index for both stacks. The whole of
  // Stack() is compared, not only the part up to Top().
  ASSERT_EQ(each.stack.size(), steps.stack.size());
  for (std::size_t i = 0; i < each.stack.size(); ++i) EXPECT_TRUE(SameBits(each.stack[i], steps.stack[i])) << i;
}

void ExpectMatchesRunSteps(const std::string& expression, const std::string& values, int raiseLevel) {
  SCOPED_TRACE(expression + "  with  " + values + "  raising at " + std::to_string(raiseLevel));
  std::vector<Step> steps;
  E::TStepEnd report;
  const Ending each = ByRunEachStep(expression, values, raiseLevel, steps, report);
  const Ending reference = ByRunSteps(expression, values, raiseLevel);
  ExpectSameEnding(each, reference);
  // Checked for each kind of ending, since the steps before a failure must be right too. After an
  // exception the report was never filled in, so the checks on it are skipped.
  ExpectStepsHold(expression, values, steps);
  // The end names the failing step, the one after the last step shown.
  if (!reference.raised.empty()) return;
  if (reference.fault) {
    EXPECT_EQ(report.Kind, TKind::Fault);
    EXPECT_EQ(report.Step, reference.pc); // the step the fault's handler ran at
  } else if (reference.error) {
    EXPECT_EQ(report.Kind, TKind::Error);
    EXPECT_EQ(report.Step, reference.index);
  } else {
    EXPECT_EQ(report.Kind, TKind::Finished);
    EXPECT_EQ(report.Step, static_cast<int>(steps.size()) - 1);
  }
  // The failing step itself isn't shown: "0 1 /" reports steps 0 and 1 and ends with Step 2.
  if (report.Kind == TKind::Fault || report.Kind == TKind::Error) {
    EXPECT_EQ(static_cast<int>(steps.size()), report.Step);
  }
}

TEST(RunEachStep, ShowsTheWorkedExampleStepByStep) {
  E engine;
  engine.FRaiseLevel = 0;
  ASSERT_TRUE(engine.Compile("6 y 2 + 312 / - 12 +", "x y"));
  engine.BindValues()[0] = 2;
  engine.BindValues()[1] = 24;
  std::vector<Step> steps;
  const E::TStepEnd end = engine.RunEachStep([&](const E::TStepView& v) {
    steps.push_back({v.Step, v.Keyword, v.Depth, {v.Stack.begin(), v.Stack.end()}});
    return true;
  });
  // Operators take the top first: 312 / 26 = 12, then 12 - 6 = 6. The x bound to 2 never appears,
  // as the expression doesn't use it.
  const std::vector<std::vector<polonaise::TExtended>> stacks = {{6},     {6, 24}, {6, 24, 2}, {6, 26}, {6, 26, 312},
                                                                 {6, 12}, {6},     {6, 12},    {18}};
  const int keywords[] = {0, 0, 0, 38, 0, 41, 39, 0, 38};
  ASSERT_EQ(steps.size(), stacks.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].keyword, keywords[i]) << i;
    EXPECT_EQ(steps[i].stack, stacks[i]) << i;
  }
  EXPECT_EQ(end.Kind, TKind::Finished);
  EXPECT_EQ(end.Result, 18);
  EXPECT_EQ(end.Step, 8);
}

TEST(RunEachStep, EndsAsRunStepsOnHandPickedPrograms) {
  const char* rows[][2] = {
      {"6 y 2 + 312 / - 12 +", "2 24 0"},
      {"0 1 /", "0 0 0"},                  // error 18 at the third token
      {"x y / 1 +", "0 1 0"},              // an error inside
      {"1e4000 1e4000 * 2 +", "0 0 0"},    // overflow at "*"
      {"x x * 0 * y 0 / +", "1e3000 1 0"}, // an overflow before an error: the fault wins
      {"x ln y exp +", "-1 1e5 0"},        // the first of two errors
      {"1e4000 x * 0 *", "1e4000 0 0"},    // an overflow that a later step would hide
      {"x y ^", "0.5 -4 0"},               // error 20
      {"3 1 / -8 ^ x +", "1 0 0"},         // a negative base with an odd root
      {"x 0 \xB1 = y ><", "0 0 0"},
      {"x", "-0 0 0"},
  };
  for (const auto& row : rows) {
    // At level 0 an error ends in the record, at level 2 in an exception; both endings must match.
    for (int raise : {0, 2}) ExpectMatchesRunSteps(row[0], row[1], raise);
  }
}

TEST(RunEachStep, EndsAsRunStepsOnRandomPrograms) {
  std::mt19937 random(21);
  // Ends at the first mismatch, so that its trace isn't buried under later ones. The raise level
  // is drawn from 0 to 2.
  for (int i = 0; i < 2000 && !HasFailure(); ++i) {
    const std::string expression = test::RandomProgram(test::kWholeLanguage, 40, random);
    ExpectMatchesRunSteps(expression, test::RandomValues(test::kWholeLanguage, random), static_cast<int>(random() % 3));
  }
}

TEST(RunEachStep, StopsWhereTheVisitorSaysAndCanRunAgain) {
  E engine;
  engine.FRaiseLevel = 0;
  ASSERT_TRUE(engine.Compile("1 2 + 3 * 4 -", ""));
  int seen = 0;
  E::TStepEnd end = engine.RunEachStep([&](const E::TStepView& v) {
    ++seen;
    // Returning false ends the run after the step just shown, so step 2 is still counted and its
    // sum, 3, is on the stack.
    return v.Step < 2;
  });
  EXPECT_EQ(end.Kind, TKind::Stopped);
  EXPECT_EQ(end.Step, 2);
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(engine.PC(), 2);
  EXPECT_EQ(engine.Top(), 0);
  EXPECT_EQ(engine.Stack()[0], 3);
  EXPECT_FALSE(engine.FError);
  // Starts again at step 0 without a new Compile, which shows that a stopped run leaves the
  // program usable.
  end = engine.RunEachStep([](const E::TStepView&) { return false; });
  EXPECT_EQ(end.Kind, TKind::Stopped);
  EXPECT_EQ(end.Step, 0);
  // Stopping at the last step is finishing.
  end = engine.RunEachStep([](const E::TStepView& v) { return v.Step < 6; });
  // The program has seven steps, so the visitor first returns false at step 6, the last one. The
  // result is 4 - 9 = -5.
  EXPECT_EQ(end.Kind, TKind::Finished);
  EXPECT_EQ(end.Result, -5);
  EXPECT_EQ(engine.Run(), -5);
}

TEST(RunEachStep, RunsNothingWithoutAProgramOrWithAnErrorRecorded) {
  E fresh;
  int seen = 0;
  // Shared by all three engines, so the final count also proves that the runs ending in NotRun
  // made no visit.
  const auto count = [&](const E::TStepView&) { return ++seen, true; };
  EXPECT_EQ(fresh.RunEachStep(count).Kind, TKind::NotRun);
  E failed;
  failed.FRaiseLevel = 0;
  EXPECT_FALSE(failed.Compile("1 +", ""));
  EXPECT_EQ(failed.RunEachStep(count).Kind, TKind::NotRun);
  E stale;
  stale.FRaiseLevel = 0;
  ASSERT_TRUE(stale.Compile("0 1 /", ""));
  EXPECT_EQ(stale.RunEachStep(count).Kind, TKind::Error);
  EXPECT_EQ(stale.RunEachStep(count).Kind, TKind::NotRun); // recorded until SetError(0)
  // Clears the record but keeps the program, so the next run meets the same division by zero.
  stale.SetError(0);
  EXPECT_EQ(stale.RunEachStep(count).Kind, TKind::Error);
  EXPECT_EQ(seen, 4); // the two pushes before each error
}

// The visitor's own arithmetic is no fault of the run, and the caller's
// flags come back as they were.
TEST(RunEachStep, IgnoresTheVisitorsFaultsAndKeepsTheCallersFlags) {
  E engine;
  engine.FRaiseLevel = 0;
  ASSERT_TRUE(engine.Compile("x 2 *", "x"));
  engine.BindValues()[0] = 3;
  // Being volatile, the operand is read at run time, so the compiler can't work out the product
  // beforehand and the overflow flag is really raised inside the visitor.
  volatile polonaise::TExtended huge = 1e4000L;
  polonaise::test::ClearFaults();
  polonaise::test::RaiseFaults(polonaise::fpu::DivideByZero);
  const E::TStepEnd end = engine.RunEachStep([&](const E::TStepView&) {
    volatile polonaise::TExtended product = huge * huge; // overflows
    (void)product;
    return true;
  });
  EXPECT_EQ(end.Kind, TKind::Finished);
  EXPECT_EQ(end.Result, 6);
  // Exactly the flag raised before the run: the visitor's overflow must not leak out, nor the
  // caller's flag get lost.
  EXPECT_EQ(polonaise::test::RaisedFaults(), polonaise::fpu::DivideByZero);
  // Keeps the raised flag from reaching tests that run later in the same process.
  polonaise::test::ClearFaults();
}

} // namespace
