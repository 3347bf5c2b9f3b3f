/*
 * Builds the French UTF-8 wording of errors and faults and works out the place each one points to.
 * Diagnostics that carry an error are put together by Made; those drawn from an engine first read
 * its state and turn its index into a Place through TokenTexts, so the engine must still hold that
 * state when they are called. A Place keeps its text as typed and escapes it when shown; Detail
 * then adds place and hint to the message, and Text puts the type in front. Escape, ValidUtf8 and
 * ToLatin1's search share one strict decoder and so agree on what a valid sequence is.
 */
#include "frontend/Diagnostics.h"

#include <algorithm>

#include <polonaise/KeywordCatalogue.h>
#include <polonaise/Latin1.h>
#include <polonaise/StringListUtil.h>

namespace frontend {

using polonaise::FloatingPointFault;
using polonaise::TPolonaise_inverse;

namespace {

// The length of the UTF-8 sequence at Text[At] (1 to 4) with its code point,
// or 0 when no valid sequence starts there (a stray continuation byte, an
// overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t Decode(std::string_view text, std::size_t at, char32_t& code) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The caller guarantees at < text.size(), since this byte is read before any check of the
  // length. A caller must also test the returned length before using code, which may be unset or
  // half built when the result is 0.
  const unsigned char c = byte(at);
  if (c < 0x80) {
    code = c;
    return 1;
  }
  std::size_t length;
  char32_t least;
  // C0 and C1 are left out because they could only start overlong forms of code points below 0x80.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2, code = c & 0x1F, least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3, code = c & 0x0F, least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4, code = c & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  // Tested before the continuation bytes are read, so a sequence cut short by the end of the text
  // is never read past it.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: for E2 82 AC, code goes from 0x2 to 0x82, then to
    // 0x20AC.
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below the least value
  // 0x800 of three bytes, and F4 90 80 80 gives 0x110000.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// The token of Text, cut at Breaks, that holds the byte at At (no break).
Place TokenAt(PlaceKind kind, std::string_view text, std::size_t at, std::string_view breaks) {
  const auto isBreak = [&](std::size_t i) { return breaks.find(text[i]) != std::string_view::npos; };
  // Counts the token starts up to At, a start being a non-break at 0 or just after a break. In "ab
  // cd" with At = 5, the starts are 0 and 4, so the index is 1; a run of breaks counts for
  // nothing.
  int index = -1;
  for (std::size_t i = 0; i <= at; ++i)
    if (!isBreak(i) && (i == 0 || isBreak(i - 1))) ++index;
  std::size_t start = at, end = at;
  while (start > 0 && !isBreak(start - 1)) --start;
  while (end < text.size() && !isBreak(end)) ++end;
  return {kind, index, std::string(text.substr(start, end - start))};
}

// French keeps the singular for zero, hence n > 1: "0 valeur", "1 valeur", "2 valeurs".
std::string Plural(std::size_t n, const char* word) { return std::to_string(n) + " " + word + (n > 1 ? "s" : ""); }

} // namespace

std::string Escape(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  const auto hex = [&](unsigned c) {
    out += "\\x";
    out += kHex[(c >> 4) & 15];
    out += kHex[c & 15];
  };
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t code;
    const std::size_t length = Decode(utf8, i, code);
    // A bad byte is escaped alone and decoding resumes at the next one, so valid text after it is
    // kept.
    if (length == 0) {
      hex(static_cast<unsigned char>(utf8[i++]));
    } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
      // A control character is written by its code point, not its bytes: C2 85 becomes \x85. The
      // codes that come here are at most 0x9F, so two digits are enough.
      hex(static_cast<unsigned>(code));
      i += length;
    } else {
      out.append(utf8, i, length);
      i += length;
    }
  }
  return out;
}

