// The catalogue of words, in one table: the keywords of the standard
// language, then the words of the extended language in the order of their
// opcodes. The Atelier's keyword panel and the command line's help show it,
// docs/language.md holds it (its tests check the two agree), and the
// compiler takes the extended words' arities from it (ExtendedWords.h).
#pragma once

#include <polonaise/KeywordCatalogue.h>

#include <cstddef>
#include <iterator>
#include <span>

namespace polonaise::catalogue {

using F = TKeywordFamily;
// Short forms for the second column of the table, so that a row fits on a line or two. The column
// is more than a label: the count below walks the rows while it reads S, so every S row must stand
// before the first X row. An S row placed after an X one would land among the extended words.
// Being inline, each constant is one object shared by all the sources that include this header.
inline constexpr TWordLanguage S = TWordLanguage::Standard, X = TWordLanguage::Extended;

inline constexpr TKeywordEntry kTable[] = {
    {"+", S, F::Arithmetic, 2, 1, 0, "Somme : a + x.", "2 3 +", "5"},
    {"-", S, F::Arithmetic, 2, 1, 0,
     "Diff\u00e9rence : a \u2212 x, la valeur empil\u00e9e en dernier moins la premi\u00e8re.", "2 6 -", "4"},
    {"*", S, F::Arithmetic, 2, 1, 0, "Produit : a \u00d7 x.", "4 2.5 *", "10"},
    {"/", S, F::Arithmetic, 2, 1, 0, "Quotient : a / x ; erreur si x = 0.", "4 2 /", "0.5"},
    {"\u00b1", S, F::Arithmetic, 1, 1, 0, "Change le signe : \u2212x.", "3 \u00b1", "-3"},
    {"abs", S, F::Arithmetic, 1, 1, 0, "Valeur absolue : |x|.", "-2.5 abs", "2.5"},
    {"nul", S, F::Arithmetic, 1, 1, 0, "Ne fait rien : x reste tel quel.", "7 nul", "7"},

    {"<", S, F::Comparison, 2, 1, 0, "1 si a < x, sinon 0.", "2 1 <", "1"},
    {"=", S, F::Comparison, 2, 1, 0, "1 si a = x exactement (0 et \u22120 sont \u00e9gaux), sinon 0.", "3 3 =", "1"},
    {">", S, F::Comparison, 2, 1, 0, "1 si a > x, sinon 0.", "1 2 >", "1"},
    {">=", S, F::Comparison, 2, 1, 0, "1 si a \u2265 x, sinon 0.", "3 3 >=", "1"},
    {"=>", S, F::Comparison, 2, 1, 0, "Comme >= : 1 si a \u2265 x, sinon 0.", "2 3 =>", "1"},
    {"<=", S, F::Comparison, 2, 1, 0, "1 si a \u2264 x, sinon 0.", "3 3 <=", "1"},
    {"=<", S, F::Comparison, 2, 1, 0, "Comme <= : 1 si a \u2264 x, sinon 0.", "3 2 =<", "1"},
    {"<>", S, F::Comparison, 2, 1, 0, "1 si a \u2260 x, sinon 0.", "1 2 <>", "1"},
    {"><", S, F::Comparison, 2, 1, 0, "Comme <> : 1 si a \u2260 x, sinon 0.", "2 2 ><", "0"},

    {"non", S, F::FuzzyLogic, 1, 1, 0, "Non flou : 1 \u2212 x, born\u00e9 \u00e0 [0, 1].", "0.25 non", "0.75"},
    {"et", S, F::FuzzyLogic, 2, 1, 0, "Et flou : x\u00b7a, born\u00e9 \u00e0 [0, 1].", "0.5 0.5 et", "0.25"},
    {"ou", S, F::FuzzyLogic, 2, 1, 0, "Ou flou : x + a \u2212 x\u00b7a, born\u00e9 \u00e0 [0, 1].", "0.5 0.5 ou",
     "0.75"},
    {"exo", S, F::FuzzyLogic, 2, 1, 0, "Ou exclusif flou : x + a \u2212 2x\u00b7a, born\u00e9 \u00e0 [0, 1].",
     "1 0 exo", "1"},
    {"sans", S, F::FuzzyLogic, 2, 1, 0, "a sans x : a \u2212 x\u00b7a, born\u00e9 \u00e0 [0, 1].", "0 1 sans", "1"},
    {"net", S, F::FuzzyLogic, 2, 1, 0, "Non-et flou : 1 \u2212 a\u00b7x, born\u00e9 \u00e0 [0, 1].", "1 1 net", "0"},
    {"nou", S, F::FuzzyLogic, 2, 1, 0, "Non-ou flou : 1 \u2212 x \u2212 a + x\u00b7a, born\u00e9 \u00e0 [0, 1].",
     "0 0 nou", "1"},
    {"nexo", S, F::FuzzyLogic, 2, 1, 0,
     "Non-ou exclusif flou : 1 \u2212 a \u2212 x + 2a\u00b7x, born\u00e9 \u00e0 [0, 1].", "1 1 nexo", "1"},
    {"nsans", S, F::FuzzyLogic, 2, 1, 0,
     "Non \u00ab a sans x \u00bb : 1 \u2212 a + a\u00b7x, born\u00e9 \u00e0 [0, 1].", "0 1 nsans", "0"},

    {"exp", S, F::Transcendental, 1, 1, 0, "Exponentielle e^x ; erreur si x > 11356.", "1 exp", "2.71828182845905"},
    {"ln", S, F::Transcendental, 1, 1, 0, "Logarithme n\u00e9p\u00e9rien ; erreur si x \u2264 0.", "100 ln",
     "4.60517018598809"},
    {"hsin", S, F::Transcendental, 1, 1, 0, "Sinus hyperbolique ; erreur si |x| > 11356.", "1 hsin", "1.1752011936438"},
    {"hcos", S, F::Transcendental, 1, 1, 0, "Cosinus hyperbolique ; erreur si |x| > 11356.", "1 hcos",
     "1.54308063481524"},
    {"htan", S, F::Transcendental, 1, 1, 0, "Tangente hyperbolique.", "1 htan", "0.761594155955765"},
    {"ahsin", S, F::Transcendental, 1, 1, 0, "Argument sinus hyperbolique.", "1 ahsin", "0.881373587019543"},
    {"ahcos", S, F::Transcendental, 1, 1, 0, "Argument cosinus hyperbolique, du signe de x ; erreur si |x| < 1.",
     "2 ahcos", "1.31695789692482"},
    {"ahtan", S, F::Transcendental, 1, 1, 0, "Argument tangente hyperbolique ; erreur si |x| > 1.", "0.5 ahtan",
     "0.549306144334055"},
    {"sin", S, F::Transcendental, 1, 1, 0, "Sinus, x en radians ; erreur si |x| > 1E18.", "1 sin", "0.841470984807897"},
    {"cos", S, F::Transcendental, 1, 1, 0, "Cosinus, x en radians ; erreur si |x| > 1E18.", "0 cos", "1"},
    {"tan", S, F::Transcendental, 1, 1, 0, "Tangente, x en radians ; erreur si |x| > 1E18.", "1 tan",
     "1.5574077246549"},
    {"asin", S, F::Transcendental, 1, 1, 0, "Arc sinus, dans [\u2212\u03c0/2, \u03c0/2] ; erreur si |x| > 1.", "1 asin",
     "1.5707963267949"},
    {"acos", S, F::Transcendental, 1, 1, 0, "Arc cosinus, dans [0, \u03c0] ; erreur si |x| > 1.", "-1 acos",
     "3.14159265358979"},
    {"atan", S, F::Transcendental, 1, 1, 0, "Arc tangente, dans ]\u2212\u03c0/2, \u03c0/2[.", "1 atan",
     "0.785398163397448"},

    {"^", S, F::Powers, 2, 1, 0,
     "Puissance : a \u00e0 la puissance x ; une base n\u00e9gative demande un x entier ou une fraction de "
     "d\u00e9nominateur impair.",
     "2 3 ^", "9"},
    {"/^", S, F::Powers, 2, 1, 0, "Racine : a \u00e0 la puissance 1/x, la racine x-i\u00e8me de a ; erreur si x = 0.",
     "3 8 /^", "2"},

    {"!", S, F::Factorial, 1, 1, 0, "Factorielle r\u00e9elle : signe(x)\u00b7\u0393(|x| + 1) ; erreur si |x| > 1545.",
     "5 !", "120"},

    {"pi", X, F::ExtendedLanguage, 0, 1, 0, "Constante \u03c0, arrondie au plus pr\u00e8s.", "pi", "3.14159265358979"},
    {"e", X, F::ExtendedLanguage, 0, 1, 0,
     "Constante e, base des logarithmes n\u00e9p\u00e9riens, arrondie au plus pr\u00e8s.", "e", "2.71828182845905"},
    {"racine", X, F::ExtendedLanguage, 1, 1, 25, "Racine carr\u00e9e \u221ax ; erreur si x < 0.", "2 racine",
     "1.4142135623731"},
    {"log", X, F::ExtendedLanguage, 1, 1, 26, "Logarithme d\u00e9cimal ; erreur si x \u2264 0.", "1000 log", "3"},
    {"log2", X, F::ExtendedLanguage, 1, 1, 27, "Logarithme en base 2 ; erreur si x \u2264 0.", "0.125 log2", "-3"},
    {"ent", X, F::ExtendedLanguage, 1, 1, 0, "Partie enti\u00e8re : le plus grand entier \u2264 x.", "-2.5 ent", "-3"},
    {"plafond", X, F::ExtendedLanguage, 1, 1, 0, "Plafond : le plus petit entier \u2265 x.", "2.1 plafond", "3"},
    {"tronc", X, F::ExtendedLanguage, 1, 1, 0, "Troncature : x sans sa partie fractionnaire, vers 0.", "-2.7 tronc",
     "-2"},
    {"arrondi", X, F::ExtendedLanguage, 1, 1, 0, "Entier le plus proche de x, une moiti\u00e9 loin de 0.",
     "-2.5 arrondi", "-3"},
    {"frac", X, F::ExtendedLanguage, 1, 1, 0, "Partie fractionnaire : x \u2212 tronc(x), du signe de x.", "-2.75 frac",
     "-0.75"},
    {"signe", X, F::ExtendedLanguage, 1, 1, 0, "Signe : \u22121 si x < 0, 1 si x > 0, 0 pour 0.", "-7 signe", "-1"},
    {"inv", X, F::ExtendedLanguage, 1, 1, 28, "Inverse 1/x ; erreur si x = 0.", "4 inv", "0.25"},
    {"carre", X, F::ExtendedLanguage, 1, 1, 0, "Carr\u00e9 x\u00b7x.", "-3 carre", "9"},
    {"mod", X, F::ExtendedLanguage, 2, 1, 29, "Reste exact de a divis\u00e9 par x, du signe de a ; erreur si x = 0.",
     "3 -7 mod", "-1"},
    {"min", X, F::ExtendedLanguage, 2, 1, 0, "Le plus petit de a et x (\u22120 avant 0).", "2 3 min", "2"},
    {"max", X, F::ExtendedLanguage, 2, 1, 0, "Le plus grand de a et x (0 avant \u22120).", "2 3 max", "3"},
    {"atan2", X, F::ExtendedLanguage, 2, 1, 0, "Angle du point (x, a) : atan2(a, x), dans [\u2212\u03c0, \u03c0].",
     "-1 0 atan2", "3.14159265358979"},
    {"hypot", X, F::ExtendedLanguage, 2, 1, 0,
     "Hypot\u00e9nuse \u221a(x\u00b2 + a\u00b2), sans d\u00e9bordement interm\u00e9diaire.", "3 4 hypot", "5"},
    {"dup", X, F::ExtendedLanguage, 1, 2, 0, "Duplique la valeur du haut : x devient x x.", "3 dup *", "9"},
    {"swap", X, F::ExtendedLanguage, 2, 2, 0, "\u00c9change les deux valeurs du haut : x a devient a x.", "2 8 swap /",
     "0.25"},
    {"drop", X, F::ExtendedLanguage, 2, 1, 0, "\u00d4te la valeur du haut : x a devient x.", "1 2 drop", "1"},
    {"si", X, F::ExtendedLanguage, 3, 1, 0,
     "Choix : x a c donne a si c \u2265 0,5 (c empil\u00e9 en dernier), sinon x.", "1 2 0.75 si", "2"},
};

// The keywords come first; every entry after them is an extended word.
inline constexpr std::size_t kKeywordEntries = [] {
  // The count is taken from the rows themselves, so adding a keyword moves the boundary with no
  // number to keep up to date. The loop needs a lambda because a constexpr variable takes a single
  // initialiser; it runs during compilation. The size is tested before the row is read: in a table
  // of S rows alone, n would stop at the size instead of reading one entry past the end, which a
  // constant expression rejects.
  std::size_t n = 0;
  while (n < std::size(kTable) && kTable[n].Language == TWordLanguage::Standard) ++n;
  // Here n is both the number of leading S rows and the index of the first X row. As the table
  // stands, indexes 0 to 41 run from "+" to "!", the loop stops at "pi", and the value is 42. Only
  // that first change of language counts; rows after it are not looked at.
  return n;
}();
// The standard part, indexes 0 to 41 of the table. This is a view and copies nothing: its entries
// are those of kTable, which has static storage, so the view stays valid for the whole program and
// its pointers can be constant expressions. If the table began with an X row, the count would be 0
// and this view empty.
inline constexpr std::span<const TKeywordEntry> kKeywords = std::span(kTable).first(kKeywordEntries);
// The rest of the table, 22 entries from "pi" to "si", so entry i here is kTable[42 + i]: "racine"
// is entry 2 here and 44 there. Since the rows follow the order of the opcodes, a position in this
// view carries meaning: a word inserted or moved in the middle shifts all those after it, and must
// go with the same change in the opcodes. The two views meet without gap or overlap, as both are
// cut at the same count.
inline constexpr std::span<const TKeywordEntry> kExtended = std::span(kTable).subspan(kKeywordEntries);

} // namespace polonaise::catalogue
