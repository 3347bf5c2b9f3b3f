// The expression's tokens as the engine cuts them (at blanks, CR and LF, up
// to a NUL), where they stand in the text, and what kind each one is.
#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <unordered_set>
#include <vector>

namespace atelier {

struct TToken {
  qsizetype Start = 0; // in UTF-16 code units of the text
  qsizetype Length = 0;
  qsizetype End() const { return Start + Length; }
};

// The tokens of Text, in order.
std::vector<TToken> SplitTokens(QStringView text);

// The token that holds Position or ends right at it; else the last one
// before it; -1 when none does (a position before the first token).
int TokenAt(const std::vector<TToken>& tokens, qsizetype position);

enum class TTokenKind {
  Keyword,  // an operator, or a word of the extended language read
  Variable, // one of the names declared
  Number,   // a constant
  Unknown   // none of them: the compiler rejects it (error 1)
};

// Classifies tokens in the compiler's order: keyword, then name, then (in
// the extended language) extended word, then number.
class TTokenClassifier {
public:
  void SetNames(QStringView names);
  void SetDecimalComma(bool on) { FDecimalComma = on; }
  bool DecimalComma() const { return FDecimalComma; }
  void SetExtended(bool on) { FExtended = on; }
  bool Extended() const { return FExtended; }

  TTokenKind Kind(QStringView token) const;
  // The opcode the compiler gives Token: a keyword's index (1 and up), an
  // extended word's (TPolonaise_inverse::KeywordCount and up, its constants
  // too), or 0 for anything pushed by name or number, or unknown.
  int Opcode(QStringView token) const;
  bool IsName(QStringView token) const;
  // The names declared, each once (the first spelling), in order.
  const std::vector<QString>& Names() const { return FNames; }

  // A constant typed with a decimal comma, as the engine reads it ("1,5" ->
  // "1.5"); other tokens unchanged. Latin-1 in and out.
  std::string EngineNumber(const std::string& latin1Token) const;

private:
  int Opcode(const std::string& latin1) const;

  std::unordered_set<std::string> FFolded; // Latin-1, letter case folded
  std::vector<QString> FNames;
  bool FDecimalComma = false;
  bool FExtended = false;
};

// The Latin-1 bytes of a text; false when a character lies beyond Latin-1,
// with its position in Bad.
bool ToLatin1(QStringView text, std::string& latin1, qsizetype& bad);

} // namespace atelier
