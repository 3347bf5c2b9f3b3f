/// \file
/// The words of the extended language: constants, functions and stack words
/// that an engine reads only once asked to
/// (TPolonaise_inverse::SetLanguage(TPolonaise_inverse::TLanguage::Extended)).
///
///     for (const polonaise::TExtendedWord& w : polonaise::ExtendedWords())
///       std::printf("%s : %s\n", w.Word.data(), w.Description.data());
#pragma once

#include <span>
#include <string_view>

namespace polonaise {

/// One word of the extended language. The texts are UTF-8 and NUL-terminated;
/// in them x is the value pushed first and a the value pushed last, as in the
/// error messages (for `si`, c is the condition, pushed last).
struct TExtendedWord {
  std::string_view Word;        ///< As typed (ASCII); any letter case is the same word.
  int Operands;                 ///< Values it takes from the stack: 0 (a constant) to 3.
  int Results;                  ///< Values it leaves: 1, or 2 for `dup` and `swap`.
  int ErrorCode;                ///< The code of the error it records outside its domain; 0 for none.
  std::string_view Description; ///< What it computes, and when it records an error; French.
  std::string_view Example;     ///< An expression of numbers that uses it.
  std::string_view Result;      ///< The result text of Example.
};

/// Every word of the extended language, in the order of their opcodes: word
/// i is TPolonaise_inverse::KeywordCount + i in Opcodes() (the constants `pi`
/// and `e` compile to pushes of a pooled constant instead).
std::span<const TExtendedWord> ExtendedWords() noexcept;

} // namespace polonaise
