/// \file
/// The words of both languages described for people: family, operands,
/// French description and an example, for help screens and documentation.
///
///     for (const polonaise::TKeywordEntry& k : polonaise::WordCatalogue())
///       std::printf("%s : %s\n", k.Word.data(), k.Description.data());
#pragma once

#include <span>
#include <string_view>

namespace polonaise {

/// The families of words, in the order a catalogue shows them.
enum class TKeywordFamily {
  Arithmetic,      ///< + - * / and the sign, absolute value, no operation
  Comparison,      ///< < = > >= => <= =< <> ><
  FuzzyLogic,      ///< non et ou exo sans net nou nexo nsans
  Transcendental,  ///< exponential, logarithm, circular and hyperbolic functions
  Powers,          ///< ^ /^
  Factorial,       ///< !
  ExtendedLanguage ///< every word of the extended language
};

/// The French name of a family ("Arithmétique", "Logique floue" ...), UTF-8.
std::string_view FamilyName(TKeywordFamily Family) noexcept;

/// The language a word belongs to.
enum class TWordLanguage {
  Standard, ///< A keyword, which every engine reads.
  Extended  ///< A word that an engine reads once asked to (TPolonaise_inverse::SetLanguage).
};

/// One word as the catalogue describes it. The texts are UTF-8 and
/// NUL-terminated; in them x is the value pushed first and a the value pushed
/// last, as in the error messages (for `si`, c is the condition, pushed last).
struct TKeywordEntry {
  std::string_view Word;        ///< As typed ("±" is U+00B1); any letter case is the same word.
  TWordLanguage Language;       ///< The language it belongs to.
  TKeywordFamily Family;        ///< Its family (ExtendedLanguage for every extended word).
  int Operands;                 ///< Values it takes from the stack: 0 (a constant) to 3.
  int Results;                  ///< Values it leaves: 1, or 2 for `dup` and `swap`.
  int ErrorCode;                ///< An extended word's error outside its domain; 0: none, or a keyword (errors.md).
  std::string_view Description; ///< What it computes, and when it records an error; French.
  std::string_view Example;     ///< An expression of numbers that uses it.
  std::string_view Result;      ///< The result text of Example.
};

/// A word of the extended language: an entry of the same table.
using TExtendedWord = TKeywordEntry;

/// Every word: the keywords by family in the order of TKeywordFamily, then the extended words in opcode order.
std::span<const TKeywordEntry> WordCatalogue() noexcept;

/// The keywords (the standard language), each once (>= and =>, <= and =<, <> and >< are entries of their own).
std::span<const TKeywordEntry> KeywordCatalogue() noexcept;

/// The words of the extended language: word i is TPolonaise_inverse::KeywordCount + i in Opcodes() (the
/// constants `pi` and `e` compile to pushes of a pooled constant instead).
std::span<const TKeywordEntry> ExtendedWords() noexcept;

} // namespace polonaise
