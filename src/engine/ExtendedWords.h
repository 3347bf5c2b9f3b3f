// The words of the extended language, the catalogue's last entries: the
// compiler's keyword index, their arities and errors, and the texts that
// front ends show all come from there. Word i has the opcode
// TPolonaise_inverse::KeywordCount + i.
#pragma once

#include <polonaise/KeywordCatalogue.h>
#include <polonaise/Polonaise_inverse.h>

#include <array>
#include <iterator>
#include <span>

#include "engine/WordTable.h"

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

// The extended words' entries of the catalogue, word i at i.
inline constexpr std::span<const TKeywordEntry> kWords = catalogue::kExtended;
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
  // pi and e rounded to the 64-bit significand, exact in any long double of
  // 64 bits or more (std::numbers::pi_v<long double> is a double in some
  // C++ libraries).
  arity[kPi].value = 0xc.90fdaa22168c235p-2L;
  arity[kE].value = 0xa.df85458a2bb4a9bp-2L;
  return arity;
}();

// Opcodes, arities and errors by opcode.
constexpr int Opcode(Word w) { return TPolonaise_inverse::KeywordCount + w; }
constexpr bool IsExtended(int opcode) { return opcode >= TPolonaise_inverse::KeywordCount; }
constexpr const TKeywordEntry& Of(int opcode) { return kWords[opcode - TPolonaise_inverse::KeywordCount]; }

} // namespace polonaise::extended
