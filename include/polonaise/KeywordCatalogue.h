/// \file
/// The keywords of the language described for people: family, French
/// description and an example, for help screens and documentation.
///
///     for (const polonaise::TKeywordEntry& k : polonaise::KeywordCatalogue())
///       std::printf("%s : %s\n", k.Word.data(), k.Description.data());
#pragma once

#include <span>
#include <string_view>

namespace polonaise {

/// The families of keywords, in the order a catalogue shows them.
enum class TKeywordFamily {
  Arithmetic,     ///< + - * / and the sign, absolute value, no operation
  Comparison,     ///< < = > >= => <= =< <> ><
  FuzzyLogic,     ///< non et ou exo sans net nou nexo nsans
  Transcendental, ///< exponential, logarithm, circular and hyperbolic functions
  Powers,         ///< ^ /^
  Factorial       ///< !
};

/// The French name of a family ("Arithmétique", "Logique floue" ...), UTF-8.
std::string_view FamilyName(TKeywordFamily Family) noexcept;

/// One keyword as the catalogue describes it. The texts are UTF-8 and
/// NUL-terminated; in them x is the value pushed first and a the value pushed
/// last, as in the error messages.
struct TKeywordEntry {
  std::string_view Word;        ///< As typed ("±" is U+00B1); any letter case is the same keyword.
  TKeywordFamily Family;        ///< Its family.
  int Operands;                 ///< Values it takes from the stack: 1 or 2.
  std::string_view Description; ///< What it computes, and when it records an error; French.
  std::string_view Example;     ///< An expression of numbers that uses it.
  std::string_view Result;      ///< The result text of Example.
  /// A word of an extended vocabulary, which a program offers only when its
  /// user switches it on; false for every keyword of the language itself.
  bool Extended = false;
};

/// Every keyword of the language, by family in the order of TKeywordFamily,
/// each once (the spellings >= and =>, <= and =<, <> and >< are entries of
/// their own).
std::span<const TKeywordEntry> KeywordCatalogue() noexcept;

} // namespace polonaise
