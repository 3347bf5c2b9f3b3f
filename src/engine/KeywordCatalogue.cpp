// The catalogue of words (its table: WordTable.h) and the families' names.
#include <polonaise/KeywordCatalogue.h>

#include "engine/WordTable.h"

namespace polonaise {

using F = TKeywordFamily;

// Each view points at a string literal, so callers may keep it for the whole run; its length
// counts bytes, so in UTF-8 the twelve letters of "Arithmétique" give 13.
std::string_view FamilyName(TKeywordFamily Family) noexcept {
  switch (Family) {
  case F::Arithmetic:
    return "Arithm\u00e9tique";
  case F::Comparison:
    return "Comparaisons";
  case F::FuzzyLogic:
    return "Logique floue";
  case F::Transcendental:
    return "Fonctions transcendantes";
  case F::Powers:
    return "Puissances et racines";
  case F::Factorial:
    return "Factorielle";
  case F::ExtendedLanguage:
    return "Langage \u00e9tendu";
  }
  // Reached only by a value matching no case above: the caller gets an empty view, not an error.
  return {};
}

std::span<const TKeywordEntry> WordCatalogue() noexcept { return catalogue::kTable; }
std::span<const TKeywordEntry> KeywordCatalogue() noexcept { return catalogue::kKeywords; }
std::span<const TKeywordEntry> ExtendedWords() noexcept { return catalogue::kExtended; }

} // namespace polonaise
