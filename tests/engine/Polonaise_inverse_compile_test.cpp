// The compiler: step list, operand references, constant pool, stack balance.
#include <polonaise/Polonaise_inverse.h>

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "support/FailingAllocations.h"

using namespace polonaise;
using E = TPolonaise_inverse;
using Ints = std::vector<int>;

using polonaise::test::FailingAllocations;

namespace {

// Opcode 0 pushes an operand and takes the next entry of OperandRefs. A reference of 0 or more is
// the index of a name, here 1 for y; a negative one is the negated slot in Constants. Slot 0 of
// the pool stays reserved because -0 would be the same as the first name.
TEST(Compile, InitialExpressionBuildsItsThreeArrays) {
  E engine;
  ASSERT_TRUE(engine.Compile("6 y 2 + 312 / - 12 +", "x y"));
  EXPECT_EQ(engine.Opcodes(), (Ints{0, 0, 0, 38, 0, 41, 39, 0, 38}));
  EXPECT_EQ(engine.OperandRefs(), (Ints{-1, 1, -2, -3, -4}));
  ASSERT_EQ(engine.Constants().size(), 5u);
  EXPECT_EQ(engine.Constants()[1], 6.0L);
  EXPECT_EQ(engine.Constants()[2], 2.0L);
  EXPECT_EQ(engine.Constants()[3], 312.0L);
  EXPECT_EQ(engine.Constants()[4], 12.0L);
  // The deepest point of the run: 6, y and 2 are on the stack before the first "+", and 312 brings
  // it back to three.
  EXPECT_EQ(engine.Stack().size(), 3u);
  EXPECT_EQ(engine.Values().size(), 2u);
  EXPECT_EQ(engine.Top(), 1);
  // PC ends one past the last of the nine steps, and OperandPos one past the last of the five
  // references.
  EXPECT_EQ(engine.PC(), 9);
  EXPECT_EQ(engine.OperandPos(), 5);
  EXPECT_FALSE(engine.FError);
}

struct FailCase {
  const char* name;
  std::string expression;
  std::string names;
  int code;
};

class CompileError : public testing::TestWithParam<FailCase> {};

TEST_P(CompileError, RecordsItsCodeAndEmptiesTheProgram) {
  const FailCase& c = GetParam();
  E engine;
  // With raising off, Compile reports the failure by returning false, and it gets as far as
  // emptying the arrays.
  engine.FRaiseLevel = 0;
  EXPECT_FALSE(engine.Compile(c.expression, c.names));
  EXPECT_TRUE(engine.FError);
  EXPECT_EQ(engine.ErrorCode(), c.code);
  EXPECT_EQ(engine.ErrorType(), 6);
  EXPECT_EQ(engine.ErrorTypeText(), "Compilation");
  // One stack slot remains while the other arrays are emptied.
  EXPECT_EQ(engine.Stack().size(), 1u);
  EXPECT_TRUE(engine.Opcodes().empty());
  EXPECT_TRUE(engine.OperandRefs().empty());
  EXPECT_TRUE(engine.Constants().empty());
  EXPECT_EQ(engine.Run(), 0.0L);
}

// Code 1 is a token that can't be read, 2 an operator before any operand, 3 too few values and 4
// too many. "1 2 + +" drops to one value at the first "+", so the second gives 3; "1 2" ends with
// two values and gives 4. Tokens are judged from left to right, hence "1 x +" reports the unknown
// x and not the "+" that lacks an operand.
INSTANTIATE_TEST_SUITE_P(
    Rows, CompileError,
    testing::Values(FailCase{"Empty", "", "", 3}, FailCase{"BlanksOnly", "   ", "", 3},
                    FailCase{"OneOperandOperatorFirst", "exp", "", 2},
                    FailCase{"TwoOperandOperatorFirst", "+ 1 2", "", 2},
                    FailCase{"OperatorFirstEvenWithOperandsAfter", "nul 1", "", 2},
                    FailCase{"MissingSecondOperand", "1 +", "", 3}, FailCase{"PopsPastBottom", "1 2 + +", "", 3},
                    FailCase{"TwoValuesLeft", "1 2", "", 4}, FailCase{"UnknownName", "1 x", "y", 1},
                    FailCase{"DecimalComma", "1,5", "", 1}, FailCase{"TwoPoints", "1.2.3", "", 1},
                    FailCase{"ExponentWithoutDigits", "1e", "", 1}, FailCase{"ExponentSignOnly", "1e+", "", 1},
                    FailCase{"TrailingSign", "5-", "", 1}, FailCase{"StopIsNoKeyword", "stop0", "", 1},
                    FailCase{"OperandMarkerIsNoNumber", "p&5:%{", "", 1}, FailCase{"HexPrefix", "$10", "", 1},
                    FailCase{"Tab", "1\t2", "", 1}, FailCase{"FirstErrorWins", "1 x +", "", 1}),
    [](const testing::TestParamInfo<FailCase>& info) { return info.param.name; });

struct OkCase {
  const char* name;
  std::string expression;
  std::string names;
  Ints opcodes;
  Ints refs;
  std::size_t constants; // pool length, reserved slot included
  // The greatest number of values held at once, so "1 2 3 + +" needs 3.
  std::size_t stack;
};

class CompileOk : public testing::TestWithParam<OkCase> {};

TEST_P(CompileOk, BuildsTheProgram) {
  const OkCase& c = GetParam();
  E engine;
  ASSERT_TRUE(engine.Compile(c.expression, c.names));
  EXPECT_EQ(engine.Opcodes(), c.opcodes);
  EXPECT_EQ(engine.OperandRefs(), c.refs);
  EXPECT_EQ(engine.Constants().size(), c.constants);
  EXPECT_EQ(engine.Stack().size(), c.stack);
  EXPECT_EQ(engine.Top(), 1);
}

// A token is tried as a keyword, then as a name, then as a number: exp stays an operator even when
// a name is spelled so, and a name "2" hides the number. Constants are pooled by text without
// regard to case, so 1E3 and 1e3 share a slot but 1 and 1.0 don't. Digits may be absent from the
// mantissa, as in "e5", which reads as zero.
INSTANTIATE_TEST_SUITE_P(Rows, CompileOk,
                         testing::Values(OkCase{"SingleConstant", "7", "", {0}, {-1}, 2, 1},
                                         OkCase{"DeepStack", "1 2 3 + +", "", {0, 0, 0, 38, 38}, {-1, -2, -3}, 4, 3},
                                         OkCase{"KeywordAnyCase", "1 EXP Exp Nul", "", {0, 5, 5, 2}, {-1}, 2, 1},
                                         OkCase{"EqualTextsShareASlot", "1 1 +", "", {0, 0, 38}, {-1, -1}, 2, 2},
                                         OkCase{"TextsNotValuesArePooled", "1 1.0 +", "", {0, 0, 38}, {-1, -2}, 3, 2},
                                         OkCase{"ExponentCaseIsPooled", "1E3 1e3 +", "", {0, 0, 38}, {-1, -1}, 2, 2},
                                         OkCase{"DuplicateNameFirstWins", "x", "x x", {0}, {0}, 1, 1},
                                         OkCase{"NameIgnoresCase", "X", "y x", {0}, {1}, 1, 1},
                                         OkCase{"NameShadowsNumber", "2 3 +", "2", {0, 0, 38}, {0, -1}, 2, 2},
                                         OkCase{"KeywordShadowsName", "1 exp", "exp", {0, 5}, {-1}, 2, 1},
                                         OkCase{"LonePointIsZero", ".", "", {0}, {-1}, 2, 1},
                                         OkCase{"ExponentOnlyIsZero", "e5 -.e1 +", "", {0, 0, 38}, {-1, -2}, 3, 2},
                                         OkCase{"PlusMinusKeyword", "5 \xB1", "", {0, 4}, {-1}, 2, 1},
                                         OkCase{"LineBreaksSeparate", "1\r\n2\n+", "", {0, 0, 38}, {-1, -2}, 3, 2}),
                         [](const testing::TestParamInfo<OkCase>& info) { return info.param.name; });

// Resizing from three names to one must keep element 0, so a bound value survives a new Compile,
// even a failed one.
TEST(Compile, ValuesArrayFollowsTheNamesAndKeepsEarlierElements) {
  E engine;
  ASSERT_TRUE(engine.Compile("x", "x y z"));
  EXPECT_EQ(engine.Values().size(), 3u);
  engine.BindValues()[0] = 5;
  ASSERT_FALSE(engine.Compile("q", "x"));
  EXPECT_EQ(engine.Values().size(), 1u); // sized even when compiling fails
  EXPECT_EQ(engine.Values()[0], 5.0L);
}

// The middle compilation fails on purpose, and the first needs a bigger pool and a deeper stack
// than the last, so anything left over from either would show in the comparison.
TEST(Compile, ReplacesThePreviousProgramLikeAFreshEngine) {
  E reused;
  ASSERT_TRUE(reused.Compile("1 2 3 * +", "a"));
  ASSERT_FALSE(reused.Compile("1 +", "a"));
  ASSERT_TRUE(reused.Compile("x 2 *", "x"));
  E fresh;
  ASSERT_TRUE(fresh.Compile("x 2 *", "x"));
  EXPECT_EQ(reused.Opcodes(), fresh.Opcodes());
  EXPECT_EQ(reused.OperandRefs(), fresh.OperandRefs());
  EXPECT_EQ(reused.Constants(), fresh.Constants());
  EXPECT_EQ(reused.Stack().size(), fresh.Stack().size());
  EXPECT_FALSE(reused.FError);
}

TEST(Compile, RaisingErrorLeavesWorkingSizes) {
  E engine;
  // Compilation errors have type 6, so this level raises them and Compile leaves in the middle of
  // its work.
  engine.FRaiseLevel = 6;
  EXPECT_THROW(engine.Compile("1 2 x", "y"), Erreur_Polonaise_inverse);
  EXPECT_TRUE(engine.FError);
  EXPECT_EQ(engine.ErrorCode(), 1);
  // The throw skips the emptying that follows a merely recorded error, so the arrays keep their
  // sizes from before trimming.
  EXPECT_EQ(engine.Opcodes().size(), 3u); // working size: one per token
  EXPECT_EQ(engine.Stack().size(), 4u);
  EXPECT_EQ(engine.Run(), 0.0L); // an error is recorded: nothing runs
  // Clearing the record by hand runs nothing of the half-built program either.
  for (auto clear : {+[](E& e) { e.FError = false; }, +[](E& e) { e.SetError(0); }}) {
    // Both ways of clearing must be harmless: writing the flag directly and recording error 0.
    clear(engine);
    std::string text;
    engine.FRaiseLevel = 0;
    EXPECT_EQ(engine.Run(), 0.0L);
    EXPECT_EQ(engine.RunSteps(), 0.0L);
    // The first argument supplies the values, here 2 for y; the text must still be "0".
    engine.Evaluate("2", text);
    EXPECT_EQ(text, "0");
  }
  // After an earlier program, too: nothing of it is left to run.
  engine.FRaiseLevel = 6;
  // Both programs have three tokens and begin with "y 1". If the old "+" stayed in the third step,
  // the final Run with y = 5 would give 6 and not 0.
  ASSERT_TRUE(engine.Compile("y 1 +", "y"));
  EXPECT_THROW(engine.Compile("y 1 abc", "y"), Erreur_Polonaise_inverse);
  engine.FError = false;
  engine.BindValues()[0] = 5;
  EXPECT_EQ(engine.Run(), 0.0L);
}

// Compile ended by running out of memory at each of its allocations in turn:
// the record says so and nothing runs, whatever the caller does with the
// record afterwards; memory back, the same engine compiles again.
TEST(Compile, OutOfMemoryLeavesNothingToRun) {
  // The engine starts with a working program, so a Compile that fails early must also get rid of
  // the old steps.
  E engine;
  engine.FRaiseLevel = 0;
  ASSERT_TRUE(engine.Compile("z 9 *", "z"));
  bool compiled = false;
  // (made first: a library that keeps fewer characters inline would allocate them)
  const std::string expression = "x 1 + 2.5 * y /", names = "x y";
  for (int allowed = 0; !compiled; ++allowed) {
    // Ends the test if Compile never succeeds, which would otherwise loop for ever.
    ASSERT_LT(allowed, 1000);
    try {
      // Its scope is the try block, so it is destroyed before the handler starts, and the checks
      // there can allocate again.
      const FailingAllocations failing(allowed);
      compiled = engine.Compile(expression, names);
    } catch (const std::bad_alloc&) {
      EXPECT_TRUE(engine.FError);
      EXPECT_TRUE(engine.Opcodes().empty());
      // The record is cleared in both ways before running, so the 0 below can't come from a
      // recorded error blocking the run.
      engine.SetError(0);
      engine.FError = false;
      EXPECT_EQ(engine.Run(), 0.0L);
      std::string text;
      engine.Evaluate("1 2", text);
      EXPECT_EQ(text, "0");
      continue;
    }
    // A false result without an exception would mean that the lack of memory was turned into some
    // other error.
    ASSERT_TRUE(compiled);
  }
  std::string text;
  engine.Evaluate("1 2", text);
  // Here "/" divides the value pushed last by the one below it, so y is the dividend.
  EXPECT_EQ(text, "0.4"); // 2 / ((1 + 1) x 2.5)
}

// More distinct constants than a balanced program of that length could push:
// the pool and the references still find every repeated text, in any case.
TEST(Compile, ManyDistinctConstantsAreFoundAgain) {
  // This makes 300 distinct texts and then 20 repeats with a capital E, 320 tokens in all. A
  // balanced program of 320 tokens has room for at most 160 operands, since n values need n - 1
  // two-operand steps.
  std::string expression;
  for (int k = 0; k < 300; ++k) expression += std::to_string(k) + "e0 ";
  for (int k = 0; k < 300; k += 15) expression += std::to_string(k) + "E0 ";
  E engine;
  // Raising is needed here: with a merely recorded error Compile would empty the arrays that are
  // examined below.
  engine.FRaiseLevel = 1;
  EXPECT_THROW(engine.Compile(expression, ""), Erreur_Polonaise_inverse); // too many values left: code 4
  EXPECT_EQ(engine.ErrorCode(), 4);
  ASSERT_EQ(engine.OperandRefs().size(), 320u);
  for (int k = 0; k < 300; ++k) {
    EXPECT_EQ(engine.OperandRefs()[static_cast<std::size_t>(k)], -(k + 1));
    EXPECT_EQ(engine.Constants()[static_cast<std::size_t>(k + 1)], k);
  }
  // The repeats follow the first 300 tokens: k = 45 is token 303 and must point back to slot 46,
  // giving -46.
  for (int k = 0; k < 300; k += 15) EXPECT_EQ(engine.OperandRefs()[static_cast<std::size_t>(300 + k / 15)], -(k + 1));
}

// Each token is valid by itself, so the surplus value is found only after the last one. The
// exception text joins the error type and the message with " : ".
TEST(Compile, StackBalanceErrorsRaiseFromTheEndCheck) {
  E engine;
  engine.FRaiseLevel = 1;
  try {
    engine.Compile("1 2", "");
    FAIL() << "no exception";
  } catch (const Erreur_Polonaise_inverse& e) {
    EXPECT_STREQ(e.what(), "Compilation : D\xE9pilage insuffisant !");
  }
}

struct OverflowCase {
  const char* name;
  std::string expression;
};

class ConstantOutOfRange : public testing::TestWithParam<OverflowCase> {};

// A constant beyond the extended range leaves with the overflow fault, the
// constant recorded as unreadable (code 1, without raising), and no program
// that could run, even once the record is cleared.
TEST_P(ConstantOutOfRange, OverflowsAndLeavesNothingToRun) {
  // The fault must be the same at every level: although code 1 is recorded, levels 1 and 6 must
  // not turn it into Erreur_Polonaise_inverse.
  for (const int raiseLevel : {0, 1, 6}) {
    E engine;
    engine.FRaiseLevel = raiseLevel;
    try {
      engine.Compile(GetParam().expression, "");
      FAIL() << "no exception";
    } catch (const FloatingPointFault& f) {
      EXPECT_EQ(f.kind(), FloatingPointFault::Kind::Overflow);
    }
    EXPECT_TRUE(engine.FError);
    EXPECT_EQ(engine.ErrorCode(), 1);
    EXPECT_EQ(engine.ErrorPlace(), E::TErrorPlace::Token);
    EXPECT_TRUE(engine.Opcodes().empty());
    engine.FRaiseLevel = 0;
    std::string text;
    // Evaluate neither runs anything nor clears the record that Compile left, so FError is still
    // set afterwards.
    engine.Evaluate("", text);
    EXPECT_EQ(text, "0");
    EXPECT_TRUE(engine.FError);
    engine.SetError(0);
    EXPECT_EQ(engine.Run(), 0.0L);
    EXPECT_EQ(engine.RunSteps(), 0.0L);
  }
}

// The largest extended value is about 1.19e4932, so 1.2e4932 is just beyond it. The last row
// overflows on its second token, after a constant has already been accepted.
INSTANTIATE_TEST_SUITE_P(Rows, ConstantOutOfRange,
                         testing::Values(OverflowCase{"JustAbove", "1.2e4932"}, OverflowCase{"Far", "1e99999"},
                                         OverflowCase{"Negative", "1 -1e5000 +"}),
                         [](const testing::TestParamInfo<OverflowCase>& info) { return info.param.name; });

// Unlike overflow, underflow is no error. The smallest normal value is about 3.4e-4932 and the
// smallest subnormal about 3.6e-4951, so 1e-4940 survives with reduced precision and 1e-6000
// becomes 0.
TEST(Compile, TinyConstantsBecomeSubnormalOrZero) {
  E engine;
  ASSERT_TRUE(engine.Compile("1e-4940 1e-6000 +", ""));
  EXPECT_GT(engine.Constants()[1], 0.0L);
  EXPECT_LT(engine.Constants()[1], 1e-4930L);
  EXPECT_EQ(engine.Constants()[2], 0.0L);
}

} // namespace
