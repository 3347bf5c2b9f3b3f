// Random balanced programs over the variables x, y, z and the whole
// vocabulary, with values that make every kind of ending likely: results,
// operator errors (zeros, negative bases, huge arguments), overflows and
// invalid operations.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace polonaise::test {

struct RandomPrograms {
  std::vector<std::string> operands{"x", "y", "z", "0", "1", "2", "0.5", "-3", "7.25", "1e4000", "1e-4000", "-0"};
  std::vector<std::string> oneOperand{"\xB1", "abs",  "non",   "nul",   "exp",   "ln",   "sin",  "cos",  "tan", "hsin",
                                      "hcos", "htan", "ahsin", "ahcos", "ahtan", "asin", "acos", "atan", "!"};
  std::vector<std::string> twoOperands{"+",  "-",  "*",  "/",  "^",  "/^",  "<",    "=",   ">",   ">=",   "=>",   "<=",
                                       "=<", "<>", "><", "et", "ou", "exo", "sans", "net", "nou", "nexo", "nsans"};
  std::vector<std::string> values{"0", "-0", "1", "-1", "2.5", "-8", "0.25", "3", "1e3000", "-1e-3000", "1545.5"};

  std::mt19937 random;

  explicit RandomPrograms(unsigned seed) : random(seed) {}

  const std::string& Pick(const std::vector<std::string>& from) { return from[random() % from.size()]; }

  // A program of about Length tokens that compiles: never an operator
  // without enough values, exactly one value at the end.
  std::string Program(int length) {
    std::string text;
    int depth = 0;
    for (int t = 0; t < length || depth != 1; ++t) {
      const unsigned p = random() % 10;
      const std::string* token;
      if (depth == 0 || (depth == 1 && p >= 7) || (p < 4 && t < length)) {
        token = &Pick(operands);
        ++depth;
      } else if (depth == 1 || p < 6) {
        token = &Pick(oneOperand);
      } else {
        token = &Pick(twoOperands);
        --depth;
      }
      text += *token;
      text += ' ';
    }
    return text;
  }

  // Three values for x, y and z.
  std::string Values() { return Pick(values) + " " + Pick(values) + " " + Pick(values); }
};

} // namespace polonaise::test
