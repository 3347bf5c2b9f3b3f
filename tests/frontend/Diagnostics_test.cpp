// The one wording of every error and fault that the front ends show.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <polonaise/FloatingPointFault.h>
#include <polonaise/Polonaise_inverse.h>

#include "frontend/Diagnostics.h"

namespace {

using frontend::Diagnostic;
using frontend::Place;
using frontend::PlaceKind;
using frontend::Source;
using frontend::TokenTexts;
using Kind = polonaise::FloatingPointFault::Kind;
using E = polonaise::TPolonaise_inverse;

// A calculation as a front end makes it, texts in UTF-8: the texts read into
// Latin-1, compiled, evaluated; the diagnostic of what stopped it.
Diagnostic Diagnose(const std::string& expression, const std::string& names, const std::string& values,
                    bool extended = false) {
  std::string expressionBytes, nameBytes, valueBytes;
  // The names are converted first, then the expression, then the values. When several texts hold a
  // bad character, this order decides which one is reported.
  if (auto d = frontend::ToLatin1(names, PlaceKind::Name, nameBytes)) return *d;
  if (auto d = frontend::ToLatin1(expression, PlaceKind::Token, expressionBytes)) return *d;
  if (auto d = frontend::ToLatin1(values, PlaceKind::Value, valueBytes)) return *d;
  // Built from the UTF-8 text and not from the Latin-1 bytes, so a diagnostic quotes the token as
  // it was typed. The engine supplies only the token's position.
  const TokenTexts tokens(expression);
  E engine;
  // Keeps engine errors from being thrown: a failed Compile returns false and leaves its record to
  // be read. Processor faults still arrive as exceptions, hence the two try blocks, which tell a
  // fault in a constant from one in the run.
  engine.FRaiseLevel = 0;
  engine.SetLanguage(extended ? E::TLanguage::Extended : E::TLanguage::Standard);
  try {
    if (!engine.Compile(expressionBytes, nameBytes)) return Diagnostic::Recorded(engine, tokens);
  } catch (const polonaise::FloatingPointFault& fault) {
    return Diagnostic::CompileFault(engine, fault.kind(), tokens);
  }
  std::string result;
  try {
    engine.Evaluate(valueBytes, result);
  } catch (const polonaise::FloatingPointFault& fault) {
    return Diagnostic::RunFault(engine, fault.kind(), tokens);
  }
  // Also reached after a success, where the diagnostic has an empty text (the NoError row). The
  // values are passed as tokens so that an unreadable one can be quoted, as in "valeur 2 : abc".
  return Diagnostic::Recorded(engine, tokens, TokenTexts(values));
}

struct TextCase {
  const char* name;
  std::string expression, names, values;
  bool extended;
  std::string text;
};

class Wording : public testing::TestWithParam<TextCase> {};

TEST_P(Wording, IsTheOneEveryFrontEndShows) {
  const TextCase& c = GetParam();
  EXPECT_EQ(Diagnose(c.expression, c.names, c.values, c.extended).Text(), c.text);
}

// The type texts are macros so that they join the neighbouring literals at compile time. They are
// split after \xA9 because the following b or c is a hex digit and would be taken into the escape.
#define OVERFLOW_TYPE                                                                                                  \
  "D\xC3\xA9"                                                                                                          \
  "bordement : "
#define PRECISION_TYPE                                                                                                 \
  "Pr\xC3\xA9"                                                                                                         \
  "cision : "
#define TOO_LARGE " : x trop \xC3\xA9l\xC3\xA9v\xC3\xA9 !"

// Token numbers in the expected texts count from 1. In the binary rows x is the operand pushed
// first and a the one on top: "x 1 /" is 1 divided by x, "-5 0 ^" raises 0 to the power -5, and "2
// -4 /^" is the square root of -4. "1 exp +" fails at + because exp leaves a single value. The
// processor rows exceed the extended range, near 1e4932: 1e99999 fails while compiling, whereas
// 1e4000 is readable and fails only when squared.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, Wording,
    testing::Values(
        TextCase{"NoError", "x 1 +", "x", "2", false, ""},
        // compiling
        TextCase{"UnknownToken", "1 foo +", "", "", false,
                 "Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 2 : foo)"},
        TextCase{"OperatorFirst", "+ 1", "", "", false,
                 "Compilation : Fonction sur pile non initialis\xC3\xA9"
                 "e ! (jeton 1 : +)"},
        TextCase{"StackShort", "1 exp +", "", "", false, "Compilation : D\xC3\xA9pilage excessif ! (jeton 3 : +)"},
        TextCase{"EmptyExpression", "  ", "", "", false,
                 "Compilation : D\xC3\xA9pilage excessif ! (fin de l'expression)"},
        TextCase{"ValuesLeft", "1 2", "", "", false,
                 "Compilation : D\xC3\xA9pilage insuffisant ! (fin de l'expression)"},
        TextCase{"ControlCharacterInAToken", "1 a\tb +", "", "", false,
                 "Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 2 : a\\x09b)"},
        // the values
        TextCase{"UnreadableValue", "x y +", "x y", "1 abc", false,
                 "Convertion : Repr\xC3\xA9sentation ASCII corrompue pour une variable ! (valeur 2 : abc)"},
        TextCase{"TooFewValues", "x y +", "x y", "1", false,
                 "Convertion : Repr\xC3\xA9sentation ASCII corrompue pour une variable ! (1 valeur pour 2 variables)"},
        TextCase{"TooManyValues", "x", "x", "1 2", false,
                 "Convertion : Repr\xC3\xA9sentation ASCII corrompue pour une variable ! (2 valeurs pour 1 variable)"},
        // the operators
        TextCase{"Exp", "11357 exp", "", "", false, OVERFLOW_TYPE "Exp" TOO_LARGE " (jeton 2 : exp)"},
        TextCase{"HSin", "11357 hsin", "", "", false, OVERFLOW_TYPE "HSin" TOO_LARGE " (jeton 2 : hsin)"},
        TextCase{"HCos", "11357 hcos", "", "", false, OVERFLOW_TYPE "HCos" TOO_LARGE " (jeton 2 : hcos)"},
        TextCase{"Factorial", "1546 !", "", "", false, OVERFLOW_TYPE "!" TOO_LARGE " (jeton 2 : !)"},
        TextCase{"Sin", "2e18 sin", "", "", false, PRECISION_TYPE "Sin" TOO_LARGE " (jeton 2 : sin)"},
        TextCase{"Cos", "2e18 cos", "", "", false, PRECISION_TYPE "Cos" TOO_LARGE " (jeton 2 : cos)"},
        TextCase{"Tan", "2e18 tan", "", "", false, PRECISION_TYPE "Tan" TOO_LARGE " (jeton 2 : tan)"},
        TextCase{"AHCos", "0.5 ahcos", "", "", false, "Domaine : AHCos : |x| < 1 ! (jeton 2 : ahcos)"},
        TextCase{"AHTan", "2 ahtan", "", "", false, "Domaine : AHTan : |x| > 1 ! (jeton 2 : ahtan)"},
        TextCase{"ASin", "2 asin", "", "", false, "Domaine : ASin : |x| > 1 ! (jeton 2 : asin)"},
        TextCase{"ACos", "2 acos", "", "", false, "Domaine : ACos : |x| > 1 ! (jeton 2 : acos)"},
        TextCase{"Ln", "0 ln", "", "", false, "Domaine : Ln : x <= 0 ! (jeton 2 : ln)"},
        TextCase{"Division", "x 1 /", "x", "0", false, "Domaine : / : x = 0 ! (jeton 3 : /)"},
        TextCase{"PowerOfZero", "-5 0 ^", "", "", false, "Domaine : ^ : x < 0, a = 0 ! (jeton 3 : ^)"},
        TextCase{"PowerEvenDenominator", "0.5 -4 ^", "", "", false,
                 "Domaine : ^ : 1/[x] non naturelle-impaire, a < 0 ! (jeton 3 : ^)"},
        TextCase{"RootIndexZero", "0 5 /^", "", "", false, "Domaine : ^/ : x = 0 ! (jeton 3 : /^)"},
        TextCase{"RootOfZero", "-2 0 /^", "", "", false, "Domaine : ^/ : x < 0, a = 0 ! (jeton 3 : /^)"},
        TextCase{"RootEvenIndex", "2 -4 /^", "", "", false,
                 "Domaine : ^/ : [1/x] non naturelle-impaire, a < 0 ! (jeton 3 : /^)"},
        TextCase{"SquareRoot", "x racine", "x", "-1", true, "Domaine : Racine : x < 0 ! (jeton 2 : racine)"},
        TextCase{"Log", "0 LOG", "", "", true, "Domaine : Log : x <= 0 ! (jeton 2 : LOG)"},
        TextCase{"Log2", "0 log2", "", "", true, "Domaine : Log2 : x <= 0 ! (jeton 2 : log2)"},
        TextCase{"Reciprocal", "0 inv", "", "", true, "Domaine : Inv : x = 0 ! (jeton 2 : inv)"},
        TextCase{"Modulo", "0 1 mod", "", "", true, "Domaine : Mod : x = 0 ! (jeton 3 : mod)"},
        // the processor
        TextCase{"ConstantOverflow", "2 1e99999 +", "", "", false,
                 "Processeur : D\xC3\xA9"
                 "bordement en virgule flottante ! (jeton 2 : 1e99999)"},
        TextCase{"Overflow", "x x *", "x", "1e4000", false,
                 "Processeur : D\xC3\xA9"
                 "bordement en virgule flottante ! (jeton 3 : *)"},
        TextCase{"InvalidOperation", "9223372036854775808 -2 ^", "", "", false,
                 "Processeur : Op\xC3\xA9ration en virgule flottante incorrecte ! (jeton 3 : ^)"},
        // the encodings
        TextCase{"ExpressionBeyondLatin1", "1 x\xE2\x82\xAC +", "", "", false,
                 "Encodage : caract\xC3\xA8re hors Latin-1 \xC2\xAB \xE2\x82\xAC \xC2\xBB ! (jeton 2 : x\xE2\x82\xAC)"},
        TextCase{"NameBeyondLatin1", "x", "x \xE5\x90\x8D", "1 2", false,
                 "Encodage : caract\xC3\xA8re hors Latin-1 \xC2\xAB \xE5\x90\x8D \xC2\xBB ! (nom 2 : \xE5\x90\x8D)"},
        TextCase{"ValueBeyondLatin1", "x", "x", "  \xF0\x9D\x91\xA5", false,
                 "Encodage : caract\xC3\xA8re hors Latin-1 \xC2\xAB \xF0\x9D\x91\xA5 \xC2\xBB ! (valeur 1 : "
                 "\xF0\x9D\x91\xA5)"},
        TextCase{"ExpressionNotUtf8", "1 caf\xE9 +", "", "", false,
                 "Encodage : UTF-8 invalide \xC2\xAB \\xE9 \xC2\xBB ! (jeton 2 : caf\\xE9)"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST(Wording, OfEachFaultKind) {
  const struct {
    Kind kind;
    std::string text;
  } rows[] = {
      {Kind::Overflow, "Processeur : D\xC3\xA9"
                       "bordement en virgule flottante ! (jeton 3 : /)"},
      {Kind::InvalidOperation, "Processeur : Op\xC3\xA9ration en virgule flottante incorrecte ! (jeton 3 : /)"},
      {Kind::DivisionByZero, "Processeur : Division par z\xC3\xA9ro en virgule flottante ! (jeton 3 : /)"},
  };
  for (const auto& row : rows) {
    // Places count from 0 and are shown from 1, so index 2 reads "jeton 3".
    const Diagnostic d = Diagnostic::Fault(row.kind, Place::Token(2, "/"));
    EXPECT_EQ(d.Text(), row.text);
    EXPECT_EQ(d.From(), Source::Fault);
    // A fault is not one of the engine's error codes, so the code stays 0 and FaultKind tells what
    // happened.
    EXPECT_EQ(d.Code(), 0);
    EXPECT_EQ(d.FaultKind(), row.kind);
    EXPECT_EQ(d.Type(), "Processeur");
  }
}

// The wordings the front ends add to the engine's: each has one, with its
// place and its proposal.
TEST(Wording, OfTheFrontEndsOwnDiagnostics) {
  // The flag of NulByte adds the question "UTF-16 ?", and that of TooLong chooses between a line
  // and a record. A place goes in parentheses at the end, and a hint follows it after a semicolon,
  // as in " ; sinn : sin ?".
  const struct {
    Diagnostic diagnostic;
    std::string text;
  } rows[] = {
      {Diagnostic::NulByte(7, false), "Encodage : octet nul en position 7 !"},
      {Diagnostic::NulByte(2, true, Place::Other("ligne 1 de calculs.txt")),
       "Encodage : octet nul en position 2 ! UTF-16 ? (ligne 1 de calculs.txt)"},
      {Diagnostic::TooLong(104857600, false),
       "M\xC3\xA9moire : ligne trop longue pour la m\xC3\xA9moire disponible (104857600 octets lus)"},
      {Diagnostic::TooLong(12, true),
       "M\xC3\xA9moire : enregistrement trop long pour la m\xC3\xA9moire disponible (12 octets lus)"},
      {frontend::UnclosedQuote(3),
       "Convertion : Repr\xC3\xA9sentation ASCII corrompue pour une variable ! (guillemet ouvert ligne 3, jamais "
       "ferm\xC3\xA9)"},
      {Diagnostic::NotUtf8(0xFF, Place::Value(0, "\xFF")),
       "Encodage : UTF-8 invalide \xC2\xAB \\xFF \xC2\xBB ! (valeur 1 : \\xFF)"},
      {Diagnostic::Error(1, Place::Token(1, "sinn")).WithHint(frontend::Suggestion("sinn", "sin")),
       "Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 2 : sinn) ; sinn : sin ?"},
      {Diagnostic::Error(5, Place::Value(0, "1,5")).WithHint(frontend::Suggestion("1,5", "--decimal-comma")),
       "Convertion : Repr\xC3\xA9sentation ASCII corrompue pour une variable ! (valeur 1 : 1,5) ; 1,5 : "
       "--decimal-comma ?"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.diagnostic.Text(), row.text);
  EXPECT_EQ(Diagnostic::NulByte(1, false).From(), Source::Encoding);
}

TEST(Diagnostics, NulFoundAndUtf16Recognised) {
  EXPECT_FALSE(frontend::FindNul("x 1 +", {}));
  // The explicit length keeps the bytes after the NUL, which a plain literal would lose. The NUL
  // is at offset 5, and positions are shown from 1, hence 6.
  EXPECT_EQ(frontend::FindNul(std::string("x 2 *\0 1000 +", 13), {})->Text(), "Encodage : octet nul en position 6 !");
  // An octal escape takes at most three digits, so \0001 is a NUL followed by the character 1. In
  // the first two rows every second byte is NUL, which gives UTF-16 away without a mark. Two NULs
  // that do not alternate with the text, or a text of two bytes, are not enough.
  const struct {
    std::string bytes;
    bool utf16;
  } rows[] = {
      {std::string("x\0 \0001\0 \0+\0", 10), true}, // little-endian, no mark
      {std::string("\0x\0 \0001\0 \0+", 10), true}, // big-endian
      {"\xFF\xFEx", true},                          // a mark
      {std::string("1\0", 2), false},               // too short to tell
      {std::string("ab\0cdefgh\0ijk", 14), false},  // a stray NUL
      {"plain text", false},
  };
  for (const auto& row : rows) EXPECT_EQ(frontend::LooksLikeUtf16(row.bytes), row.utf16) << row.bytes;
}

TEST(Diagnostics, CloseKeywordIsOneSlipAway) {
  // One slip is a letter too many ("sinn"), one missing ("racin") or two neighbours swapped
  // ("SNI", whatever the case). A word of the extended language is proposed only when that
  // language is chosen. An exact keyword gives nothing, nor does "ab", though "abs" is one letter
  // longer, nor "s1n", though only its digit differs from "sin".
  const struct {
    const char* token;
    bool extended;
    std::string keyword;
  } rows[] = {
      {"sinn", false, "sin"},    {"SNI", false, "sin"}, {"expp", false, "exp"}, {"snas", false, "sans"},
      {"racin", true, "racine"}, {"racin", false, ""},  {"sin", false, ""},     {"zzz", false, ""},
      {"ab", false, ""},         {"s1n", false, ""},
  };
  for (const auto& row : rows)
    EXPECT_EQ(frontend::CloseKeyword(row.token, row.extended ? E::TLanguage::Extended : E::TLanguage::Standard),
              row.keyword)
        << row.token;
}

TEST(Diagnostics, ExcerptKeepsTheStartAndTellsTheLength) {
  EXPECT_EQ(frontend::Excerpt("court"), "court");
  // The kept start is followed by an ellipsis and the length of the whole text, not of the part
  // left out.
  EXPECT_EQ(frontend::Excerpt(std::string(100, '7')), std::string(32, '7') + "\xE2\x80\xA6 (100 octets)");
  // never inside a character
  std::string accents;
  // Forty characters of two bytes make the 80 shown below: the length counts bytes, not
  // characters. The cut falls after two whole characters, so the excerpt is still valid UTF-8.
  for (int i = 0; i < 40; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(frontend::Excerpt(accents, 9), "\xC3\xA9\xC3\xA9\xE2\x80\xA6 (80 octets)");
}

// The parts of a diagnostic, for front ends that show them apart.
TEST(Diagnostic, KeepsCodeTypeMessageAndPlaceApart) {
  // The divisor is the operand pushed first, so this divides 1 by 0 and stops at the third token.
  const Diagnostic d = Diagnose("0 1 /", "", "");
  EXPECT_EQ(d.From(), Source::Engine);
  EXPECT_EQ(d.Code(), 18);
  EXPECT_FALSE(d.FaultKind());
  EXPECT_EQ(d.Type(), "Domaine");
  EXPECT_EQ(d.Message(), "/ : x = 0 !");
  EXPECT_EQ(d.Where().Kind, PlaceKind::Token);
  EXPECT_EQ(d.Where().Index, 2);
  EXPECT_EQ(d.Where().Text, "/");
  // Detail is the message with its place but without the type, for a front end that shows the type
  // elsewhere.
  EXPECT_EQ(d.Detail(), "/ : x = 0 ! (jeton 3 : /)");
  // Every code of the table has the engine's texts, without an engine.
  for (int code = 1; code <= 29; ++code) {
    E engine;
    engine.FRaiseLevel = 0;
    engine.SetError(code);
    const Diagnostic error = Diagnostic::Error(code);
    // Ties the texts found by code alone to those of an engine that recorded the same code, so a
    // change to only one of them fails here.
    EXPECT_EQ(error.Text(), Diagnostic::Recorded(engine, {}).Text()) << code;
    EXPECT_FALSE(error.Text().empty()) << code;
  }
}

TEST(Place, ShownAsTheDiagnosticEndsWithIt) {
  // Indexes are stored from 0 and shown from 1. An empty text leaves out the colon. As French
  // requires, 0 and 1 take the singular. A count of 2^33 is shown as 2147483647, the largest
  // 32-bit signed value: plain truncation to 32 bits would have shown 0. Control characters are
  // escaped here too, so a place taken from user text cannot send codes to a terminal.
  const struct {
    Place place;
    std::string shown;
  } rows[] = {
    {Place{}, ""},
    {Place::Token(0, "q"), "jeton 1 : q"},
    {Place::Token(4, ""), "jeton 5"},
    {Place{PlaceKind::ExpressionEnd, 3, ""}, "fin de l'expression"},
    {Place::Name(1, "\xC3\xA9t\xC3\xA9"), "nom 2 : \xC3\xA9t\xC3\xA9"},
    {Place::Value(1, "1\x7F"), "valeur 2 : 1\\x7F"},
    {Place::Value(0, ""), "valeur 1"},
    {Place::ValueCount(0, 1), "0 valeur pour 1 variable"},
    {Place::ValueCount(3, 2), "3 valeurs pour 2 variables"},
#if SIZE_MAX > UINT32_MAX // (counts beyond 2^32 need 64-bit sizes)
    {Place::ValueCount(std::size_t{1} << 33, 0), "2147483647 valeurs pour 0 variable"},
#endif
    {Place{PlaceKind::Variable, -1, "x"}, "variable x"},
    {Place::Other("colonne x : \x1B[2J"), "colonne x : \\x1B[2J"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.place.Shown(), row.shown);
}

TEST(Escape, WritesControlsAndStrayBytesInHex) {
  // ESC ]0; up to BEL would set a terminal's title if it were written raw. U+0085 is valid UTF-8
  // in two bytes but is a control, so it is shown once by its code, \x85. Bytes that form no valid
  // character are written one by one: the overlong form, the surrogate and the value past U+10FFFF
  // each give all their bytes. Valid text passes unchanged.
  const struct {
    std::string in, out;
  } rows[] = {
      {"plain \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x91\xA5",
       "plain \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x91\xA5"},
      {"\x1B]0;t\x07", "\\x1B]0;t\\x07"},
      {"a\x7F"
       "b\xC2\x85"
       "c",
       "a\\x7Fb\\x85c"},
      {"\xC2\xA0", "\xC2\xA0"},                     // U+00A0 is no control
      {"\x80x\xFF", "\\x80x\\xFF"},                 // stray bytes
      {"\xC0\x80", "\\xC0\\x80"},                   // an overlong form
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},          // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // beyond U+10FFFF
      {"\xE2\x82", "\\xE2\\x82"},                   // cut short
  };
  for (const auto& row : rows) EXPECT_EQ(frontend::Escape(row.in), row.out);
}

TEST(ToLatin1, ConvertsOrNamesTheFirstCharacterThatStopsIt) {
  std::string latin1;
  EXPECT_FALSE(frontend::ToLatin1("\xC3\xA9t\xC3\xA9 \xC2\xB1", PlaceKind::Token, latin1));
  // Each accented letter shrinks from two bytes to one, so byte offsets differ between the two
  // encodings.
  EXPECT_EQ(latin1, "\xE9t\xE9 \xB1");

  const auto d = frontend::ToLatin1("a b\r\nc \xC3\xA9\xE2\x82\xAC\xFF", PlaceKind::Value, latin1);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->From(), Source::Encoding);
  EXPECT_EQ(d->Type(), "Encodage");
  EXPECT_EQ(d->Where().Kind, PlaceKind::Value);
  // Tokens before it are a, b and c, with CR LF counting as a gap like a blank. The \xC3\xA9 at
  // the start of the fourth token fits Latin-1, so the euro sign after it is the character named,
  // and the stray \xFF is not reached.
  EXPECT_EQ(d->Where().Index, 3);
  // The place keeps the raw bytes. Escaping happens only when the text is shown, which is why the
  // next check expects \\xFF.
  EXPECT_EQ(d->Where().Text, "\xC3\xA9\xE2\x82\xAC\xFF");
  EXPECT_EQ(d->Text(), "Encodage : caract\xC3\xA8re hors Latin-1 \xC2\xAB \xE2\x82\xAC \xC2\xBB ! (valeur 4 : "
                       "\xC3\xA9\xE2\x82\xAC\\xFF)");

  // Tokens cut at other characters too (the command line's tabs).
  const auto tabs = frontend::ToLatin1("1\t\xE2\x82\xAC", PlaceKind::Value, latin1, " \t");
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->Where().Shown(), "valeur 2 : \xE2\x82\xAC");

  const auto stray = frontend::ToLatin1("x \xC3", PlaceKind::Name, latin1);
  ASSERT_TRUE(stray);
  // \xC3 announces a second byte that does not come, so this is invalid UTF-8 and not a character
  // outside Latin-1.
  EXPECT_EQ(stray->Text(), "Encodage : UTF-8 invalide \xC2\xAB \\xC3 \xC2\xBB ! (nom 2 : \\xC3)");
}

TEST(FindNul, NamesTheTokenThatHoldsTheFirstNul) {
  using namespace std::string_view_literals;
  EXPECT_FALSE(frontend::FindNul("x 2 * 1000 +", PlaceKind::Token));
  struct Row {
    std::string_view text;
    PlaceKind kind;
    const char* shown;
  };
  // The sv suffix keeps the bytes past the first NUL, which a conversion from a plain pointer
  // would drop. The NUL does not separate tokens here: "x\0y" is one name, and a NUL between
  // blanks is a token of its own, the second value in the last row. Positions count bytes from 1,
  // and only the first NUL is reported.
  for (const Row& row :
       {Row{"x 2 *\0 1000 +\0"sv, PlaceKind::Token, "Encodage : octet nul en position 6 ! (jeton 3 : *\\x00)"},
        Row{"x\0y"sv, PlaceKind::Name, "Encodage : octet nul en position 2 ! (nom 1 : x\\x00y)"},
        Row{"\0"sv, PlaceKind::Value, "Encodage : octet nul en position 1 ! (valeur 1 : \\x00)"},
        Row{"1 \0 2"sv, PlaceKind::Value, "Encodage : octet nul en position 3 ! (valeur 2 : \\x00)"}}) {
    SCOPED_TRACE(row.shown);
    const auto d = frontend::FindNul(row.text, row.kind);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->From(), Source::Encoding);
    EXPECT_EQ(d->Text(), row.shown);
  }
}

TEST(TokenTexts, CutsAsTheEngineDoesAndSurvivesCopies) {
  TokenTexts tokens;
  {
    const TokenTexts local("  1\t2 \xC3\xA9\r\nx\n+\0ignored");
    // The source is destroyed at the end of this block, so the assigned object must refer to its
    // own text. Views still pointing into the old one would dangle in the checks below.
    tokens = local;
  }
  ASSERT_EQ(tokens.Size(), 4u);
  EXPECT_EQ(tokens[0], "1\t2");
  EXPECT_EQ(tokens[1], "\xC3\xA9");
  EXPECT_EQ(tokens[3], "+");
  // An index outside the list gives an empty text, so a diagnostic can ask for a token without
  // checking the range first.
  EXPECT_EQ(tokens[4], "");
  EXPECT_EQ(tokens[-1], "");
}

// After a run of rows stops, the row that stopped it: its error or its fault.
TEST(Diagnostic, FailedRowNamesTheErrorOrTheFault) {
  E engine;
  engine.FRaiseLevel = 0;
  ASSERT_TRUE(engine.Compile("x x * x 1 / +", "x"));
  const TokenTexts tokens("x x * x 1 / +");
  // With x = 2 the first row gives 4 + 0.5. In the second, x squared is 1e6000, beyond the
  // extended range, so the multiplication faults. The third row would divide 1 by 0.
  const polonaise::TExtended rows[] = {2, 1e3000L, 0, 3};
  polonaise::TExtended results[4] = {};
  // Run returns the number of rows completed, which is also the index of the row that stopped it.
  // FailedRow is asked right after, before another run replaces what it reads.
  ASSERT_EQ(engine.Run(std::span(rows, 4), std::span(results, 4)), 1u);
  EXPECT_EQ(Diagnostic::FailedRow(engine, tokens).Text(), "Processeur : D\xC3\xA9"
                                                          "bordement en virgule flottante ! (jeton 3 : *)");
  // Starts again at the row with x = 0, which fails at once, so no row is completed. This time it
  // is an error recorded by the engine and not a processor fault, and FailedRow must tell the two
  // apart after both runs.
  ASSERT_EQ(engine.Run(std::span(rows + 2, 2), std::span(results + 2, 2)), 0u);
  EXPECT_EQ(Diagnostic::FailedRow(engine, tokens).Text(), "Domaine : / : x = 0 ! (jeton 6 : /)");
}

} // namespace
