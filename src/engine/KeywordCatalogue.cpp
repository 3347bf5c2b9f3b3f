// The keyword catalogue: one table, shown by the Atelier's keyword panel and
// written into docs/language.md (its test checks the two agree).
#include <polonaise/KeywordCatalogue.h>

#include <array>

namespace polonaise {
namespace {

using F = TKeywordFamily;

// clang-format off
constexpr TKeywordEntry kCatalogue[] = {
    {"+", F::Arithmetic, 2, "Somme : a + x.", "2 3 +", "5"},
    {"-", F::Arithmetic, 2, "Diff\u00e9rence : a \u2212 x, la valeur empil\u00e9e en dernier moins la premi\u00e8re.",
     "2 6 -", "4"},
    {"*", F::Arithmetic, 2, "Produit : a \u00d7 x.", "4 2.5 *", "10"},
    {"/", F::Arithmetic, 2, "Quotient : a / x ; erreur si x = 0.", "4 2 /", "0.5"},
    {"\u00b1", F::Arithmetic, 1, "Change le signe : \u2212x.", "3 \u00b1", "-3"},
    {"abs", F::Arithmetic, 1, "Valeur absolue : |x|.", "-2.5 abs", "2.5"},
    {"nul", F::Arithmetic, 1, "Ne fait rien : x reste tel quel.", "7 nul", "7"},

    {"<", F::Comparison, 2, "1 si a < x, sinon 0.", "2 1 <", "1"},
    {"=", F::Comparison, 2, "1 si a = x exactement (0 et \u22120 sont \u00e9gaux), sinon 0.", "3 3 =", "1"},
    {">", F::Comparison, 2, "1 si a > x, sinon 0.", "1 2 >", "1"},
    {">=", F::Comparison, 2, "1 si a \u2265 x, sinon 0.", "3 3 >=", "1"},
    {"=>", F::Comparison, 2, "Comme >= : 1 si a \u2265 x, sinon 0.", "2 3 =>", "1"},
    {"<=", F::Comparison, 2, "1 si a \u2264 x, sinon 0.", "3 3 <=", "1"},
    {"=<", F::Comparison, 2, "Comme <= : 1 si a \u2264 x, sinon 0.", "3 2 =<", "1"},
    {"<>", F::Comparison, 2, "1 si a \u2260 x, sinon 0.", "1 2 <>", "1"},
    {"><", F::Comparison, 2, "Comme <> : 1 si a \u2260 x, sinon 0.", "2 2 ><", "0"},

    {"non", F::FuzzyLogic, 1, "Non flou : 1 \u2212 x, born\u00e9 \u00e0 [0, 1].", "0.25 non", "0.75"},
    {"et", F::FuzzyLogic, 2, "Et flou : x\u00b7a, born\u00e9 \u00e0 [0, 1].", "0.5 0.5 et", "0.25"},
    {"ou", F::FuzzyLogic, 2, "Ou flou : x + a \u2212 x\u00b7a, born\u00e9 \u00e0 [0, 1].", "0.5 0.5 ou", "0.75"},
    {"exo", F::FuzzyLogic, 2, "Ou exclusif flou : x + a \u2212 2x\u00b7a, born\u00e9 \u00e0 [0, 1].", "1 0 exo", "1"},
    {"sans", F::FuzzyLogic, 2, "a sans x : a \u2212 x\u00b7a, born\u00e9 \u00e0 [0, 1].", "0 1 sans", "1"},
    {"net", F::FuzzyLogic, 2, "Non-et flou : 1 \u2212 a\u00b7x, born\u00e9 \u00e0 [0, 1].", "1 1 net", "0"},
    {"nou", F::FuzzyLogic, 2, "Non-ou flou : 1 \u2212 x \u2212 a + x\u00b7a, born\u00e9 \u00e0 [0, 1].", "0 0 nou",
     "1"},
    {"nexo", F::FuzzyLogic, 2,
     "Non-ou exclusif flou : 1 \u2212 a \u2212 x + 2a\u00b7x, born\u00e9 \u00e0 [0, 1].", "1 1 nexo", "1"},
    {"nsans", F::FuzzyLogic, 2, "Non \u00ab a sans x \u00bb : 1 \u2212 a + a\u00b7x, born\u00e9 \u00e0 [0, 1].",
     "0 1 nsans", "0"},

    {"exp", F::Transcendental, 1, "Exponentielle e^x ; erreur si x > 11356.", "1 exp", "2.71828182845905"},
    {"ln", F::Transcendental, 1, "Logarithme n\u00e9p\u00e9rien ; erreur si x \u2264 0.", "100 ln", "4.60517018598809"},
    {"hsin", F::Transcendental, 1, "Sinus hyperbolique ; erreur si |x| > 11356.", "1 hsin", "1.1752011936438"},
    {"hcos", F::Transcendental, 1, "Cosinus hyperbolique ; erreur si |x| > 11356.", "1 hcos", "1.54308063481524"},
    {"htan", F::Transcendental, 1, "Tangente hyperbolique.", "1 htan", "0.761594155955765"},
    {"ahsin", F::Transcendental, 1, "Argument sinus hyperbolique.", "1 ahsin", "0.881373587019543"},
    {"ahcos", F::Transcendental, 1, "Argument cosinus hyperbolique, du signe de x ; erreur si |x| < 1.", "2 ahcos",
     "1.31695789692482"},
    {"ahtan", F::Transcendental, 1, "Argument tangente hyperbolique ; erreur si |x| > 1.", "0.5 ahtan",
     "0.549306144334055"},
    {"sin", F::Transcendental, 1, "Sinus, x en radians ; erreur si |x| > 1E18.", "1 sin", "0.841470984807897"},
    {"cos", F::Transcendental, 1, "Cosinus, x en radians ; erreur si |x| > 1E18.", "0 cos", "1"},
    {"tan", F::Transcendental, 1, "Tangente, x en radians ; erreur si |x| > 1E18.", "1 tan", "1.5574077246549"},
    {"asin", F::Transcendental, 1, "Arc sinus, dans [\u2212\u03c0/2, \u03c0/2] ; erreur si |x| > 1.", "1 asin",
     "1.5707963267949"},
    {"acos", F::Transcendental, 1, "Arc cosinus, dans [0, \u03c0] ; erreur si |x| > 1.", "-1 acos",
     "3.14159265358979"},
    {"atan", F::Transcendental, 1, "Arc tangente, dans ]\u2212\u03c0/2, \u03c0/2[.", "1 atan", "0.785398163397448"},

    {"^", F::Powers, 2,
     "Puissance : a \u00e0 la puissance x ; une base n\u00e9gative demande un x entier ou une fraction de "
     "d\u00e9nominateur impair.",
     "2 3 ^", "9"},
    {"/^", F::Powers, 2, "Racine : a \u00e0 la puissance 1/x, la racine x-i\u00e8me de a ; erreur si x = 0.", "3 8 /^",
     "2"},

    {"!", F::Factorial, 1, "Factorielle r\u00e9elle : signe(x)\u00b7\u0393(|x| + 1) ; erreur si |x| > 1545.", "5 !",
     "120"},
};
// clang-format on

} // namespace

// Maps a family to its French heading by a plain switch, with no table to keep in step with the
// enum. Each view points at a string literal, so it stays valid for the whole run and the caller
// frees nothing.
std::string_view FamilyName(TKeywordFamily Family) noexcept {
  // There is no default label on purpose of safety in changes: with -Wswitch, GCC and Clang then
  // report an enumerator that has no case here, whereas a default would hide it. The cases follow
  // the order in which the families appear in kCatalogue.
  switch (Family) {
  case F::Arithmetic:
    // The accent is written as a universal character name, so the source stays plain ASCII and
    // does not depend on the encoding a compiler assumes for the file. The length of the view
    // counts bytes, not letters: in UTF-8 this heading has 12 letters but size() gives 13, which
    // matters when padding or aligning columns.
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
  }
  // Reached only for a value that matches no case, such as an integer cast to the enum. The result
  // is an empty view whose data() is null, so test empty() before handing the pointer to a
  // function that expects a C string.
  return {};
}

// The span takes its length from the array, so a row added to kCatalogue is seen by callers with
// no count to update. It refers to constant static storage: nothing is copied and the view never
// dangles. Rows come in table order, with those of one family next to each other, so a caller can
// start a new heading whenever the family changes; a row added outside its group would make that
// heading appear twice. Synonyms have rows of their own, as >= and => do, so the number of rows is
// not the number of distinct operations.
std::span<const TKeywordEntry> KeywordCatalogue() noexcept { return kCatalogue; }

} // namespace polonaise
