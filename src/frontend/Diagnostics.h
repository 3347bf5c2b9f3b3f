// The texts of errors and faults as every front end shows them: one wording
// for an error's type, message and place, in UTF-8, whichever front end
// meets it.
//
//     const frontend::Diagnostic d = frontend::Diagnostic::Recorded(engine, frontend::TokenTexts(expression));
//     std::puts(d.Text().c_str()); // "Domaine : / : x = 0 ! (jeton 3 : /)"
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <polonaise/FloatingPointFault.h>
#include <polonaise/Polonaise_inverse.h>

namespace frontend {

// A UTF-8 text with its control characters (C0, DEL and C1) and the bytes of
// no valid UTF-8 sequence written \xHH: valid UTF-8, safe on a terminal.
std::string Escape(std::string_view utf8);

// Whether a text is valid UTF-8 throughout.
bool ValidUtf8(std::string_view Text) noexcept;

// "N valeurs pour M variables", each word singular or plural as its number asks.
std::string CountText(std::size_t values, std::size_t variables);

// The tokens of a UTF-8 text cut as the engine cuts its Latin-1 texts (at
// blanks, CR and LF, up to a NUL): the same tokens at the same indices.
class TokenTexts {
public:
  TokenTexts() = default;
  explicit TokenTexts(std::string_view utf8);
  // Token Index as typed, or "" when there is none at that index.
  std::string_view operator[](int Index) const noexcept;
  std::size_t Size() const noexcept { return FTokens.size(); }

private:
  std::string FText;
  std::vector<std::pair<std::size_t, std::size_t>> FTokens; // start and length of each in FText
};

// What the place of a diagnostic is.
enum class PlaceKind {
  None,          // nowhere in particular
  Token,         // token Index of the expression: "jeton 3 : /"
  ExpressionEnd, // the end of the expression: "fin de l'expression"
  Name,          // name Index of the names: "nom 2 : x"
  Value,         // value Index of the values: "valeur 2 : abc", "valeur 2" without its text
  ValueCount,    // Index values given for Count variables: "1 valeur pour 2 variables"
  Variable,      // the value of the variable Text: "variable x"
  Other          // Text, as the front end words it ("colonne x : abc")
};

// Where a diagnostic lies.
struct Place {
  PlaceKind Kind = PlaceKind::None;
  int Index = -1;        // the token, name or value, from 0; ExpressionEnd: the number of tokens;
                         // ValueCount: the number of values
  std::string Text;      // UTF-8, as typed: the token, name, value or variable (escaped when shown)
  std::size_t Count = 0; // ValueCount: the number of variables

  static Place Token(int index, std::string_view text) { return {PlaceKind::Token, index, std::string(text)}; }
  static Place Name(int index, std::string_view text) { return {PlaceKind::Name, index, std::string(text)}; }
  static Place Value(int index, std::string_view text) { return {PlaceKind::Value, index, std::string(text)}; }
  static Place Other(std::string_view text) { return {PlaceKind::Other, -1, std::string(text)}; }
  static Place ValueCount(std::size_t values, std::size_t variables);

  // The place as the diagnostic's text ends with it, "jeton 3 : /"; "" for None.
  std::string Shown() const;
};

// What a diagnostic reports.
enum class Source {
  Engine,   // an error code of the engine (1 to 29)
  Fault,    // a processor fault (FloatingPointFault)
  Encoding, // a character beyond Latin-1, bytes that are not UTF-8, a NUL byte
  Memory,   // a text too long for the memory available
  None      // no error: an engine with nothing recorded
};

// An error or a fault: its type, message and place, in one wording.
class Diagnostic {
public:
  Diagnostic() = default;
  // The engine's error Code (1 to 29), its texts as the engine words them.
  static Diagnostic Error(int Code, Place Where = {});
  // A processor fault: "Processeur : Débordement en virgule flottante !".
  static Diagnostic Fault(polonaise::FloatingPointFault::Kind Kind, Place Where = {});
  // A character (UTF-8) that Latin-1 cannot hold: "Encodage : caractère hors Latin-1 « € » !".
  static Diagnostic NotLatin1(std::string_view Character, Place Where = {});
  // A byte of no valid UTF-8 sequence: "Encodage : UTF-8 invalide « \xFF » !".
  static Diagnostic NotUtf8(unsigned char Byte, Place Where = {});
  // A NUL byte, where the engine would stop reading, at Position (from 1) of
  // its text: "Encodage : octet nul en position 7 !", followed by
  // " UTF-16 ?" when the text looks like UTF-16.
  static Diagnostic NulByte(std::size_t Position, bool Utf16, Place Where = {});
  // A row of values (Record false) or a CSV record (true) too long for the
  // memory available, after Bytes of it were read: "Mémoire : ligne trop
  // longue pour la mémoire disponible (104857600 octets lus)".
  static Diagnostic TooLong(std::size_t Bytes, bool Record);

