// Construction, the keyword and handler tables, and the error record.
#include <polonaise/Polonaise_inverse.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include <polonaise/StringListUtil.h>

#include "engine/EngineImpl.h"
#include "engine/ExtendedWords.h"
#include "engine/NativeCode.h"
#include "numeric/FpuFlags.h"

namespace polonaise {
namespace {

using E = TPolonaise_inverse;

// One line per keyword, separated by CR; the line number is the index. Row 0
// marks "no operator" (a token equal to it is an operand); row 1 contains
// blanks, which no token does, so its handler is never compiled.
constexpr char kKeywordText[] = "p&5:%{\r"
                                "stop0  \r"
                                "nul\r"
                                "non\r"
                                "\xB1\r"
                                "exp\r"
                                "ln\r"
                                "hsin\r"
                                "hcos\r"
                                "htan\r"
                                "ahsin\r"
                                "ahcos\r"
                                "ahtan\r"
                                "sin\r"
                                "cos\r"
                                "tan\r"
                                "asin\r"
                                "acos\r"
                                "atan\r"
                                "!\r"
                                "abs\r"
                                "et\r"
                                "ou\r"
                                "exo\r"
                                "sans\r"
                                "net\r"
                                "nou\r"
                                "nexo\r"
                                "nsans\r"
                                "<\r"
                                "=\r"
                                ">\r"
                                ">=\r"
                                "=>\r"
                                "<=\r"
                                "=<\r"
                                "<>\r"
                                "><\r"
                                "+\r"
                                "-\r"
                                "*\r"
                                "/\r"
                                "^\r"
                                "/^";

constexpr int kCodeCount = 30;

const char* const kErrorMessages[kCodeCount] = {
    "",
    "Expression ni fonction, ni variable, ni constante !",
    ("Fonction sur pile non initialis\xE9"
     "e !"), // (two literals: "\xE9e" would be one escape)
    "D\xE9pilage excessif !",
    "D\xE9pilage insuffisant !",
    "Repr\xE9sentation ASCII corrompue pour une variable !",
    "Exp : x trop \xE9l\xE9v\xE9 !",
    "HSin : x trop \xE9l\xE9v\xE9 !",
    "HCos : x trop \xE9l\xE9v\xE9 !",
    "! : x trop \xE9l\xE9v\xE9 !",
    "Sin : x trop \xE9l\xE9v\xE9 !",
    "Cos : x trop \xE9l\xE9v\xE9 !",
    "Tan : x trop \xE9l\xE9v\xE9 !",
    "AHCos : |x| < 1 !",
    "AHTan : |x| > 1 !",
    "ASin : |x| > 1 !",
    "ACos : |x| > 1 !",
    "Ln : x <= 0 !",
    "/ : x = 0 !",
    "^ : x < 0, a = 0 !",
    "^ : 1/[x] non naturelle-impaire, a < 0 !",
    "^/ : x = 0 !",
    "^/ : x < 0, a = 0 !",
    "^/ : [1/x] non naturelle-impaire, a < 0 !",
    "Utilisateur !",
    // the words of the extended language
    "Racine : x < 0 !",
    "Log : x <= 0 !",
    "Log2 : x <= 0 !",
    "Inv : x = 0 !",
    "Mod : x = 0 !",
};

constexpr int kTypeOfCode[kCodeCount] = {0, 6, 6, 6, 6, 5, 4, 4, 4, 4, 3, 3, 3, 2, 2,
                                         2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2};

constexpr int kTypeCount = 7;
const char* const kErrorTypes[kTypeCount] = {"",
                                             "Utilisateur",
                                             "Domaine",
                                             "Pr\xE9"
                                             "cision",
                                             "D\xE9"
                                             "bordement",
                                             "Convertion",
                                             "Compilation"};

// The keyword list and its index, built once from the keyword text; the
// words of the extended language follow, each with its opcode. Every word
// fits in 8 bytes: a token is looked up by its bytes, case folded, in one
// 64-bit word (zeros after the last), and its length. The table is fixed, so
// no text can make a lookup long, and no hash needs a key.
struct KeywordIndexTable {
  static constexpr std::size_t kLongest = 8;
  static constexpr int kSlotBits = 10; // a sixteenth full at most: two slots passed over at most
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  struct Slot {
    std::uint64_t word = 0;
    std::uint8_t length = 0; // 0: free
    std::int16_t opcode = -1;
  };
  std::array<Slot, kSlots> slots{};
  std::size_t longest = 0;
  std::array<std::int16_t, 256> oneByte; // the opcode of each case-folded one-byte text, -1 for none

