// The words of the extended language, in one table: the compiler's keyword
// index, their arities and errors, and the texts that front ends show all
// come from it. Word i has the opcode TPolonaise_inverse::KeywordCount + i.
#pragma once

#include <polonaise/ExtendedWords.h>
#include <polonaise/Polonaise_inverse.h>

#include <array>
#include <iterator>
#include <numbers>

namespace polonaise::extended {

// The words by their place in the table.
enum Word {
  kPi,
  kE,
  kSqrt,
  kLog10,
  kLog2,
  kFloor,
  kCeil,
  kTrunc,
  kRound,
  kFrac,
  kSign,
  kRecip,
  kSquare,
  kMod,
  kMin,
  kMax,
  kAtan2,
  kHypot,
  kDup,
  kSwap,
  kDrop,
  kChoice,
  kCount
};

// clang-format off
inline constexpr TExtendedWord kWords[] = {
    {"pi", 0, 1, 0, "Constante \u03c0, arrondie au plus pr\u00e8s.", "pi", "3.14159265358979"},
    {"e", 0, 1, 0, "Constante e, base des logarithmes n\u00e9p\u00e9riens, arrondie au plus pr\u00e8s.", "e",
     "2.71828182845905"},
    {"racine", 1, 1, 25, "Racine carr\u00e9e \u221ax ; erreur si x < 0.", "2 racine", "1.4142135623731"},
    {"log", 1, 1, 26, "Logarithme d\u00e9cimal ; erreur si x \u2264 0.", "1000 log", "3"},
    {"log2", 1, 1, 27, "Logarithme en base 2 ; erreur si x \u2264 0.", "0.125 log2", "-3"},
    {"ent", 1, 1, 0, "Partie enti\u00e8re : le plus grand entier \u2264 x.", "-2.5 ent", "-3"},
    {"plafond", 1, 1, 0, "Plafond : le plus petit entier \u2265 x.", "2.1 plafond", "3"},
    {"tronc", 1, 1, 0, "Troncature : x sans sa partie fractionnaire, vers 0.", "-2.7 tronc", "-2"},
    {"arrondi", 1, 1, 0, "Entier le plus proche de x, une moiti\u00e9 loin de 0.", "-2.5 arrondi", "-3"},
    {"frac", 1, 1, 0, "Partie fractionnaire : x \u2212 tronc(x), du signe de x.", "-2.75 frac", "-0.75"},
    {"signe", 1, 1, 0, "Signe : \u22121 si x < 0, 1 si x > 0, 0 pour 0.", "-7 signe", "-1"},
    {"inv", 1, 1, 28, "Inverse 1/x ; erreur si x = 0.", "4 inv", "0.25"},
    {"carre", 1, 1, 0, "Carr\u00e9 x\u00b7x.", "-3 carre", "9"},
    {"mod", 2, 1, 29, "Reste exact de a divis\u00e9 par x, du signe de a ; erreur si x = 0.", "3 -7 mod", "-1"},
    {"min", 2, 1, 0, "Le plus petit de a et x (\u22120 avant 0).", "2 3 min", "2"},
    {"max", 2, 1, 0, "Le plus grand de a et x (0 avant \u22120).", "2 3 max", "3"},
    {"atan2", 2, 1, 0, "Angle du point (x, a) : atan2(a, x), dans [\u2212\u03c0, \u03c0].", "-1 0 atan2",
     "3.14159265358979"},
    {"hypot", 2, 1, 0, "Hypot\u00e9nuse \u221a(x\u00b2 + a\u00b2), sans d\u00e9bordement interm\u00e9diaire.",
     "3 4 hypot", "5"},
    {"dup", 1, 2, 0, "Duplique la valeur du haut : x devient x x.", "3 dup *", "9"},
    {"swap", 2, 2, 0, "\u00c9change les deux valeurs du haut : x a devient a x.", "2 8 swap /", "0.25"},
    {"drop", 2, 1, 0, "\u00d4te la valeur du haut : x a devient x.", "1 2 drop", "1"},
    {"si", 3, 1, 0, "Choix : x a c donne a si c \u2265 0,5 (c empil\u00e9 en dernier), sinon x.", "1 2 0.75 si", "2"},
};
// clang-format on
static_assert(std::size(kWords) == kCount && kCount == TPolonaise_inverse::ExtendedWordCount);

// What the compiler needs of each word: the values it takes and leaves, or
// the value of a constant.
struct TWordArity {
  int takes, leaves;
  bool constant;
  TExtended value;
};
inline constexpr auto kArity = [] {
  std::array<TWordArity, kCount> arity{};
  for (int i = 0; i < kCount; ++i) arity[i] = {kWords[i].Operands, kWords[i].Results, kWords[i].Operands == 0, 0.0L};
  arity[kPi].value = std::numbers::pi_v<TExtended>;
  arity[kE].value = std::numbers::e_v<TExtended>;
  return arity;
}();

// Opcodes, arities and errors by opcode.
constexpr int Opcode(Word w) { return TPolonaise_inverse::KeywordCount + w; }
constexpr bool IsExtended(int opcode) { return opcode >= TPolonaise_inverse::KeywordCount; }
constexpr const TExtendedWord& Of(int opcode) { return kWords[opcode - TPolonaise_inverse::KeywordCount]; }

} // namespace polonaise::extended
