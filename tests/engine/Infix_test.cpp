// The infix reading: its text for each kind of operation, where each token
// shows in it, and, on random programs, that the text read back as infix
// (by the small reader below, written independently of the library's
// writer) computes the same bits, errors and faults as the expression.
#include <polonaise/FloatingPointFault.h>
#include <polonaise/Infix.h>
#include <polonaise/Polonaise_inverse.h>

#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "support/RandomPrograms.h"

namespace polonaise {
namespace {

using TLanguage = TPolonaise_inverse::TLanguage;

TEST(Infix, WritesEachKindOfOperationWithTheFewestParentheses) {
  const struct {
    const char* expression;
    const char* names;
    TLanguage language;
    const char* text; // Latin-1
  } cases[] = {
      {"6 y 2 + 312 / - 12 +", "x y", TLanguage::Standard, "12 + (312 / (2 + y) - 6)"},
      {"x a /", "x a", TLanguage::Standard, "a / x"},
      {"x a -", "x a", TLanguage::Standard, "a - x"},
      // The order of the operations is kept even where algebra would not care.
      {"c b + a +", "a b c", TLanguage::Standard, "a + (b + c)"},
      {"c b a + +", "a b c", TLanguage::Standard, "a + b + c"},
      {"c b * a -", "a b c", TLanguage::Standard, "a - b \xD7 c"},
      {"c b - a *", "a b c", TLanguage::Standard, "a \xD7 (b - c)"},
      {"x 3 * 2 /", "x", TLanguage::Standard, "2 / (3 \xD7 x)"},
      // The sign change and signed numbers.
      {"x \xB1", "x", TLanguage::Standard, "-x"},
      {"x y + \xB1", "x y", TLanguage::Standard, "-(y + x)"},
      {"x \xB1 \xB1", "x", TLanguage::Standard, "-(-x)"},
      {"-3 x -", "x", TLanguage::Standard, "x - (-3)"},
      {"x -3 -", "x", TLanguage::Standard, "-3 - x"},
      {"x \xB1 2 *", "x", TLanguage::Standard, "2 \xD7 (-x)"},
      // Powers and roots: right-associative, the root as a^(1/x).
      {"3 2 ^ x ^", "x", TLanguage::Standard, "x^2^3"},
      {"3 x 2 ^ ^", "x", TLanguage::Standard, "(2^x)^3"},
      {"2 x ^ \xB1", "x", TLanguage::Standard, "-x^2"},
      {"2 x \xB1 ^", "x", TLanguage::Standard, "(-x)^2"},
      {"x \xB1 2 ^", "x", TLanguage::Standard, "2^(-x)"},
      {"3 -8 /^", "", TLanguage::Standard, "(-8)^(1/3)"},
      {"y x + 64 /^", "x y", TLanguage::Standard, "64^(1/(x + y))"},
      {"x 1 / 2 ^", "x", TLanguage::Standard, "2^(1 / x)"},
      // The factorial, functions, comparisons, fuzzy logic.
      {"x !", "x", TLanguage::Standard, "x!"},
      {"x ! !", "x", TLanguage::Standard, "(x!)!"},
      {"1 x + !", "x", TLanguage::Standard, "(x + 1)!"},
      {"y 3 + ln x sin *", "x y", TLanguage::Standard, "sin(x) \xD7 ln(3 + y)"},
      {"x SIN", "x", TLanguage::Standard, "SIN(x)"},
      {"x a <", "x a", TLanguage::Standard, "a < x"},
      {"x a =<", "x a", TLanguage::Standard, "a <= x"},
      {"1 x + y 2 * >=", "x y", TLanguage::Standard, "2 \xD7 y >= x + 1"},
      {"x 0 > y 1 < =", "x y", TLanguage::Standard, "(1 < y) = (0 > x)"},
      {"x a et", "x a", TLanguage::Standard, "et(a, x)"},
      {"x nul a +", "x a", TLanguage::Standard, "a + x"},
      // The extended language: constants, functions of several operands,
      // the stack words.
      {"x pi *", "x", TLanguage::Extended, "pi \xD7 x"},
      {"x a atan2", "x a", TLanguage::Extended, "atan2(a, x)"},
      {"x a c si", "x a c", TLanguage::Extended, "si(c, a, x)"},
      {"x dup *", "x", TLanguage::Extended, "x \xD7 x"},
      {"x 1 + dup *", "x", TLanguage::Extended, "(1 + x) \xD7 (1 + x)"},
      {"x a swap -", "x a", TLanguage::Extended, "x - a"},
      {"x a drop", "x a", TLanguage::Extended, "x"},
      {"x racine", "x", TLanguage::Extended, "racine(x)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Infix(c.expression, c.names, c.language).Text, c.text) << c.expression;
}

TEST(Infix, IsEmptyWhenNothingCompilesOrTheTextWouldExplode) {
  for (const char* expression : {"", "x +", "x y", "1 2 +  sinn", "x 0 /^ ^"})
    EXPECT_EQ(Infix(expression, "x y").Text, "") << expression;
  std::string doubling = "x";
  for (int i = 0; i < 40; ++i) doubling += " dup *"; // 2^40 copies of x
  const TInfix r = Infix(doubling, "x", TLanguage::Extended);
  EXPECT_EQ(r.Text, "");
  EXPECT_TRUE(r.TokenOffset.empty());
}

TEST(Infix, PointsAtEachTokenInTheText) {
  const TInfix r = Infix("6 y 2 + 312 / - 12 +", "x y");
  ASSERT_EQ(r.Text, "12 + (312 / (2 + y) - 6)");
  const char* shown[] = {"6", "y", "2", "+", "312", "/", "-", "12", "+"};
  ASSERT_EQ(r.TokenOffset.size(), std::size(shown));
  for (std::size_t t = 0; t < std::size(shown); ++t) {
    ASSERT_GE(r.TokenOffset[t], 0) << t;
    EXPECT_EQ(r.Text.substr(static_cast<std::size_t>(r.TokenOffset[t]), static_cast<std::size_t>(r.TokenLength[t])),
              shown[t])
        << t;
  }
  EXPECT_EQ(r.TokenOffset[5], 10); // "12 + (312 / (": the "/" of token 6
  EXPECT_EQ(r.TokenOffset[8], 3);  // the last "+" is the first one written
  EXPECT_EQ(r.TokenOffset[3], 15); // "(2 + y)"
  const TInfix root = Infix("3 8 /^", "");
  EXPECT_EQ(root.TokenOffset[2], 1); // the root's "^"
  EXPECT_EQ(root.TokenLength[2], 1);
  const TInfix s = Infix("x nul dup *", "x", TLanguage::Extended);
  EXPECT_EQ(s.TokenOffset[1], -1); // nul and dup show no text of their own
  EXPECT_EQ(s.TokenOffset[2], -1);
  EXPECT_EQ(s.TokenOffset[0], 0); // a copied operand points at its first copy
}

// A reader of the infix text back into reverse Polish: precedence climbing
// over the notation the header describes.
class InfixReader {
public:
  explicit InfixReader(const std::string& text) : FText(text) {}

  bool Read(std::string& rpn) {
    if (!Expression(rpn)) return false;
    Skip();
    return FPos == FText.size();
  }

private:
  void Skip() {
    while (FPos < FText.size() && FText[FPos] == ' ') ++FPos;
  }
  bool Next(const char* s) {
    Skip();
    const std::size_t n = std::strlen(s);
    if (FText.compare(FPos, n, s) != 0) return false;
    FPos += n;
    return true;
  }
  static void Emit(std::string& rpn, const std::string& token) {
    if (!rpn.empty()) rpn += ' ';
    rpn += token;
  }
  // "a OP x" is "x a OP": the first operand is pushed last.
  static void EmitBinary(std::string& rpn, const std::string& a, const std::string& x, const char* op) {
    Emit(rpn, x);
    Emit(rpn, a);
    Emit(rpn, op);
  }

  bool Expression(std::string& rpn) {
    std::string a;
    if (!Sum(a)) return false;
    static const char* const comparisons[][2] = {{">=", ">="}, {"<=", "<="}, {"<>", "<>"},
                                                 {"<", "<"},   {">", ">"},   {"=", "="}};
    for (const auto& c : comparisons) {
      Skip();
      if (!Next(c[0])) continue;
      std::string x;
      if (!Sum(x)) return false;
      EmitBinary(rpn, a, x, c[1]);
      return true;
    }
    Emit(rpn, a);
    return true;
  }
  bool Sum(std::string& rpn) {
    std::string a;
    if (!Product(a)) return false;
    for (;;) {
      Skip();
      const char* op = FText.compare(FPos, 2, "+ ") == 0 ? "+" : FText.compare(FPos, 2, "- ") == 0 ? "-" : nullptr;
      if (!op) break;
      FPos += 1;
      std::string x;
      if (!Product(x)) return false;
      std::string both;
      EmitBinary(both, a, x, op);
      a = both;
    }
    Emit(rpn, a);
    return true;
  }
  bool Product(std::string& rpn) {
    std::string a;
    if (!Unary(a)) return false;
    for (;;) {
      const char* op = Next("\xD7") ? "*" : Next("/") ? "/" : nullptr;
      if (!op) break;
      std::string x;
      if (!Unary(x)) return false;
      std::string both;
      EmitBinary(both, a, x, op);
      a = both;
    }
    Emit(rpn, a);
    return true;
  }
  bool Unary(std::string& rpn) {
    Skip();
    if (FPos < FText.size() && FText[FPos] == '-' && !IsDigitAt(FPos + 1)) {
      ++FPos;
      std::string x;
      if (!Unary(x)) return false;
      Emit(rpn, x);
      Emit(rpn, "\xB1");
      return true;
    }
    return Power(rpn);
  }
  bool Power(std::string& rpn) {
    std::string a;
    if (!Postfix(a)) return false;
    if (Next("^(1/")) {
      std::string x;
      if (!Unary(x) || !Next(")")) return false;
      EmitBinary(rpn, a, x, "/^");
      return true;
    }
    if (Next("^")) {
      std::string x;
      if (!Unary(x)) return false; // right-associative: a^b^c, a^(-x)
      EmitBinary(rpn, a, x, "^");
      return true;
    }
    Emit(rpn, a);
    return true;
  }
  bool Postfix(std::string& rpn) {
    std::string a;
    if (!Primary(a)) return false;
    while (Next("!")) a += " !";
    Emit(rpn, a);
    return true;
  }
  bool IsDigitAt(std::size_t i) const {
    return i < FText.size() && ((FText[i] >= '0' && FText[i] <= '9') || FText[i] == '.');
  }
  bool Primary(std::string& rpn) {
    Skip();
    if (Next("(")) return Expression(rpn) && Next(")");
    // A number (with its sign), a name, or a function and its operands.
    const std::size_t start = FPos;
    if (FPos < FText.size() && (FText[FPos] == '-' || FText[FPos] == '+')) ++FPos;
    while (FPos < FText.size() && std::strchr(" (),!^/<>=\xD7", FText[FPos]) == nullptr) {
      if ((FText[FPos] == '+' || FText[FPos] == '-') && FText[FPos - 1] != 'e' && FText[FPos - 1] != 'E') break;
      ++FPos;
    }
    if (FPos == start) return false;
    const std::string word = FText.substr(start, FPos - start);
    if (!Next("(")) {
      Emit(rpn, word);
      return true;
    }
    std::vector<std::string> operands;
    do {
      std::string operand;
      if (!Expression(operand)) return false;
      operands.push_back(operand);
    } while (Next(","));
    if (!Next(")")) return false;
    for (auto k = operands.size(); k-- > 0;) Emit(rpn, operands[k]); // the first operand last
    Emit(rpn, word);
    return true;
  }

  const std::string& FText;
  std::size_t FPos = 0;
};

// What a run ends with: the result's bits, or the error or the fault.
struct Outcome {
  bool compiled = false;
  int code = 0;
  int fault = -1;
  unsigned char bits[10] = {};
  bool operator==(const Outcome& o) const {
    return compiled == o.compiled && code == o.code && fault == o.fault && std::memcmp(bits, o.bits, 10) == 0;
  }
};

Outcome Evaluate(const std::string& expression, const std::string& values, TLanguage language) {
  TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  engine.SetLanguage(language);
  Outcome out;
  out.compiled = engine.Compile(expression, "x y z");
  if (!out.compiled) return out;
  std::string text;
  try {
    engine.Evaluate(values, text);
    out.code = engine.FError ? engine.ErrorCode() : 0;
    if (!engine.FError) std::memcpy(out.bits, &engine.Stack()[0], 10);
  } catch (const FloatingPointFault& f) {
    out.fault = static_cast<int>(f.kind());
  }
  return out;
}

TEST(Infix, ReadBackComputesWhatTheExpressionComputes) {
  std::mt19937 random(20270104);
  const struct {
    const test::Vocabulary* words;
    TLanguage language;
  } vocabularies[] = {{&test::kWholeLanguage, TLanguage::Standard}, {&test::kExtendedWords, TLanguage::Extended}};
  for (const auto& v : vocabularies) {
    for (int i = 0; i < 3000; ++i) {
      const std::string expression = test::RandomProgram(*v.words, 24, random);
      const TInfix infix = Infix(expression, "x y z", v.language);
      ASSERT_FALSE(infix.Text.empty()) << expression;
      std::string rpn;
      ASSERT_TRUE(InfixReader(infix.Text).Read(rpn)) << expression << "\n" << infix.Text;
      // What drop throws away, or swap and dup move, is not in the reading,
      // nor are its errors: those programs are compared where they succeed.
      const bool stackWords = expression.find("dup") != std::string::npos ||
                              expression.find("swap") != std::string::npos ||
                              expression.find("drop") != std::string::npos;
      for (int k = 0; k < 3; ++k) {
        const std::string values = test::RandomValues(*v.words, random);
        const Outcome expected = Evaluate(expression, values, v.language);
        if (stackWords && (expected.code != 0 || expected.fault >= 0)) continue;
        EXPECT_EQ(expected, Evaluate(rpn, values, v.language)) << expression << "\n"
                                                               << infix.Text << "\n"
                                                               << rpn << "\nvalues " << values;
      }
    }
  }
}

TEST(Infix, LongAndDeepExpressionsCostTheirLength) {
  // 100,000 nested operations either way round: no recursion, no quadratic copy.
  std::string left = "x", right = "x";
  for (int i = 0; i < 100000; ++i) left += " 1 +";
  for (int i = 0; i < 100000; ++i) right += " 1";
  for (int i = 0; i < 100000; ++i) right += " +";
  const TInfix l = Infix(left, "x"), r = Infix(right, "x");
  EXPECT_EQ(l.Text.substr(0, 8), "1 + (1 +");
  EXPECT_EQ(r.Text.substr(0, 12), "1 + 1 + 1 + ");
  EXPECT_EQ(r.Text.size(), 4 * 100000 + 1u);
}

} // namespace
} // namespace polonaise