  // The error the engine records (Source::None when there is none), at its
  // place: a token of Expression, the end, a value of Values, the number of
  // values for the engine's names.
  static Diagnostic Recorded(const polonaise::TPolonaise_inverse& Engine, const TokenTexts& Expression,
                             const TokenTexts& Values = {});
  // A fault met by a run of Engine, at the step it stopped at (PC()).
  static Diagnostic RunFault(const polonaise::TPolonaise_inverse& Engine, polonaise::FloatingPointFault::Kind Kind,
                             const TokenTexts& Expression);
  // A fault met by Compile: the constant beyond the range, which the engine records.
  static Diagnostic CompileFault(const polonaise::TPolonaise_inverse& Engine, polonaise::FloatingPointFault::Kind Kind,
                                 const TokenTexts& Expression);
  // Why the row that stopped Engine.Run(rows, results) failed: its recorded
  // error or the fault it met (Engine.RowFault()).
  static Diagnostic FailedRow(const polonaise::TPolonaise_inverse& Engine, const TokenTexts& Expression);

  Source From() const noexcept { return FSource; }
  int Code() const noexcept { return FCode; } // the engine's code; 0 for a fault or an encoding error
  std::optional<polonaise::FloatingPointFault::Kind> FaultKind() const noexcept { return FFault; }
  const std::string& Type() const noexcept { return FType; }       // "Domaine"
  const std::string& Message() const noexcept { return FMessage; } // "/ : x = 0 !"
  const Place& Where() const noexcept { return FPlace; }
  // "Type : message (place)": "Domaine : / : x = 0 ! (jeton 3 : /)"; "" for Source::None.
  std::string Text() const;
  // The same without the type, for a type shown apart: "/ : x = 0 ! (jeton 3 : /)".
  std::string Detail() const;
  // What to do about it, shown after the place: "sinn : sin ?" (see Suggestion).
  const std::string& Hint() const noexcept { return FHint; }
  Diagnostic& WithPlace(Place Where) {
    FPlace = std::move(Where);
    return *this;
  }
  Diagnostic& WithHint(std::string Hint) {
    FHint = std::move(Hint);
    return *this;
  }

private:
  // A diagnostic of the given source, type, message and place.
  static Diagnostic Made(Source From, std::string Type, std::string Message, Place Where);

  Source FSource = Source::None;
  int FCode = 0;
  std::optional<polonaise::FloatingPointFault::Kind> FFault;
  std::string FType, FMessage, FHint;
  Place FPlace;
};

// A proposal for a diagnostic's hint: "sinn : sin ?", "1,5 : --decimal-comma ?".
std::string Suggestion(std::string_view What, std::string_view Proposal);

// The keyword (of the language given) one typing slip away from Token
// (Latin-1: a letter wrong, missing, added, or two swapped), for a token of
// three letters or more that is none; "" when there is none.
std::string CloseKeyword(std::string_view Token, polonaise::TPolonaise_inverse::TLanguage Language);

// Whether bytes look like UTF-16: a UTF-16 byte-order mark, or NUL bytes on
// every other byte, as ASCII text in UTF-16 has them.
bool LooksLikeUtf16(std::string_view Bytes) noexcept;

// The NUL byte error of Text at its first NUL, or nothing when it holds none;
// Utf16Source is the whole text it comes from (a file), for the UTF-16 hint.
std::optional<Diagnostic> FindNul(std::string_view Text, Place Where, std::string_view Utf16Source = {});

// A CSV record whose quoted field, opened on Line (from 1), is never closed
// before the end of the input: "Convertion : … (guillemet ouvert ligne 3,
// jamais fermé)".
Diagnostic UnclosedQuote(std::size_t Line);

// Text (UTF-8) as a message quotes it: whole up to Limit bytes, otherwise its
// start (cut between characters) then "… (N octets)".
std::string Excerpt(std::string_view Utf8, std::size_t Limit = 64);

// The characters between the engine's tokens.
inline constexpr std::string_view kEngineBreaks = " \r\n";

// Latin1 gets Utf8 in Latin-1, or the encoding error that stops it: the first
// character beyond Latin-1 or byte of no UTF-8 sequence, at the token (of
// kind Kind: Token, Name or Value) that holds it, tokens being cut at Breaks.
std::optional<Diagnostic> ToLatin1(std::string_view Utf8, PlaceKind Kind, std::string& Latin1,
                                   std::string_view Breaks = kEngineBreaks);

// The first NUL byte of Utf8, where the engine would stop reading it, at the
// token (of kind Kind: Token, Name or Value) that holds it; nothing without one.
std::optional<Diagnostic> FindNul(std::string_view Utf8, PlaceKind Kind, std::string_view Breaks = kEngineBreaks);

} // namespace frontend
