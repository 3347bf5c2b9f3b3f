/// \file
/// The infix reading of a reverse Polish expression, for people: the same
/// operations on the same operands in the same order, in the usual notation.
///
///     polonaise::TInfix r = polonaise::Infix("6 y 2 + 312 / - 12 +", "x y");
///     // r.Text == "12 + (312 / (2 + y) - 6)"
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <polonaise/Polonaise_inverse.h>

namespace polonaise {

/// An expression written in infix notation, and where each token shows in it.
struct TInfix {
  /// Latin-1. The value pushed last is the first operand: `x a /` reads
  /// "a / x". Operators `+ - × / ^` and the comparisons between their
  /// operands, `-x` for the sign change, `x!`, `a^(1/x)` for the root `/^`,
  /// every other keyword as a function of its operands in the same order
  /// (`sin(x)`, `et(a, x)`, `atan2(a, x)`, `si(c, a, x)`); numbers and names
  /// as typed. Parentheses wherever the order of the operations needs them
  /// and nowhere else: `a + (b + c)` keeps its parentheses, since the
  /// roundings differ. Empty when the expression does not compile, or when
  /// its reading would be far longer than the expression (`dup` repeats
  /// what it copies).
  std::string Text;
  /// Per token of the expression, the offset in Text of the operand or the
  /// operator's symbol or name that shows it; -1 for a token shown by no
  /// text of its own (`nul`, `dup`, `swap`, `drop`) or when Text is empty.
  std::vector<int> TokenOffset;
  /// Per token, the length in bytes of that text (0 with offset -1).
  std::vector<int> TokenLength;
};

/// The infix reading of Expression over the variables Names (both Latin-1,
/// as Compile reads them) in Language.
TInfix Infix(std::string_view Expression, std::string_view Names,
             TPolonaise_inverse::TLanguage Language = TPolonaise_inverse::TLanguage::Standard);

} // namespace polonaise
