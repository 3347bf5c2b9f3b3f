/*
 * Cuts an expression into tokens held as offsets into the text, and tells keywords, names and
 * numbers apart. Classification works on Latin-1 bytes: each token is converted first, and one
 * that cannot be converted is Unknown. Names are looked up in a case-folded set that SetNames
 * fills, so the names, the decimal comma and the extended flag must be set before a kind or an
 * opcode is asked for.
 */
#include "Tokens.h"

#include <algorithm>

#include <polonaise/FloatingPointFault.h>
#include <polonaise/Latin1.h>
#include <polonaise/NumberText.h>
#include <polonaise/Polonaise_inverse.h>
#include <polonaise/StringListUtil.h>

#include "frontend/Numbers.h"

namespace atelier {
namespace {

bool IsBreak(char16_t c) { return c == u' ' || c == u'\r' || c == u'\n'; }

std::string Folded(const std::string& latin1) {
  std::string out(latin1);
  // Through unsigned char, since a Latin-1 letter above 0x7F would be negative where char is
  // signed.
  for (char& c : out) c = static_cast<char>(polonaise::FoldCase(static_cast<unsigned char>(c)));
  return out;
}

bool ReadsAsNumber(const std::string& latin1) {
  long double value;
  try {
    return polonaise::TextToExtended(latin1, value) == 0;
  } catch (const polonaise::FloatingPointFault&) {
    return true; // a number beyond the range: still a number, which the compiler reports
  }
}

} // namespace

std::vector<TToken> SplitTokens(QStringView text) {
  std::vector<TToken> tokens;
  const char16_t* const p = text.utf16();
  const qsizetype n = text.size();
  qsizetype i = 0;
  // "12  x" gives {0, 2} and {4, 1}; blanks alone give an empty vector.
  for (;;) {
    while (i < n && IsBreak(p[i])) ++i;
    if (i >= n || p[i] == u'\0') break;
    const qsizetype start = i;
    while (i < n && !IsBreak(p[i]) && p[i] != u'\0') ++i;
    tokens.push_back({start, i - start});
  }
  return tokens;
}

int TokenAt(const std::vector<TToken>& tokens, qsizetype position) {
  // The first token starting after Position; the one before it is the answer.
  const auto after = std::upper_bound(tokens.begin(), tokens.end(), position,
                                      [](qsizetype p, const TToken& t) { return p < t.Start; });
  // With tokens {0, 2} and {4, 1}, position 3 finds index 1 and gives 0, position 4 finds the end
  // and gives 1. A first token starting later gives 0 - 1 = -1.
  return static_cast<int>(after - tokens.begin()) - 1;
}

// Bad is written only on failure, so callers may pass it uninitialised and must not read it after
// success.
bool ToLatin1(QStringView text, std::string& latin1, qsizetype& bad) {
  if (polonaise::Utf8ToLatin1(text.toUtf8().toStdString(), latin1)) return true;
  bad = 0;
  while (bad < text.size() && text[bad].unicode() <= 0xFF) ++bad;
  return false;
}

void TTokenClassifier::SetNames(QStringView names) {
  FFolded.clear();
  FNames.clear();
  for (const TToken& t : SplitTokens(names)) {
    const QStringView name = names.mid(t.Start, t.Length);
    std::string latin1;
    qsizetype bad;
    if (!ToLatin1(name, latin1, bad)) continue; // never matches a token
    // The second of the pair is false for a folded name already held: "x X y" leaves x and y in
    // FNames.
    if (FFolded.insert(Folded(latin1)).second) FNames.push_back(name.toString());
  }
}

bool TTokenClassifier::IsName(QStringView token) const {
  std::string latin1;
  qsizetype bad;
  return ToLatin1(token, latin1, bad) && FFolded.count(Folded(latin1)) > 0;
}

int TTokenClassifier::Opcode(const std::string& latin1) const {
  using polonaise::TPolonaise_inverse;
  const int k = TPolonaise_inverse::KeywordIndex(latin1);
  if (k > 0) return k;
  if (!FExtended || FFolded.count(Folded(latin1)) > 0) return 0; // a name wins over an extended word
  // A negative index becomes 0, the answer for no opcode.
  return std::max(TPolonaise_inverse::KeywordIndex(latin1, TPolonaise_inverse::TLanguage::Extended), 0);
}

int TTokenClassifier::Opcode(QStringView token) const {
  std::string latin1;
  qsizetype bad;
  return ToLatin1(token, latin1, bad) ? Opcode(latin1) : 0;
}

TTokenKind TTokenClassifier::Kind(QStringView token) const {
  std::string latin1;
  qsizetype bad;
  if (!ToLatin1(token, latin1, bad)) return TTokenKind::Unknown;
  if (Opcode(latin1) > 0) return TTokenKind::Keyword;
  if (FFolded.count(Folded(latin1)) > 0) return TTokenKind::Variable;
  return ReadsAsNumber(EngineNumber(latin1)) ? TTokenKind::Number : TTokenKind::Unknown;
}

std::string TTokenClassifier::EngineNumber(const std::string& latin1Token) const {
  // A token holding both signs, such as "1,234.5", is left alone: its comma cannot be the decimal
  // one.
  if (!FDecimalComma || latin1Token.find(',') == std::string::npos || latin1Token.find('.') != std::string::npos)
    return latin1Token;
  std::string point(latin1Token);
  frontend::CommaToPoint(point);
  // The converted form is kept only if it reads as a number, so other tokens with a comma keep
  // their spelling.
  return ReadsAsNumber(point) ? point : latin1Token;
}

} // namespace atelier