bool ValidUtf8(std::string_view Text) noexcept {
  for (std::size_t i = 0; i < Text.size();) {
    char32_t code;
    const std::size_t length = Decode(Text, i, code);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string CountText(std::size_t values, std::size_t variables) {
  return Plural(values, "valeur") + " pour " + Plural(variables, "variable");
}

TokenTexts::TokenTexts(std::string_view utf8) : FText(utf8) {
  // The reader runs over the member copy, not the argument, because the offsets below are measured
  // from FText. Offsets are stored rather than views so that they stay right when a TokenTexts is
  // copied or moved, which may change the address of its text.
  polonaise::TokenReader reader(FText);
  for (std::string_view token; reader.Next(token);)
    FTokens.emplace_back(static_cast<std::size_t>(token.data() - FText.data()), token.size());
}

std::string_view TokenTexts::operator[](int Index) const noexcept {
  // Every index is accepted, so callers can pass the engine's index unchecked; one out of range
  // gives an empty text, which Place::Shown leaves out.
  if (Index < 0 || static_cast<std::size_t>(Index) >= FTokens.size()) return {};
  const auto [start, length] = FTokens[static_cast<std::size_t>(Index)];
  return std::string_view(FText).substr(start, length);
}

Place Place::ValueCount(std::size_t values, std::size_t variables) {
  // Index is an int, so a larger number of values is held at MaxInt instead of wrapping to a
  // negative one.
  Place place{PlaceKind::ValueCount,
              values > TPolonaise_inverse::MaxInt ? TPolonaise_inverse::MaxInt : static_cast<int>(values), ""};
  place.Count = variables;
  return place;
}

std::string Place::Shown() const {
  // "what N : text", or "what N" without a text.
  const auto numbered = [&](const char* what) {
    // Numbers are shown from 1. The sum is made in long long, so the largest int does not
    // overflow.
    std::string text = std::string(what) + " " + std::to_string(static_cast<long long>(Index) + 1);
    if (!Text.empty()) text += " : " + Escape(Text);
    return text;
  };
  switch (Kind) {
  case PlaceKind::None:
    return {};
  case PlaceKind::Token:
    return numbered("jeton");
  case PlaceKind::ExpressionEnd:
    return "fin de l'expression";
  case PlaceKind::Name:
    return numbered("nom");
  case PlaceKind::Value:
    return numbered("valeur");
  case PlaceKind::ValueCount:
    // A negative Index, such as the default -1, counts as 0; converted directly to std::size_t it
    // would become an enormous number.
    return CountText(static_cast<std::size_t>(Index < 0 ? 0 : Index), Count);
  case PlaceKind::Variable:
    return "variable " + Escape(Text);
  case PlaceKind::Other:
    return Escape(Text);
  }
  return {};
}

// Leaves FCode at 0, FFault empty and FHint blank; Error, Recorded and Fault set the one they need
// afterwards.
Diagnostic Diagnostic::Made(Source From, std::string Type, std::string Message, Place Where) {
  Diagnostic d;
  d.FSource = From;
  d.FType = std::move(Type);
  d.FMessage = std::move(Message);
  d.FPlace = std::move(Where);
  return d;
}

Diagnostic Diagnostic::Error(int Code, Place Where) {
  // The engine's texts are Latin-1 and must be converted, since everything a Diagnostic holds is
  // UTF-8.
  Diagnostic d = Made(Source::Engine, polonaise::Latin1ToUtf8(TPolonaise_inverse::ErrorTypeTextOf(Code)),
                      polonaise::Latin1ToUtf8(TPolonaise_inverse::ErrorMessageTextOf(Code)), std::move(Where));
  d.FCode = Code;
  return d;
}

Diagnostic Diagnostic::Fault(FloatingPointFault::Kind Kind, Place Where) {
  Diagnostic d = Made(Source::Fault, "Processeur", polonaise::Latin1ToUtf8(FloatingPointFault::MessageOf(Kind)) + " !",
                      std::move(Where));
  d.FFault = Kind;
  return d;
}

Diagnostic Diagnostic::NotLatin1(std::string_view Character, Place Where) {
  // A \x escape takes in every hexadecimal digit that follows it. The letters after these escapes
  // are not among a to f; where one would be, the literal has to be split in two.
  return Made(Source::Encoding, "Encodage",
              "caract\xC3\xA8re hors Latin-1 \xC2\xAB " + Escape(Character) + " \xC2\xBB !", std::move(Where));
}

Diagnostic Diagnostic::NotUtf8(unsigned char Byte, Place Where) {
  // A byte of 0x80 or more is no valid sequence on its own, so Escape writes it as \xHH: 0xFF
  // shows as \xFF.
  return Made(Source::Encoding, "Encodage",
              "UTF-8 invalide \xC2\xAB " + Escape(std::string_view(reinterpret_cast<const char*>(&Byte), 1)) +
                  " \xC2\xBB !",
              std::move(Where));
}

Diagnostic Diagnostic::NulByte(std::size_t Position, bool Utf16, Place Where) {
  return Made(Source::Encoding, "Encodage",
              "octet nul en position " + std::to_string(Position) + " !" + (Utf16 ? " UTF-16 ?" : ""),
              std::move(Where));
}

Diagnostic Diagnostic::TooLong(std::size_t Bytes, bool Record) {
  return Made(Source::Memory, "M\xC3\xA9moire",
              std::string(Record ? "enregistrement trop long" : "ligne trop longue") +
                  " pour la m\xC3\xA9moire disponible",
              Place::Other(std::to_string(Bytes) + " octets lus"));
}

Diagnostic Diagnostic::Recorded(const TPolonaise_inverse& Engine, const TokenTexts& Expression,
                                const TokenTexts& Values) {
  // The default Diagnostic has Source::None, for which Text and Detail return an empty string.
  if (!Engine.FError) return {};
  using P = TPolonaise_inverse::TErrorPlace;
  // What the index means depends on the place: a token or value from 0, the number of tokens at
  // the end of the expression, or the number of values given.
  const int index = Engine.ErrorIndex();
  Place where;
  switch (Engine.ErrorPlace()) {
  case P::Token:
    where = Place::Token(index, Expression[index]);
    break;
  case P::ExpressionEnd:
    where = {PlaceKind::ExpressionEnd, index, ""}; // the index: the number of tokens
    break;
  case P::Value:
    where = Place::Value(index, Values[index]);
    break;
  case P::ValueCount:
    where = Place::ValueCount(static_cast<std::size_t>(index), Engine.Values().size());
    break;
  case P::None:
    break;
  }
  Diagnostic d = Made(Source::Engine, polonaise::Latin1ToUtf8(Engine.ErrorTypeText()),
                      polonaise::Latin1ToUtf8(Engine.ErrorMessageText()), std::move(where));
  d.FCode = Engine.ErrorCode();
  return d;
}

Diagnostic Diagnostic::RunFault(const TPolonaise_inverse& Engine, FloatingPointFault::Kind Kind,
                                const TokenTexts& Expression) {
  const int step = Engine.PC();
  // The step serves as a token index, and one outside the expression gives the fault without a
  // place rather than a wrong one.
  if (step < 0 || static_cast<std::size_t>(step) >= Expression.Size()) return Fault(Kind);
  return Fault(Kind, Place::Token(step, Expression[step]));
}

Diagnostic Diagnostic::CompileFault(const TPolonaise_inverse& Engine, FloatingPointFault::Kind Kind,
                                    const TokenTexts& Expression) {
  const int index = Engine.ErrorIndex();
  // The index is that of a token only when the recorded place says so; otherwise the fault is
  // reported without a place.
  if (Engine.ErrorPlace() != TPolonaise_inverse::TErrorPlace::Token || index < 0) return Fault(Kind);
  return Fault(Kind, Place::Token(index, Expression[index]));
}

Diagnostic Diagnostic::FailedRow(const TPolonaise_inverse& Engine, const TokenTexts& Expression) {
  // A fault comes before the recorded error. Recorded gets no values here, so an error on a value
  // shows its number without its text, as in "valeur 2".
  if (const auto kind = Engine.RowFault()) return RunFault(Engine, *kind, Expression);
  return Recorded(Engine, Expression);
}

std::string Diagnostic::Text() const {
  if (FSource == Source::None) return {};
  return FType.empty() ? Detail() : FType + " : " + Detail();
}

std::string Diagnostic::Detail() const {
  if (FSource == Source::None) return {};
  const std::string place = FPlace.Shown();
  // The parentheses appear only when there is a place to show, and the hint comes last: "message
  // (jeton 1 : sinn) ; sinn : sin ?".
  std::string text = place.empty() ? FMessage : FMessage + " (" + place + ")";
  if (!FHint.empty()) text += " ; " + FHint;
  return text;
}

std::string Suggestion(std::string_view What, std::string_view Proposal) {
  // Only What is escaped, as it may be typed text; Proposal is shown exactly as the caller gives
  // it.
  return Escape(What) + " : " + std::string(Proposal) + " ?";
}

namespace {

// Whether a and b are one typing slip apart: a character changed, added,
// removed, or two neighbours swapped (letters in any case).
bool OneSlipApart(std::string_view a, std::string_view b) {
  const auto same = [](char x, char y) {
    return polonaise::SameText(std::string_view(&x, 1), std::string_view(&y, 1));
  };
  // From here on b is the longer text, so a missing character and an added one are the same case.
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  std::size_t i = 0;
  while (i < a.size() && same(a[i], b[i])) ++i;
  // Here a is a beginning of b, so the slip is the one extra character at the end of b, as in
  // "sin" and "sinn".
  if (i == a.size()) return a.size() != b.size(); // (equal texts are no slip)
  if (a.size() == b.size()) {
    // changed, or swapped with the next
    const auto rest = [&](std::size_t from) {
      for (std::size_t k = from; k < a.size(); ++k)
        if (!same(a[k], b[k])) return false;
      return true;
    };
    if (rest(i + 1)) return true;
    // For "sni" and "sin" the first difference is at 1, a[1] equals b[2] and a[2] equals b[1], and
    // nothing is left to compare from 3 on.
    return i + 1 < a.size() && same(a[i], b[i + 1]) && same(a[i + 1], b[i]) && rest(i + 2);
  }
  // Past the extra character, b runs one ahead of a: for "cos" and "coos", i is 2 and a[2] is
  // compared with b[3].
  for (std::size_t k = i; k < a.size(); ++k) // one more character in b at i
    if (!same(a[k], b[k + 1])) return false;
  return true;
}

} // namespace

std::string CloseKeyword(std::string_view Token, TPolonaise_inverse::TLanguage Language) {
  // Very short tokens are within one slip of too many words to give a useful proposal, and a token
  // that is already a keyword needs none.
  if (Token.size() < 3 || TPolonaise_inverse::KeywordIndex(Token, Language) >= 0) return {};
  const auto letters = [](std::string_view word) {
    for (char c : word)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
  };
  if (!letters(Token)) return {};
  std::vector<std::string_view> words;
  for (const polonaise::TKeywordEntry& k : polonaise::KeywordCatalogue()) words.push_back(k.Word);
  if (Language == TPolonaise_inverse::TLanguage::Extended)
    for (const polonaise::TExtendedWord& w : polonaise::ExtendedWords()) words.push_back(w.Word);
  // The first match wins, so the catalogue's words come before the extended ones. A word of two
  // letters can still match a token of three that has one letter too many.
  for (std::string_view word : words)
    if (word.size() >= 2 && letters(word) && OneSlipApart(Token, word)) return std::string(word);
  return {};
}

bool LooksLikeUtf16(std::string_view Bytes) noexcept {
  if (Bytes.starts_with("\xFF\xFE") || Bytes.starts_with("\xFE\xFF")) return true;
  // Among the first bytes, those of one parity nearly all NUL, the others not.
  const std::size_t n = std::min<std::size_t>(Bytes.size(), 256) & ~std::size_t{1};
  // With fewer than two pairs of bytes, a single NUL would be enough to decide.
  if (n < 4) return false;
  std::size_t nul[2] = {0, 0};
  for (std::size_t i = 0; i < n; ++i)
    if (Bytes[i] == '\0') ++nul[i & 1];
  const std::size_t half = n / 2;
  // One parity must be at least three quarters NUL and the other less than a quarter: over 256
  // bytes, 96 or more against 31 or fewer. A block of nothing but NUL bytes fails, as both
  // parities are full.
  return (nul[0] * 4 >= half * 3 && nul[1] * 4 < half) || (nul[1] * 4 >= half * 3 && nul[0] * 4 < half);
}

std::optional<Diagnostic> FindNul(std::string_view Text, Place Where, std::string_view Utf16Source) {
  const std::size_t at = Text.find('\0');
  if (at == std::string_view::npos) return std::nullopt;
  // The position is counted from 1 within Text, even when Utf16Source is the larger text examined
  // for the hint.
  return Diagnostic::NulByte(at + 1, LooksLikeUtf16(Utf16Source.empty() ? Text : Utf16Source), std::move(Where));
}

Diagnostic UnclosedQuote(std::size_t Line) {
  return Diagnostic::Error(5, Place::Other("guillemet ouvert ligne " + std::to_string(Line) + ", jamais ferm\xC3\xA9"));
}

std::string Excerpt(std::string_view Utf8, std::size_t Limit) {
  if (Utf8.size() <= Limit) return std::string(Utf8);
  // Only half the limit is kept: 100 bytes with a limit of 64 are cut at 32. The cut is below the
  // size, so reading the byte there is in range; stepping back over continuation bytes then
  // reaches the start of the character.
  std::size_t cut = Limit / 2;
  while (cut > 0 && (static_cast<unsigned char>(Utf8[cut]) & 0xC0) == 0x80) --cut; // not inside a character
  return std::string(Utf8.substr(0, cut)) + "\xE2\x80\xA6 (" + std::to_string(Utf8.size()) + " octets)";
}

std::optional<Diagnostic> ToLatin1(std::string_view Utf8, PlaceKind Kind, std::string& Latin1,
                                   std::string_view Breaks) {
  // The conversion only tells whether it succeeded, so the text is decoded again below to find
  // what stopped it. That second pass is made only on failure.
  if (polonaise::Utf8ToLatin1(Utf8, Latin1)) return std::nullopt;
  for (std::size_t i = 0; i < Utf8.size();) {
    char32_t code;
    const std::size_t length = Decode(Utf8, i, code);
    // The length is tested first, as code means nothing when it is 0. A NUL passes this search;
    // FindNul is what reports it.
    if (length > 0 && code <= 0xFF) {
      i += length;
      continue;
    }
    // TokenAt needs a position that is not a break. The bytes that get here are 0x80 or above, so
    // Breaks must hold ASCII characters only.
    const Place where = TokenAt(Kind, Utf8, i, Breaks);
    if (length == 0) return Diagnostic::NotUtf8(static_cast<unsigned char>(Utf8[i]), where);
    return Diagnostic::NotLatin1(Utf8.substr(i, length), where);
  }
  return std::nullopt; // (not reached: Utf8ToLatin1 refused the text)
}

std::optional<Diagnostic> FindNul(std::string_view Utf8, PlaceKind Kind, std::string_view Breaks) {
  const std::size_t at = Utf8.find('\0');
  if (at == std::string_view::npos) return std::nullopt;
  // Never adds the UTF-16 hint, unlike the overload that takes a Place and can look at the whole
  // source.
  return Diagnostic::NulByte(at + 1, false, TokenAt(Kind, Utf8, at, Breaks));
}

} // namespace frontend
