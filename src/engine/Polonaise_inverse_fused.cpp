// The fused form of a compiled program: a faster way to run programs made of
// pushes and pure operators (arithmetic, comparisons, fuzzy logic), derived
// from the step list at Compile.
//
// The top of the stack stays in a register and each push that an operator
// consumes at once is fused into it ("x 2 +" is one instruction). Every
// operator computes the same rounded operations in the same order as its
// handler, so results are bit for bit those of the step list. Whatever the
// fused form cannot finish exactly as the handlers would (a division by zero,
// which records an error, or a floating-point fault) makes Run start again
// step by step, which records the error or finds the fault with its state.
// After a fused run the stack holds the result in element 0; its other
// elements are not written.
#include <polonaise/Polonaise_inverse.h>

#include "engine/Operators.h"
#include "numeric/FpuFlags.h"

namespace polonaise {

namespace {

// The pure two-operand operators, each with a form that takes its first
// operand from the stack and one that takes the value pushed just before.
#define POLONAISE_BINARY_OPS(F)                                                                                        \
  F(Add) F(Sub) F(Mul) F(Lt) F(Eq) F(Gt) F(Ge) F(Le) F(Ne) F(Et) F(Ou) F(Exo) F(Sans) F(Net) F(Nou) F(Nexo) F(Nsans)

enum Fused : unsigned char {
  End,
  Push,
  PlusMinus,
  Abs,
  Non,
  Div,
  DivPushed,
  DivPair,
#define POLONAISE_ENUM(Name) Name, Name##Pushed, Name##Pair,
  POLONAISE_BINARY_OPS(POLONAISE_ENUM)
#undef POLONAISE_ENUM
      Skip = 0xFE,    // "nul": no instruction at all
  Unsupported = 0xFF, // an operator with its own handler only
};

// The fused instruction of each keyword index: alone (after a value on the
// stack), right after a push, and right after two pushes.
struct FusedTable {
  unsigned char alone[TPolonaise_inverse::KeywordCount];
  unsigned char pushed[TPolonaise_inverse::KeywordCount];
  unsigned char pair[TPolonaise_inverse::KeywordCount];

  constexpr void Bind(int k, Fused a, Fused p) {
    alone[k] = a;
    pushed[k] = p;
    pair[k] = p == Unsupported ? static_cast<unsigned char>(Unsupported) : static_cast<unsigned char>(p + 1);
  }
  constexpr FusedTable() : alone(), pushed(), pair() {
    for (int k = 0; k < TPolonaise_inverse::KeywordCount; ++k) Bind(k, Unsupported, Unsupported);
    Bind(2, Skip, Unsupported);
    Bind(3, Non, Unsupported);
    Bind(4, PlusMinus, Unsupported);
    Bind(20, Abs, Unsupported);
    Bind(21, Et, EtPushed);
    Bind(22, Ou, OuPushed);
    Bind(23, Exo, ExoPushed);
    Bind(24, Sans, SansPushed);
    Bind(25, Net, NetPushed);
    Bind(26, Nou, NouPushed);
    Bind(27, Nexo, NexoPushed);
    Bind(28, Nsans, NsansPushed);
    Bind(29, Lt, LtPushed);
    Bind(30, Eq, EqPushed);
    Bind(31, Gt, GtPushed);
    Bind(32, Ge, GePushed);
    Bind(33, Ge, GePushed);
    Bind(34, Le, LePushed);
    Bind(35, Le, LePushed);
    Bind(36, Ne, NePushed);
    Bind(37, Ne, NePushed);
    Bind(38, Add, AddPushed);
    Bind(39, Sub, SubPushed);
    Bind(40, Mul, MulPushed);
    Bind(41, Div, DivPushed);
  }
};
constexpr FusedTable kFused;
static_assert(kFused.pair[38] == AddPair && kFused.pair[41] == DivPair);

} // namespace

void TPolonaise_inverse::BuildFusedProgram() {
  FFused.clear();
  const std::size_t n = FOpcodes.size();
  FFused.reserve(n + 1);
  std::size_t ref = 0;
  auto next = [&] {
    const int r = FOperandRefs[ref++];
    return r >= 0 ? &FValues[static_cast<std::size_t>(r)] : &FConstants[static_cast<std::size_t>(-r)];
  };
  auto opcode = [&](std::size_t s) { return s < n ? FOpcodes[s] : 1; }; // 1: never fused
  for (std::size_t s = 0; s < n; ++s) {
    const int k = FOpcodes[s];
    if (k == 0) {
      // Two pushes and an operator, a push and an operator, or a lone push.
      if (opcode(s + 1) == 0 && kFused.pair[opcode(s + 2)] != Unsupported) {
        const long double* x = next();
        FFused.push_back({kFused.pair[opcode(s + 2)], x, next()});
        s += 2;
      } else if (kFused.pushed[opcode(s + 1)] != Unsupported) {
        FFused.push_back({kFused.pushed[opcode(s + 1)], next(), nullptr});
        s += 1;
      } else {
        FFused.push_back({Push, next(), nullptr});
      }
      continue;
    }
    const unsigned char f = kFused.alone[k];
    if (f == Unsupported) {
      FFused.clear();
      return;
    }
    if (f != Skip) FFused.push_back({f, nullptr, nullptr});
  }
  FFused.push_back({End, nullptr, nullptr});
  FScratch.assign(FStack.size() + 1, 0.0L);
}

bool TPolonaise_inverse::RunFused(long double& Result) {
  // Only x87 arithmetic runs here, so its status word alone tells a fault.
  if (fpu::PendingX87()) fpu::Clear();
  long double* below = FScratch.data(); // the values under the top; [0] takes the first spill
  long double t = 0.0L;                 // the top of the stack, kept in a register
  for (const TFusedStep* ip = FFused.data();; ++ip) {
    switch (ip->op) {
    case End:
      FStack[0] = t; // stored before the flags are read
      if (fpu::PendingX87()) return false;
      FTop = 0;
      FPC = static_cast<int>(FOpcodes.size()) - 1;
      FOperandPos = static_cast<int>(FOperandRefs.size()) - 1;
      Result = FStack[0];
      return true;
    case Push:
      *++below = t;
      t = *ip->operand;
      break;
    case PlusMinus:
      t = op::PlusMinus(t);
      break;
    case Abs:
      t = op::Abs(t);
      break;
    case Non:
      t = op::Non(t);
      break;
    case Div:
      if (*below == 0.0L) return false; // error 18: recorded by the step run
      t = op::Div(t, *below--);
      break;
    case DivPushed:
      if (t == 0.0L) return false;
      t = op::Div(*ip->operand, t);
      break;
    case DivPair:
      if (*ip->operand == 0.0L) return false;
      *++below = t;
      t = op::Div(*ip->operand2, *ip->operand);
      break;
#define POLONAISE_CASES(Name)                                                                                          \
  case Name:                                                                                                           \
    t = op::Name(t, *below--);                                                                                         \
    break;                                                                                                             \
  case Name##Pushed:                                                                                                   \
    t = op::Name(*ip->operand, t);                                                                                     \
    break;                                                                                                             \
  case Name##Pair:                                                                                                     \
    *++below = t;                                                                                                      \
    t = op::Name(*ip->operand2, *ip->operand);                                                                         \
    break;
      POLONAISE_BINARY_OPS(POLONAISE_CASES)
#undef POLONAISE_CASES
    default:
      __builtin_unreachable(); // every instruction is one of the above
    }
  }
}

} // namespace polonaise
