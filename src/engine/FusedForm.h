// The instructions of the fused form of a compiled program (see
// Polonaise_inverse_fused.cpp) and the fused instruction of each keyword.
#pragma once

#include <polonaise/Polonaise_inverse.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/ExtendedWords.h"

namespace polonaise::fused {

// The pure two-operand operators. For "x a /" (a / x) the operand pushed last,
// a, is called L here and the one pushed first, x, is F; Div divides L by F.
// clang-format off
#define POLONAISE_BINARY_OPS(F) \
  F(Add) F(Sub) F(Mul) F(Div) F(Lt) F(Eq) F(Gt) F(Ge) F(Le) F(Ne) \
  F(Et) F(Ou) F(Exo) F(Sans) F(Net) F(Nou) F(Nexo) F(Nsans)
// clang-format on

// The top of the stack, t, and often the value under it, u, are kept in
// registers; the values under them are in memory, the last one at below[-1].
// The operands pushed by an instruction are read from p and p2 (p2 pushed
// last), as an extended or, when it holds one exactly, a double. The forms of
// a two-operand operator:
//   Name                       L = t,   F = u; u is then unused
//   NameMemory                 L = t,   F = the last value in memory, taken out
//   NameSwapped(Memory)        L and F the other way round
//   NamePushed(Narrow)         L = *p,  F = t
//   NamePushedSwapped(Narrow)  L = t,   F = *p
//   NamePair(Narrow[FL])       u = t, then L = *p2, F = *p (F, L or both doubles)
//   NamePairSpill(Narrow[FL])  u goes to memory first
#define POLONAISE_FORMS(Name)                                                                                          \
  Name, Name##Memory, Name##Swapped, Name##SwappedMemory, Name##Pushed, Name##PushedNarrow, Name##PushedSwapped,       \
      Name##PushedSwappedNarrow, Name##Pair, Name##PairNarrowF, Name##PairNarrowL, Name##PairNarrow, Name##PairSpill,  \
      Name##PairSpillNarrowF, Name##PairSpillNarrowL, Name##PairSpillNarrow,

enum Op : std::uint16_t {
  End,
  Push, // u = t, t = *p
  PushNarrow,
  PushSpill, // u goes to memory first
  PushSpillNarrow,
  Call, // an operator with its own handler
  PlusMinus,
  Abs,
  Non,
  POLONAISE_BINARY_OPS(POLONAISE_FORMS)
  // The extended language: functions of t, then the forms of the words that
  // take the value under t from u or, with Memory, from memory (Spill: u
  // goes to memory first).
  Sqrt,
  Floor,
  Ceil,
  Trunc,
  Round,
  Frac,
  Sign,
  Recip,
  Square,
  Min,
  MinMemory,
  Max,
  MaxMemory,
  Drop,
  DropMemory,
  Swap, // t to memory, then u to t
  SwapMemory,
  Dup,
  DupSpill,
  Select, // c = t, a = u, x from memory
  SelectMemory,
  // ops above, keyword markers below
  Skip = 0xFFFE,    // "nul": no instruction at all
  Unfused = 0xFFFF, // no fused form: a call of the handler
};

// The forms of a two-operand instruction, as offsets from its first one.
namespace form {
constexpr int Alone = 0, Memory = 1, Swapped = 2, Pushed = 4, PushedSwapped = 6, Pair = 8;
constexpr int Narrow = 1;               // added to Pushed and PushedSwapped (and to Push)
constexpr int NarrowF = 1, NarrowL = 2; // added to Pair
constexpr int Spill = 4;                // added to Pair
} // namespace form
static_assert(AddSwappedMemory == Add + form::Swapped + form::Memory);
static_assert(AddPushedSwappedNarrow == Add + form::PushedSwapped + form::Narrow);
static_assert(AddPairSpillNarrowL == Add + form::Pair + form::Spill + form::NarrowL);
static_assert(AddPairSpillNarrow + 1 == Sub && PushSpillNarrow == PushSpill + form::Narrow);

// The fused instruction of each keyword: a one-operand instruction, the first
// form of a two-operand one, Skip or Unfused.
struct Table {
  std::uint16_t op[TPolonaise_inverse::OpcodeCount];
  bool binary[TPolonaise_inverse::OpcodeCount];
  // A call whose handler takes the value under the top too, which it could
  // make vanish: that value is tested before the call, as the top is.
  bool under[TPolonaise_inverse::OpcodeCount];

  constexpr Table() : op(), binary(), under() {
    for (int k = 0; k < TPolonaise_inverse::OpcodeCount; ++k) op[k] = Unfused;
    op[2] = Skip;
    op[3] = Non;
    op[4] = PlusMinus;
    op[20] = Abs;
    // The two-operand keywords from "et" to "/", in table order.
    const Op twoOperands[] = {Et, Ou, Exo, Sans, Net, Nou, Nexo, Nsans, Lt,  Eq, Gt,
                              Ge, Ge, Le,  Le,   Ne,  Ne,  Add,  Sub,   Mul, Div};
    for (int i = 0; i < 21; ++i) {
      op[21 + i] = twoOperands[i];
      binary[21 + i] = true;
    }
    // The extended language; log, log2, mod, atan2 and hypot call their
    // handlers.
    using namespace extended;
    const std::pair<Word, Op> inline_[] = {{kSqrt, Sqrt},     {kFloor, Floor}, {kCeil, Ceil},    {kTrunc, Trunc},
                                           {kRound, Round},   {kFrac, Frac},   {kSign, Sign},    {kRecip, Recip},
                                           {kSquare, Square}, {kMin, Min},     {kMax, Max},      {kDrop, Drop},
                                           {kSwap, Swap},     {kDup, Dup},     {kChoice, Select}};
    for (const auto& [word, instruction] : inline_) op[Opcode(word)] = instruction;
    for (Word w : {kMod, kAtan2, kHypot}) under[Opcode(w)] = true;
  }
};
inline constexpr Table kTable;
static_assert(kTable.op[21] == Et && kTable.op[33] == Ge && kTable.op[37] == Ne && kTable.op[41] == Div);

// Whether a keyword's handler may raise a fault flag and still return a
// number (the factorial, powers and roots): the flags are read after it. The
// others, given a number, raise none unless they return an infinity or a NaN;
// their operand is tested instead.
constexpr bool FlagsAfter(int keyword) { return keyword == 19 || keyword == 42 || keyword == 43; }

// One step of a pure program put in another order.
struct Item {
  int keyword;  // 0: a push
  int pos;      // the operand of a push
  bool swapped; // a two-operand operator whose operands come in the other order
};

// How a pure program is put in another order: for the fused form, the operand
// with the longer chain of operations is computed last (it stays in the
// register holding the top); for machine code, the operand that needs more
// registers is computed first, so that the stack stays shallow.
enum class Order { LongerChainLast, MoreRegistersFirst };

// The steps of a pure program (its operand references and constant pool
// given) in the given order, into items; false, items empty, when that is the
// order written.
bool Reordered(const std::vector<int>& opcodes, const std::vector<int>& refs, const T_Vecteur1_extended& constants,
               Order order, std::vector<Item>& items);

// Whether a double holds *v exactly (zeros and normal doubles).
bool HeldByDouble(const TExtended* v);

} // namespace polonaise::fused
