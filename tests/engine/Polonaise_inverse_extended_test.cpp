// The extended language as the compiler reads it: off by default, switched
// on per engine; declared names win over its words, keywords over names; the
// arity of each word; and every program of the standard language compiles
// and runs exactly as before with it on. docs/language.md shows its table.
#include <polonaise/KeywordCatalogue.h>
#include <polonaise/Polonaise_inverse.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <polonaise/Latin1.h>

#include "support/RandomPrograms.h"

using namespace polonaise;
using namespace polonaise::test;
using E = TPolonaise_inverse;
using Language = E::TLanguage;
using Ints = std::vector<int>;

namespace {

constexpr int kWordBase = E::KeywordCount; // opcode of the first word (pi)

struct Compiled {
  bool ok = false;
  int code = 0;
  E::TErrorPlace place = E::TErrorPlace::None;
  int index = -1;
  Ints opcodes, refs;
  std::size_t stack = 0;
};

Compiled CompileIn(Language language, const std::string& expression, const std::string& names = "") {
  E engine;
  engine.FRaiseLevel = 0;
  engine.SetLanguage(language);
  Compiled c;
  c.ok = engine.Compile(expression, names);
  c.code = engine.ErrorCode();
  c.place = engine.ErrorPlace();
  c.index = engine.ErrorIndex();
  c.opcodes = engine.Opcodes();
  c.refs = engine.OperandRefs();
  c.stack = engine.Stack().size();
  return c;
}

// The result text, or "error N" / "fault".
std::string Result(Language language, const std::string& expression, const std::string& names = "",
                   const std::string& values = "") {
  E engine;
  engine.FRaiseLevel = 0;
  engine.SetLanguage(language);
  std::string text;
  try {
    if (engine.Compile(expression, names)) engine.Evaluate(values, text);
  } catch (const FloatingPointFault&) {
    return "fault";
  }
  return engine.FError ? "error " + std::to_string(engine.ErrorCode()) : text;
}

TEST(Language, StandardUntilSetTakesEffectAtTheNextCompile) {
  E engine;
  engine.FRaiseLevel = 0;
  EXPECT_EQ(engine.Language(), Language::Standard);
  EXPECT_FALSE(engine.Compile("2 racine", ""));
  EXPECT_EQ(engine.ErrorCode(), 1);
  EXPECT_EQ(engine.ErrorIndex(), 1);
  engine.SetLanguage(Language::Extended);
  EXPECT_EQ(engine.Language(), Language::Extended);
  ASSERT_TRUE(engine.Compile("2 racine", ""));
  EXPECT_EQ(engine.Opcodes(), (Ints{0, kWordBase + 2}));
  engine.SetLanguage(Language::Standard); // the program compiled stays
  std::string text;
  engine.Evaluate("", text);
  EXPECT_EQ(text, "1.4142135623731");
  EXPECT_FALSE(engine.Compile("2 racine", ""));
}

// Keywords first, then names, then the words, then numbers.
TEST(Language, KeywordsBeatNamesWhichBeatWords) {
  const struct {
    const char *expression, *names, *values, *result;
  } rows[] = {
      {"e", "e", "5", "5"},
      {"min max +", "min max", "1 2", "3"},
      {"dup dup *", "dup", "3", "9"},
      {"1 2 min", "x", "0", "1"},
      {"x 1 min", "x MIN", "-4 7", "error 4"}, // MIN is a name: three values left
      {"e", "", "", "2.71828182845905"},
      {"PI E +", "", "", "5.85987448204884"},
      {"2 RaCiNe", "", "", "1.4142135623731"},
      {"1 exp", "exp", "3", "2.71828182845905"}, // a keyword still beats a name
      {"1 et 0", "", "", "error 3"},
      {"1 min", "", "", "error 3"},
      {"dup 1", "", "", "error 2"},
      {"pi 1", "", "", "error 4"},
      {"e5", "", "", "0"}, // a number, as before
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.expression) + " with " + row.names);
    EXPECT_EQ(Result(Language::Extended, row.expression, row.names, row.values), row.result);
  }
}

TEST(Language, WordsTakeAndLeaveTheirValues) {
  const struct {
    const char* expression;
    Ints opcodes;
    std::size_t stack; // the greatest depth, or 0 when it does not compile
    int code;
    int index;
  } rows[] = {
      {"1 dup +", {0, kWordBase + 18, 38}, 2, 0, -1},
      {"1 dup", {}, 0, 4, 2},
      {"1 2 swap -", {0, 0, kWordBase + 19, 39}, 2, 0, -1},
      {"1 swap", {}, 0, 3, 1},
      {"1 2 drop", {0, 0, kWordBase + 20}, 2, 0, -1},
      {"1 drop", {}, 0, 3, 1},
      {"1 2 3 si", {0, 0, 0, kWordBase + 21}, 3, 0, -1},
      {"1 2 si", {}, 0, 3, 2},
      {"1 2 + 3 si", {}, 0, 3, 4},
      {"swap", {}, 0, 2, 0},
      {"pi e *", {0, 0, 40}, 2, 0, -1},
      {"1 dup dup dup + + +", {0, kWordBase + 18, kWordBase + 18, kWordBase + 18, 38, 38, 38}, 4, 0, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.expression);
    const Compiled c = CompileIn(Language::Extended, row.expression);
    EXPECT_EQ(c.ok, row.code == 0);
    EXPECT_EQ(c.code, row.code);
    if (c.ok) {
      EXPECT_EQ(c.opcodes, row.opcodes);
      EXPECT_EQ(c.stack, row.stack);
    } else {
      EXPECT_EQ(c.index, row.index);
      EXPECT_EQ(c.place, row.code == 4 ? E::TErrorPlace::ExpressionEnd : E::TErrorPlace::Token);
    }
  }
}

