// Random programs over the variables x y z, for the tests that compare Run
// with the step run: operands, one- and two-operand operators drawn from a
// vocabulary, values that include zeros, huge magnitudes and signed zeros.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace polonaise::test {

// A word that takes some values from the stack and leaves others (the stack
// words of the extended language: dup takes 1 and leaves 2, si takes 3).
struct StackWord {
  const char* text;
  int takes, leaves;
};

struct Vocabulary {
  std::vector<const char*> operands, unary, binary, values;
  std::vector<StackWord> words; // drawn as often as a binary operator, when any
};

inline const Vocabulary kEveryOperator{
    {"x", "y", "z", "0", "2", "0.5", "-3", "1e4000", "1e-4000"},
    {"\xB1", "abs", "non", "nul", "exp", "ln", "sin", "cos", "tan", "hsin", "htan", "ahsin", "ahcos", "ahtan", "asin",
     "atan", "!"},
    {"+", "-", "*", "/", "<", "=", ">", ">=", "=<", "<>", "et", "ou", "exo", "sans", "net", "nou", "nexo", "nsans"},
    {"0", "-0", "1", "2.5", "-7", "1e3000", "-1e-3000", "0.25"},
    {},
};

// Every keyword of the language, with values that make every kind of ending
// likely: results, operator errors (zeros, negative bases, huge arguments),
// overflows and invalid operations.
inline const Vocabulary kWholeLanguage{
    {"x", "y", "z", "0", "1", "2", "0.5", "-3", "7.25", "1e4000", "1e-4000", "-0"},
    {"\xB1", "abs", "non", "nul", "exp", "ln", "sin", "cos", "tan", "hsin", "hcos", "htan", "ahsin", "ahcos", "ahtan",
     "asin", "acos", "atan", "!"},
    {"+",  "-",  "*",  "/",  "^",  "/^",  "<",    "=",   ">",   ">=",   "=>",   "<=",
     "=<", "<>", "><", "et", "ou", "exo", "sans", "net", "nou", "nexo", "nsans"},
    {"0", "-0", "1", "-1", "2.5", "-8", "0.25", "3", "1e3000", "-1e-3000", "1545.5"},
    {},
};

// Only operators computed inline, so that programs are put in another order;
// constants that a double holds exactly and ones it does not.
inline const Vocabulary kInlineOperators{
    {"x", "y", "z", "0", "-0", "2", "0.5", "0.1", "-3", "1e300", "1e-310", "1e4000", "1e-4000", "4503599627370497"},
    {"\xB1", "abs", "non", "nul"},
    {"+", "-", "*", "/", "<", "=", ">", ">=", "=<", "<>", "et", "ou", "exo", "sans", "net", "nou", "nexo", "nsans"},
    {"0", "-0", "1", "2.5", "-7", "1e3000", "-1e-3000", "0.25", "0.1", "3"},
    {},
};

// The extended language: its functions among the operators, its constants
// among the operands, its stack words; values with halves, negative zeros
// and numbers beyond 2^63 for the rounding words.
inline const Vocabulary kExtendedWords{
    {"x", "y", "z", "e", "pi", "0", "-0", "2", "0.5", "-2.5", "0.1", "1e4000", "1e-4000"},
    {"\xB1", "abs", "non", "exp", "ln", "sin", "!", "racine", "log", "log2", "ent", "plafond", "tronc", "arrondi",
     "frac", "signe", "inv", "carre"},
    {"+", "-", "*", "/", "<", ">=", "et", "nexo", "^", "mod", "min", "max", "atan2", "hypot"},
    {"0", "-0", "1", "2.5", "-0.5", "-7", "1e3000", "-1e-3000", "0.25", "1e19"},
    {{"dup", 1, 2}, {"swap", 2, 2}, {"drop", 2, 1}, {"si", 3, 1}},
};

// The same computed inline by the machine code, which then calls nothing.
inline const Vocabulary kExtendedInline{
    {"x", "y", "z", "e", "pi", "0", "-0", "2", "0.5", "-2.5", "0.1", "1e4000", "1e-4000"},
    {"\xB1", "abs", "non", "racine", "ent", "plafond", "tronc", "arrondi", "frac", "signe", "inv", "carre"},
    {"+", "-", "*", "/", "<", ">=", "et", "nexo", "min", "max"},
    {"0", "-0", "1", "2.5", "-0.5", "-7", "1e3000", "-1e-3000", "0.25", "1e19"},
    {{"dup", 1, 2}, {"swap", 2, 2}, {"drop", 2, 1}, {"si", 3, 1}},
};

// A program of 1 to maxLength tokens (more to close it) that compiles; deep
// ones keep several values under the top.
inline std::string RandomProgram(const Vocabulary& v, int maxLength, std::mt19937& random) {
  auto pick = [&](const std::vector<const char*>& from) { return std::string(from[random() % from.size()]); };
  std::string expression;
  int depth = 0;
  const int length = 1 + static_cast<int>(random() % static_cast<unsigned>(maxLength));
  for (int t = 0; t < length || depth != 1; ++t) {
    const unsigned p = random() % 10;
    if (depth < 2 || (p < 4 && t < length)) {
      expression += pick(v.operands);
      ++depth;
    } else if (p < 6) {
      expression += pick(v.unary);
    } else if (v.words.empty() || random() % 2 == 0) {
      expression += pick(v.binary);
      --depth;
    } else {
      const StackWord& w = v.words[random() % v.words.size()];
      if (w.takes > depth || (t >= length && w.leaves > w.takes)) continue; // (nothing written)
      expression += w.text;
      depth += w.leaves - w.takes;
    }
    expression += ' ';
  }
  return expression;
}

// A values text for x y z.
inline std::string RandomValues(const Vocabulary& v, std::mt19937& random) {
  std::string text;
  for (int k = 0; k < 3; ++k) text += std::string(v.values[random() % v.values.size()]) + " ";
  return text;
}

} // namespace polonaise::test