  static std::uint64_t FoldedWord(std::string_view Token) noexcept {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < Token.size(); ++i)
      word |= std::uint64_t{FoldCase(static_cast<unsigned char>(Token[i]))} << (8 * i);
    return word;
  }
  static std::size_t SlotOf(std::uint64_t Word, std::size_t Length) noexcept {
    return static_cast<std::size_t>(((Word ^ Length) * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
  }

  // The first opcode given a text wins, as with IndexOf.
  void Insert(std::string_view Text, int Opcode) {
    if (Text.empty() || Text.size() > kLongest) throw std::logic_error("keyword beyond 8 bytes");
    const std::uint64_t word = FoldedWord(Text);
    std::size_t i = SlotOf(word, Text.size());
    for (; slots[i].length != 0; i = (i + 1) % kSlots)
      if (slots[i].word == word && slots[i].length == Text.size()) return;
    slots[i] = {word, static_cast<std::uint8_t>(Text.size()), static_cast<std::int16_t>(Opcode)};
    if (Text.size() == 1) oneByte[static_cast<unsigned char>(word)] = static_cast<std::int16_t>(Opcode);
    longest = std::max(longest, Text.size());
  }

  int Find(std::string_view Token) const noexcept {
    if (Token.size() == 1) return oneByte[FoldCase(static_cast<unsigned char>(Token[0]))]; // (+, -, * and /)
    if (Token.empty() || Token.size() > longest) return -1;
    const std::uint64_t word = FoldedWord(Token);
    for (std::size_t i = SlotOf(word, Token.size()); slots[i].length != 0; i = (i + 1) % kSlots)
      if (slots[i].word == word && slots[i].length == Token.size()) return slots[i].opcode;
    return -1;
  }

  KeywordIndexTable() {
    oneByte.fill(-1);
    TStringList lines;
    lines.SetText(kKeywordText);
    for (int k = 0; k < lines.Count(); ++k) Insert(lines[k], k);
    for (int i = 0; i < E::ExtendedWordCount; ++i) Insert(extended::kWords[i].Word, E::KeywordCount + i);
  }
};

const KeywordIndexTable& Keywords() {
  static const KeywordIndexTable table;
  return table;
}

} // namespace

// The handler of each keyword row; indices 1 to 20 take one operand, 21 to 43 two.
const std::array<E::THandler, E::KeywordCount> E::kHandlerTable = {
    &E::Op_push, &E::Op_stop, &E::Op_nul,   &E::Op_non,   &E::Op_plusminus, &E::Op_exp, &E::Op_ln,  &E::Op_hsin,
    &E::Op_hcos, &E::Op_htan, &E::Op_ahsin, &E::Op_ahcos, &E::Op_ahtan,     &E::Op_sin, &E::Op_cos, &E::Op_tan,
    &E::Op_asin, &E::Op_acos, &E::Op_atan,  &E::Op_fact,  &E::Op_abs,       &E::Op_et,  &E::Op_ou,  &E::Op_exo,
    &E::Op_sans, &E::Op_net,  &E::Op_nou,   &E::Op_nexo,  &E::Op_nsans,     &E::Op_lt,  &E::Op_eq,  &E::Op_gt,
    &E::Op_ge,   &E::Op_ge,   &E::Op_le,    &E::Op_le,    &E::Op_ne,        &E::Op_ne,  &E::Op_add, &E::Op_sub,
    &E::Op_mul,  &E::Op_div,  &E::Op_pow,   &E::Op_root};

// The words of the extended language, in the order of their table (the
// constants pi and e compile to pushes: their rows are never run).
const std::array<E::THandler, E::ExtendedWordCount> TEngineImpl::kExtendedHandlers = {
    // pi, e, racine, log, log2, ent, plafond, tronc, arrondi, frac, signe, inv, carre
    &E::Op_stop, &E::Op_stop, &E::Op_sqrt, &E::Op_log10, &E::Op_log2, &E::Op_floor, &E::Op_ceil, &E::Op_trunc,
    &E::Op_round, &E::Op_frac, &E::Op_sign, &E::Op_recip, &E::Op_square,
    // mod, min, max, atan2, hypot, dup, swap, drop, si
    &E::Op_mod, &E::Op_min, &E::Op_max, &E::Op_atan2, &E::Op_hypot, &E::Op_dup, &E::Op_swap, &E::Op_drop,
    &E::Op_choice};

// Every field starts as declared: before any compilation the engine reports
// "Dépilage excessif !" as a user error, and evaluation does nothing.
TPolonaise_inverse::TPolonaise_inverse() : FNativeMode(DefaultNativeMode()) {}

TPolonaise_inverse::~TPolonaise_inverse() = default;

const char* TPolonaise_inverse::KeywordText() noexcept { return kKeywordText; }

int TEngineImpl::AnyKeywordIndex(std::string_view Token) noexcept {
  // No keyword or word starts with a digit or a point: numbers skip the lookup.
  if (Token.empty() || (Token[0] >= '0' && Token[0] <= '9') || Token[0] == '.') return -1;
  return Keywords().Find(Token);
}

int TPolonaise_inverse::KeywordIndex(std::string_view Token, TLanguage Language) noexcept {
  const int index = TEngineImpl::AnyKeywordIndex(Token);
  return index >= KeywordCount && Language != TLanguage::Extended ? -1 : index;
}

int TPolonaise_inverse::KeywordIndex(std::string_view Token) noexcept {
  return KeywordIndex(Token, TLanguage::Standard);
}

void TPolonaise_inverse::SetError(int Code) {
  if (Code < 0 || Code >= kCodeCount)
    throw std::out_of_range("SetError: code " + std::to_string(Code) + " is not 0 to 29");
  if (FRunning) {
    // A fast run hands every error to the step run, which records it (or
    // finds a fault before it) exactly.
    if (FFastRun) {
      FAbandoned = true;
      return;
    }
    // A fault raised earlier in the run happened first: report it instead,
    // as a trap would have stopped the run there.
    if (FReplaying) throw TEngineImpl::StepInterrupted{};
    if (const int pending = fpu::Pending()) TEngineImpl::RaiseFirstFault(*this, FPC, pending);
  }
  if (Code == 0) {
    FErrorPlace = TErrorPlace::None;
    FErrorIndex = -1;
  } else if (FRunning) { // an operator: its step is its token
    FErrorPlace = TErrorPlace::Token;
    FErrorIndex = FPC;
  } else {
    FErrorPlace = FNextPlace;
    FErrorIndex = FNextIndex;
  }
  FNextPlace = TErrorPlace::None;
  FNextIndex = -1;
  FErrorCode = Code;
  FError = Code > 0;
  FPC = MaxInt;
  FResultPending = false;
  FStack[0] = 0.0L;
  FErrorType = kTypeOfCode[Code];
  if (FRaiseLevel > 0 && FRaiseLevel <= FErrorType)
    throw Erreur_Polonaise_inverse(ErrorTypeText() + " : " + ErrorMessageText());
}

void TEngineImpl::SetErrorAt(TPolonaise_inverse& e, int Code, TErrorPlace Place, int Index) {
  e.FNextPlace = Place;
  e.FNextIndex = Index;
  e.SetError(Code);
}

std::string TPolonaise_inverse::ErrorMessageText() const {
  return FErrorCode >= 0 && FErrorCode < kCodeCount ? kErrorMessages[FErrorCode] : "";
}

std::string TPolonaise_inverse::ErrorMessageTextOf(int Code) {
  return Code > 0 && Code < kCodeCount ? kErrorMessages[Code] : "";
}

std::string TPolonaise_inverse::ErrorTypeTextOf(int Code) {
  return Code > 0 && Code < kCodeCount ? kErrorTypes[kTypeOfCode[Code]] : "";
}

std::string TPolonaise_inverse::ErrorTypeText() const {
  return FErrorType >= 0 && FErrorType < kTypeCount ? kErrorTypes[FErrorType] : "";
}

} // namespace polonaise