// pi and e push pooled constants, one slot per text whatever its case.
TEST(Language, ConstantsArePooled) {
  E engine;
  engine.SetLanguage(Language::Extended);
  ASSERT_TRUE(engine.Compile("pi PI * e +", ""));
  EXPECT_EQ(engine.OperandRefs(), (Ints{-1, -1, -2}));
  ASSERT_EQ(engine.Constants().size(), 3u);
  EXPECT_EQ(engine.Constants()[1], 3.14159265358979323851L);
  EXPECT_EQ(engine.Constants()[2], 2.71828182845904523543L);
}

TEST(Language, KeywordIndexInEachLanguage) {
  const auto words = ExtendedWords();
  ASSERT_EQ(words.size(), static_cast<std::size_t>(E::ExtendedWordCount));
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(std::string(words[i].Word));
    EXPECT_EQ(E::KeywordIndex(words[i].Word), -1);
    EXPECT_EQ(E::KeywordIndex(words[i].Word, Language::Standard), -1);
    EXPECT_EQ(E::KeywordIndex(words[i].Word, Language::Extended), kWordBase + static_cast<int>(i));
  }
  EXPECT_EQ(E::KeywordIndex("EXP", Language::Extended), 5);
  EXPECT_EQ(E::KeywordIndex("Arrondi", Language::Extended), kWordBase + 8);
  EXPECT_EQ(E::KeywordIndex("racines", Language::Extended), -1);
}

// Each word's arity as the table gives it, and its example.
TEST(Language, EachWordHasItsArityAndItsExample) {
  for (const TExtendedWord& w : ExtendedWords()) {
    SCOPED_TRACE(std::string(w.Word));
    const std::string word(w.Word);
    std::string ones;
    for (int k = 0; k < w.Operands; ++k) ones += "1 ";
    std::string closing = w.Operands == 0 ? " 1 +" : "";
    for (int k = 1; k < w.Results; ++k) closing += " +";
    const Compiled whole = CompileIn(Language::Extended, ones + word + closing);
    EXPECT_TRUE(whole.ok) << ones + word + closing;
    if (w.Operands >= 2) {
      EXPECT_EQ(CompileIn(Language::Extended, ones.substr(2) + word + closing).code, 3);
    }
    EXPECT_EQ(Result(Language::Extended, std::string(w.Example)), w.Result);
    EXPECT_NE(std::string(w.Example).find(word), std::string::npos);
    EXPECT_FALSE(w.Description.empty());
  }
}

// ---- the standard language, with the extension on ---------------------------

// Everything a caller sees of one program on one row.
struct Seen {
  bool compiled = false;
  int compileCode = 0;
  Ints opcodes, refs;
  std::vector<polonaise::TExtended> constants;
  std::string text;
  int code = 0;
  E::TErrorPlace place = E::TErrorPlace::None;
  int index = -1;
  std::optional<FloatingPointFault::Kind> fault;
  polonaise::TExtended value = 0; // of Run, in the mode asked for, after Evaluate bound the row
  std::optional<FloatingPointFault::Kind> runFault;
  int top = 0, pc = 0, operandPos = 0;
};

Seen See(Language language, E::TNativeMode mode, const std::string& expression, const std::string& names,
         const std::string& values, bool steps) {
  E engine;
  engine.FRaiseLevel = 0;
  engine.SetLanguage(language);
  engine.SetNativeMode(mode);
  Seen s;
  try {
    s.compiled = engine.Compile(expression, names);
  } catch (const FloatingPointFault& f) {
    s.fault = f.kind();
  }
  s.compileCode = engine.ErrorCode();
  s.opcodes = engine.Opcodes();
  s.refs = engine.OperandRefs();
  s.constants.assign(engine.Constants().begin(), engine.Constants().end());
  if (!s.compiled) return s;
  try {
    engine.Evaluate(values, s.text);
  } catch (const FloatingPointFault& f) {
    s.fault = f.kind();
  }
  s.code = engine.ErrorCode();
  s.place = engine.ErrorPlace();
  s.index = engine.ErrorIndex();
  engine.FError = false;
  try {
    s.value = steps ? engine.RunSteps() : engine.Run();
  } catch (const FloatingPointFault& f) {
    s.runFault = f.kind();
  }
  if (!s.runFault) {
    s.top = engine.Top();
    s.pc = engine.PC();
    s.operandPos = engine.OperandPos();
  }
  return s;
}

