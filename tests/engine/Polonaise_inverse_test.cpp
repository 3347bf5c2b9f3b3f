// Construction, the keyword and handler tables, and the error record.
#include <polonaise/Polonaise_inverse.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <polonaise/StringListUtil.h>

#include "engine/EngineImpl.h"

using namespace polonaise;
using E = TPolonaise_inverse;

// The handlers are the engine's internals: its own tests read them through
// its private part.
struct polonaise::TEngineImpl::TTestView {
  static const auto& Handlers(const E& engine) { return engine.FHandlers; }
  // Handing back member pointers lets a test compare table rows for identity without ever calling
  // a handler.
  static auto Push() { return &E::Op_push; }
  static auto Stop() { return &E::Op_stop; }
  static auto PlusMinus() { return &E::Op_plusminus; }
  static auto Fact() { return &E::Op_fact; }
  static auto Add() { return &E::Op_add; }
  static auto Root() { return &E::Op_root; }
  static const auto& ExtendedHandlers() { return kExtendedHandlers; }
};
using Internals = TEngineImpl::TTestView;

namespace {

// A new engine already holds an error record, code 3, so a result asked for before any compilation
// does not pass for a success. Its stack still has one slot holding zero, and both Run and
// Evaluate give zero without throwing.
TEST(Construction, ReportsExcessiveUnstackingAsUserErrorBeforeAnyCompile) {
  E engine;
  EXPECT_TRUE(engine.FError);
  EXPECT_EQ(engine.ErrorCode(), 3);
  // The initial record pairs code 3 with type 1, whereas SetError(3) gives type 6 (see typeOf in
  // ErrorTable below). The starting type therefore cannot be derived from the code.
  EXPECT_EQ(engine.ErrorType(), 1);
  // The error types go up to 6, so this default threshold is out of their reach and errors are
  // recorded without an exception until a caller lowers it.
  EXPECT_EQ(engine.FRaiseLevel, E::MaxInt);
  EXPECT_EQ(engine.ErrorMessageText(), "D\xE9pilage excessif !");
  EXPECT_EQ(engine.ErrorTypeText(), "Utilisateur");
  ASSERT_EQ(engine.Stack().size(), 1u);
  EXPECT_EQ(engine.Stack()[0], 0.0L);
  EXPECT_TRUE(engine.Opcodes().empty() && engine.OperandRefs().empty() && engine.Constants().empty());
  EXPECT_EQ(engine.Run(), 0.0L);
  std::string text = "unchanged";
  engine.Evaluate("", text);
  EXPECT_EQ(text, "0"); // no names, no values: nothing runs
}

TEST(KeywordTable, HasFortyFourLinesInIndexOrder) {
  TStringList lines;
  lines.SetText(E::KeywordText());
  ASSERT_EQ(lines.Count(), E::KeywordCount);
  // A position in this array is both the keyword's index and its row in the handler table, so
  // moving an entry breaks both. The two blanks in "stop0  " belong to the keyword: text cut at
  // blanks cannot yield a token equal to it, and "stop0" alone is not found.
  const char* expected[E::KeywordCount] = {"p&5:%{", "stop0  ", "nul",   "non",   "\xB1", "exp", "ln",   "hsin", "hcos",
                                           "htan",   "ahsin",   "ahcos", "ahtan", "sin",  "cos", "tan",  "asin", "acos",
                                           "atan",   "!",       "abs",   "et",    "ou",   "exo", "sans", "net",  "nou",
                                           "nexo",   "nsans",   "<",     "=",     ">",    ">=",  "=>",   "<=",   "=<",
                                           "<>",     "><",      "+",     "-",     "*",    "/",   "^",    "/^"};
  for (int k = 0; k < E::KeywordCount; ++k) {
    EXPECT_EQ(lines[k], expected[k]) << k;
    // The round trip also proves that no spelling occurs twice, since one text cannot give two
    // indexes.
    EXPECT_EQ(E::KeywordIndex(lines[k]), k) << k;
  }
}

struct LookupCase {
  const char* name;
  std::string token;
  int index;
};

class KeywordLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(KeywordLookup, FindsIndexIgnoringCase) { EXPECT_EQ(E::KeywordIndex(GetParam().token), GetParam().index); }

INSTANTIATE_TEST_SUITE_P(Rows, KeywordLookup,
                         testing::Values(LookupCase{"Lower", "exp", 5}, LookupCase{"Upper", "EXP", 5},
                                         LookupCase{"Mixed", "Exp", 5}, LookupCase{"NulMixed", "Nul", 2},
                                         LookupCase{"PlusMinusByte", "\xB1", 4}, LookupCase{"Root", "/^", 43},
                                         LookupCase{"AliasGe", "=>", 33}, LookupCase{"OperandMarker", "p&5:%{", 0},
                                         LookupCase{"StopWithoutBlanks", "stop0", -1}, LookupCase{"Prefix", "ex", -1},
                                         LookupCase{"Longer", "exponent", -1}, LookupCase{"Empty", "", -1}),
                         [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

TEST(HandlerTable, BindsEachRowAndSharesTheAliases) {
  E engine;
  const auto& h = Internals::Handlers(engine);
  EXPECT_EQ(h[0], Internals::Push());
  EXPECT_EQ(h[1], Internals::Stop());
  EXPECT_EQ(h[4], Internals::PlusMinus());
  EXPECT_EQ(h[19], Internals::Fact());
  EXPECT_EQ(h[38], Internals::Add());
  EXPECT_EQ(h[43], Internals::Root());
  EXPECT_EQ(h[32], h[33]);
  EXPECT_EQ(h[34], h[35]);
  EXPECT_EQ(h[36], h[37]);
  // Apart from the three aliases every row has its own handler.
  int shared = 0;
  // Counts pairs of equal rows. The three alias pairs checked above (32 and 33, 34 and 35, 36 and
  // 37) already make up the expected total of 3, so one more shared handler anywhere raises the
  // count and fails.
  for (int i = 0; i < E::KeywordCount; ++i)
    for (int j = i + 1; j < E::KeywordCount; ++j) shared += h[i] == h[j];
  EXPECT_EQ(shared, 3);
  // So has every word of the extended language, its own and none of a
  // keyword, but for its two constants: they compile to pushes, and their
  // rows hold the reserved row's handler.
  const auto& words = Internals::ExtendedHandlers();
  EXPECT_EQ(words[0], Internals::Stop());
  EXPECT_EQ(words[1], Internals::Stop());
  for (std::size_t i = 2; i < words.size(); ++i) {
    for (std::size_t j = i + 1; j < words.size(); ++j) EXPECT_NE(words[i], words[j]);
    for (const auto& keyword : h) EXPECT_NE(words[i], keyword);
  }
}

// Outside the engine a handler cannot be called, nor its table read: a
// handler needs a run in progress (its stack and operand position).
template <class T>
concept HandlerCallable = requires(T& engine) {
  // Access is checked as part of the constraint, so a private member makes the concept false
  // instead of stopping the build. That holds only because the engine type is a template
  // parameter.
  engine.Op_add();
};
template <class T>
concept HandlerTableReadable = requires(const T& engine) {
  engine.Handlers();
};
struct Open { // what the checks see when a member is reachable
  void Op_add() {}
  int Handlers() const { return 0; }
};
// Proves that the concepts can be satisfied at all. Without it, a misspelled member name would
// make the negated checks on the engine pass for the wrong reason.
static_assert(HandlerCallable<Open> && HandlerTableReadable<Open>);
static_assert(!HandlerCallable<E> && !HandlerTableReadable<E>);

// Every code has its message and type; every type has its text.
TEST(ErrorTable, EveryCodeHasAMessageAndAType) {
  // Indexed by error code, and its values index typeText: code 18 gives 2, hence "Domaine".
  const int typeOf[30] = {0, 6, 6, 6, 6, 5, 4, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2};
  // Two of the literals are split after \xE9 because a hex escape takes in every hex digit that
  // follows, and the next letters, c and b, are hex digits.
  const char* typeText[7] = {"",
                             "Utilisateur",
                             "Domaine",
                             "Pr\xE9"
                             "cision",
                             "D\xE9"
                             "bordement",
                             "Convertion",
                             "Compilation"};
  E engine;
  // With level 0 SetError records and returns, so the loop can go through every code without
  // catching anything.
  engine.FRaiseLevel = 0;
  for (int code = 0; code <= 29; ++code) {
    SCOPED_TRACE(code);
    engine.SetError(code);
    EXPECT_EQ(engine.ErrorCode(), code);
    EXPECT_EQ(engine.FError, code > 0);
    EXPECT_EQ(engine.ErrorType(), typeOf[code]);
    EXPECT_EQ(engine.ErrorTypeText(), typeText[typeOf[code]]);
    EXPECT_EQ(engine.ErrorMessageText().empty(), code == 0);
    // The same texts without recording the code.
    EXPECT_EQ(E::ErrorMessageTextOf(code), engine.ErrorMessageText());
    EXPECT_EQ(E::ErrorTypeTextOf(code), engine.ErrorTypeText());
    // Code 0 has an empty message, for which size() - 2 would wrap to a huge position and make
    // substr throw.
    if (code > 0) {
      EXPECT_EQ(engine.ErrorMessageText().substr(engine.ErrorMessageText().size() - 2), " !");
    }
  }
  // The static lookups answer a code outside 0 to 29 with an empty text, whereas SetError throws
  // std::out_of_range for it.
  for (int code : {-1, 30, E::MaxInt}) {
    EXPECT_EQ(E::ErrorMessageTextOf(code), "") << code;
    EXPECT_EQ(E::ErrorTypeTextOf(code), "") << code;
  }
}

struct MessageCase {
  int code;
  std::string message;
};

TEST(ErrorTable, MessagesAreTheCalculatorsOwnLatin1Texts) {
  const MessageCase rows[] = {
      {1, "Expression ni fonction, ni variable, ni constante !"},
      {2, "Fonction sur pile non initialis\xE9"
          "e !"},
      {4, "D\xE9pilage insuffisant !"},
      {5, "Repr\xE9sentation ASCII corrompue pour une variable !"},
      {6, "Exp : x trop \xE9l\xE9v\xE9 !"},
      {9, "! : x trop \xE9l\xE9v\xE9 !"},
      {13, "AHCos : |x| < 1 !"},
      {17, "Ln : x <= 0 !"},
      {18, "/ : x = 0 !"},
      {20, "^ : 1/[x] non naturelle-impaire, a < 0 !"},
      {23, "^/ : [1/x] non naturelle-impaire, a < 0 !"},
      {24, "Utilisateur !"},
      {25, "Racine : x < 0 !"},
      {26, "Log : x <= 0 !"},
      {27, "Log2 : x <= 0 !"},
      {28, "Inv : x = 0 !"},
      {29, "Mod : x = 0 !"},
  };
  E engine;
  engine.FRaiseLevel = 0;
  for (const MessageCase& row : rows) {
    engine.SetError(row.code);
    EXPECT_EQ(engine.ErrorMessageText(), row.message) << row.code;
  }
}

TEST(SetError, ZeroOnAFreshEngineClearsTheRecordAndStopsARun) {
  E engine;
  engine.SetError(0);
  EXPECT_FALSE(engine.FError);
  EXPECT_EQ(engine.ErrorCode(), 0);
  EXPECT_EQ(engine.ErrorType(), 0);
  EXPECT_EQ(engine.ErrorMessageText(), "");
  EXPECT_EQ(engine.ErrorTypeText(), "");
  // Even code 0 moves the position to MaxInt, just as a real error does in RaiseThreshold.
  EXPECT_EQ(engine.PC(), E::MaxInt);
  EXPECT_EQ(engine.Stack()[0], 0.0L);
}

TEST(SetError, CodeOutsideTheTableIsRefusedAndTheRecordKept) {
  E engine;
  engine.FRaiseLevel = 0;
  // Leaves a known record behind, so that a refused code that changed any part of it would show.
  // At raise level 0 this call does not throw, and the refusals below throw all the same.
  engine.SetError(18);
  for (int code : {30, 99, -1, E::MaxInt, -E::MaxInt - 1}) {
    SCOPED_TRACE(code);
    EXPECT_THROW(engine.SetError(code), std::out_of_range);
    EXPECT_EQ(engine.ErrorCode(), 18);
    EXPECT_TRUE(engine.FError);
    EXPECT_EQ(engine.ErrorType(), 2);
    EXPECT_EQ(engine.ErrorMessageText(), "/ : x = 0 !");
  }
}

struct RaiseCase {
  const char* name;
  int level;
  int code;
  bool raises;
};

class RaiseThreshold : public testing::TestWithParam<RaiseCase> {};

// An exception needs a level from 1 to 6 and an error type at or above it. Code 18 has type 2, so
// it raises at level 2 but not at 3. Levels of 0 and below are a rule of their own: code 1 has
// type 6, which a plain comparison with 0 would let through. Code 0 does not raise even at level
// 1.
TEST_P(RaiseThreshold, RaisesWhenTheTypeReachesIt) {
  const RaiseCase& c = GetParam();
  E engine;
  engine.FRaiseLevel = c.level;
  if (c.raises) {
    EXPECT_THROW(engine.SetError(c.code), Erreur_Polonaise_inverse);
  } else {
    EXPECT_NO_THROW(engine.SetError(c.code));
  }
  // Recorded in both cases, before any raise.
  EXPECT_EQ(engine.ErrorCode(), c.code);
  EXPECT_EQ(engine.PC(), E::MaxInt);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RaiseThreshold,
    testing::Values(RaiseCase{"DomainAtTwo", 2, 18, true}, RaiseCase{"DomainBelowThree", 3, 18, false},
                    RaiseCase{"ConversionAtFive", 5, 5, true}, RaiseCase{"PrecisionBelowFive", 5, 13, false},
                    RaiseCase{"CompilationAtSix", 6, 1, true}, RaiseCase{"ConversionBelowSix", 6, 5, false},
                    RaiseCase{"UserAtOne", 1, 24, true}, RaiseCase{"EverythingAtOne", 1, 18, true},
                    RaiseCase{"ZeroNeverRaises", 0, 1, false}, RaiseCase{"NegativeNeverRaises", -3, 1, false},
                    RaiseCase{"AboveSixNeverRaises", 7, 1, false}, RaiseCase{"MaxIntNeverRaises", E::MaxInt, 1, false},
                    RaiseCase{"CodeZeroNeverRaises", 1, 0, false}),
    [](const testing::TestParamInfo<RaiseCase>& info) { return info.param.name; });

TEST(SetError, RaisedTextIsTypeColonMessage) {
  E engine;
  engine.FRaiseLevel = 2;
  try {
    engine.SetError(18);
    FAIL() << "no exception";
  } catch (const Erreur_Polonaise_inverse& e) {
    EXPECT_STREQ(e.what(), "Domaine : / : x = 0 !");
  }
  // Code 24 has type 1, so the level of 2 used above would only record it. Reusing the engine also
  // shows that it takes a new error after having thrown.
  engine.FRaiseLevel = 1;
  try {
    engine.SetError(24);
    FAIL() << "no exception";
  } catch (const Erreur_Polonaise_inverse& e) {
    EXPECT_STREQ(e.what(), "Utilisateur : Utilisateur !");
  }
}

} // namespace
