/*
 * Decides whether a result is worth showing as a fraction. KindOf looks up each opcode of the
 * compiled expression in a table built once from the keyword catalogue and keeps the greatest
 * kind; ShowsFraction then weighs that kind against the denominator. Both the maximum and the
 * table's default depend on the order of TValueKind, from Rational, which is zero, up to
 * Transcendental.
 */
#include "Fraction.h"

#include <algorithm>
#include <array>
#include <string>

#include <polonaise/KeywordCatalogue.h>
#include <polonaise/Latin1.h>

namespace atelier {

using polonaise::TPolonaise_inverse;

namespace {

// A family not listed here counts as Rational, so a new one whose results are irrational needs its
// own case.
TValueKind KindOfWord(const polonaise::TKeywordEntry& word) {
  using F = polonaise::TKeywordFamily;
  switch (word.Family) {
  case F::Transcendental:
  case F::Factorial: // the gamma function between the integers
    return TValueKind::Transcendental;
  case F::Powers:
    return TValueKind::Algebraic;
  case F::ExtendedLanguage:
    for (const char* w : {"pi", "e", "log", "log2", "atan2"})
      if (word.Word == w) return TValueKind::Transcendental;
    for (const char* w : {"racine", "hypot"})
      if (word.Word == w) return TValueKind::Algebraic;
    return TValueKind::Rational;
  default:
    return TValueKind::Rational;
  }
}

// Per opcode (a keyword's index, an extended word's), its kind.
const std::array<TValueKind, TPolonaise_inverse::OpcodeCount>& OpcodeKinds() {
  // Filled on the first call and then shared. Opcodes that no word claims stay Rational.
  static const auto kinds = [] {
    std::array<TValueKind, TPolonaise_inverse::OpcodeCount> table{};
    for (const polonaise::TKeywordEntry& k : polonaise::KeywordCatalogue()) {
      std::string latin1;
      if (!polonaise::Utf8ToLatin1(std::string(k.Word), latin1)) continue;
      const int index = TPolonaise_inverse::KeywordIndex(latin1);
      if (index > 0 && index < TPolonaise_inverse::KeywordCount) table[static_cast<std::size_t>(index)] = KindOfWord(k);
    }
    const auto extended = polonaise::ExtendedWords();
    // Extended words follow the keywords: word i has opcode KeywordCount + i.
    for (std::size_t i = 0; i < extended.size() && TPolonaise_inverse::KeywordCount + i < table.size(); ++i)
      table[TPolonaise_inverse::KeywordCount + i] = KindOfWord(extended[i]);
    return table;
  }();
  return kinds;
}

} // namespace

TValueKind KindOf(const TPolonaise_inverse& engine, const TTokenClassifier& classifier, QStringView expression) {
  const auto& kinds = OpcodeKinds();
  TValueKind kind = TValueKind::Rational;
  for (const int opcode : engine.Opcodes())
    if (opcode > 0 && opcode < TPolonaise_inverse::OpcodeCount)
      kind = std::max(kind, kinds[static_cast<std::size_t>(opcode)]);
  // Nothing ranks above Transcendental, so the tokens need no reading then.
  if (kind == TValueKind::Transcendental || !classifier.Extended()) return kind;
  // The constants pi and e compile to pushes: found among the short tokens.
  for (const TToken& t : SplitTokens(expression)) {
    // "pi" has two characters and "e" one; longer tokens cannot be either.
    if (t.Length > 2) continue;
    const int opcode = classifier.Opcode(expression.mid(t.Start, t.Length));
    if (opcode >= TPolonaise_inverse::KeywordCount && opcode < TPolonaise_inverse::OpcodeCount)
      kind = std::max(kind, kinds[static_cast<std::size_t>(opcode)]);
  }
  return kind;
}

bool ShowsFraction(TValueKind kind, std::int64_t denominator) {
  switch (kind) {
  case TValueKind::Rational:
    return true;
  case TValueKind::Algebraic:
    // An algebraic 1/2 is shown; a denominator of 1000001 is not.
    return denominator <= SmallDenominator;
  case TValueKind::Transcendental:
    break;
  }
  return false;
}

} // namespace atelier