bool SameBits(polonaise::TExtended a, polonaise::TExtended b) { return std::memcmp(&a, &b, 10) == 0; }

void ExpectSeenAlike(const Seen& standard, const Seen& extended) {
  EXPECT_EQ(extended.compiled, standard.compiled);
  EXPECT_EQ(extended.compileCode, standard.compileCode);
  EXPECT_EQ(extended.opcodes, standard.opcodes);
  EXPECT_EQ(extended.refs, standard.refs);
  ASSERT_EQ(extended.constants.size(), standard.constants.size());
  for (std::size_t i = 0; i < standard.constants.size(); ++i)
    EXPECT_TRUE(SameBits(extended.constants[i], standard.constants[i]));
  EXPECT_EQ(extended.text, standard.text);
  EXPECT_EQ(extended.code, standard.code);
  EXPECT_EQ(extended.place, standard.place);
  EXPECT_EQ(extended.index, standard.index);
  EXPECT_EQ(extended.fault, standard.fault);
  EXPECT_TRUE(SameBits(extended.value, standard.value));
  EXPECT_EQ(extended.runFault, standard.runFault);
  EXPECT_EQ(extended.top, standard.top);
  EXPECT_EQ(extended.pc, standard.pc);
  EXPECT_EQ(extended.operandPos, standard.operandPos);
}

// Compiled and run with and without the extension, by the step run, the
// fused form and the machine code: the same in every respect.
void ExpectSameInBoth(const std::string& expression, const std::string& names, const std::string& values) {
  SCOPED_TRACE(expression + "  names  " + names + "  values  " + values);
  for (E::TNativeMode mode : {E::TNativeMode::Off, E::TNativeMode::Always})
    for (bool steps : {false, true}) {
      if (steps && mode == E::TNativeMode::Always) continue;
      ExpectSeenAlike(See(Language::Standard, mode, expression, names, values, steps),
                      See(Language::Extended, mode, expression, names, values, steps));
    }
}

TEST(Language, HandPickedStandardProgramsAreUnchanged) {
  const char* rows[][3] = {
      {"6 y 2 + 312 / - 12 +", "x y", "2 24"},
      {"e max + min *", "e max min", "1 2 3"},
      {"Pi dup +", "pi DUP", "1 2"},
      {"e5 1e3 + .", "", ""},
      {"x racine", "x racine", "4 9"},
      {"racine", "racine", "-1"},
      {"0 x /", "x", "0"},
      {"1e3000 x *", "x", "1e3000"},
      {"1 2", "", ""},
      {"1 +", "", ""},
  };
  for (const auto& row : rows) ExpectSameInBoth(row[0], row[1], row[2]);
}

// Random programs of the standard language, over names that are words of
// the extended one (e, max, si), with values that make errors and faults.
TEST(Language, RandomStandardProgramsAreUnchanged) {
  Vocabulary v = kEveryOperator;
  v.operands = {"x", "e", "MAX", "si", "0", "2", "0.5", "-3", "1e4000", "1e-4000"};
  v.binary.push_back("^");
  std::mt19937 random(1723);
  constexpr int kPrograms = 10000;
  for (int i = 0; i < kPrograms; ++i) {
    const std::string expression = RandomProgram(v, 30, random);
    std::string values = RandomValues(v, random);
    values += v.values[random() % v.values.size()];
    ExpectSameInBoth(expression, "x e max si", values);
    if (HasFailure()) return;
  }
  std::printf("%d random programs of the standard language: the same with the extension on\n", kPrograms);
}

// ---- the table of docs/language.md ----------------------------------------------

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Cells of a Markdown table row, trimmed.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
      cell += '|';
      ++i;
    } else if (line[i] == '|') {
      const auto b = cell.find_first_not_of(' '), e = cell.find_last_not_of(' ');
      cells.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

// One row per word in the table's order, with its operands (none, x, x a,
// x a c) and its error code.
TEST(Language, TheLanguageGuideShowsEveryWord) {
  const std::string doc = ReadFile(POLONAISE_SOURCE_DIR "/docs/language.md");
  const std::string begin = "<!-- The words of the extended language", end = "<!-- End of the extended words. -->";
  const std::size_t from = doc.find(begin), to = doc.find(end);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::istringstream table(doc.substr(from, to - from));
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(table, line);)
    if (line.starts_with("| `")) rows.push_back(Cells(line));
  const auto words = ExtendedWords();
  ASSERT_EQ(rows.size(), words.size());
  const char* operands[] = {"none", "x", "x a", "x a c"};
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(std::string(words[i].Word));
    ASSERT_EQ(rows[i].size(), 4u);
    std::string quoted(1, '`'); // (built in steps: GCC 12 warns falsely of "`" + word)
    quoted.append(words[i].Word).push_back('`');
    EXPECT_EQ(rows[i][0], quoted);
    EXPECT_EQ(rows[i][1], operands[words[i].Operands]);
    if (words[i].ErrorCode != 0) {
      EXPECT_NE(rows[i][3].find(std::to_string(words[i].ErrorCode)), std::string::npos);
    }
  }
}

} // namespace
