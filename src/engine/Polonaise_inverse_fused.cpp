// The fused form of a compiled program, derived from the step list at Compile:
// what Run executes.
//
// The top of the stack stays in a register, the values under it in FStack
// where the step list keeps them, and the pushes that an operator consumes at
// once are fused into it ("x 2 +" and "x y +" are one instruction each). The
// pure operators (arithmetic, comparisons, fuzzy logic) are computed inline
// with the same rounded operations, in the same order, as their handlers; any
// other operator calls its handler with FStack, FTop, FPC and FOperandPos as
// the step list would have them. So results and error records are bit for bit
// those of the step list. A division by zero or a floating-point fault makes
// Run start again step by step, which records the error, or finds the fault
// and its state. The stack elements above the top, which the step list leaves
// holding consumed operands, are not kept in step.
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
  Load, // the program's first push: nothing under it yet
  Push,
  Call, // an operator with its own handler
  PlusMinus,
  Abs,
  Non,
  Div,
  DivPushed,
  DivPair,
#define POLONAISE_ENUM(Name) Name, Name##Pushed, Name##Pair,
  POLONAISE_BINARY_OPS(POLONAISE_ENUM)
#undef POLONAISE_ENUM
      Skip = 0xFE, // "nul": no instruction at all
  Unfused = 0xFF,  // no fused form: a call of the handler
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
    pair[k] = p == Unfused ? static_cast<unsigned char>(Unfused) : static_cast<unsigned char>(p + 1);
  }
  constexpr FusedTable() : alone(), pushed(), pair() {
    for (int k = 0; k < TPolonaise_inverse::KeywordCount; ++k) Bind(k, Unfused, Unfused);
    Bind(2, Skip, Unfused);
    Bind(3, Non, Unfused);
    Bind(4, PlusMinus, Unfused);
    Bind(20, Abs, Unfused);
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
  FFusedCalls = false;
  const std::size_t n = FOpcodes.size();
  FFused.reserve(n + 1);
  std::size_t ref = 0;
  auto next = [&] {
    const int r = FOperandRefs[ref++];
    return r >= 0 ? &FValues[static_cast<std::size_t>(r)] : &FConstants[static_cast<std::size_t>(-r)];
  };
  auto opcode = [&](std::size_t s) { return s < n ? FOpcodes[s] : 1; }; // 1: never fused
  FFused.push_back({Load, 0, next(), {}});                              // a program starts with a push
  for (std::size_t s = 1; s < n; ++s) {
    const int k = FOpcodes[s];
    if (k == 0) {
      // Two pushes and an operator, a push and an operator, or a lone push.
      if (opcode(s + 1) == 0 && kFused.pair[opcode(s + 2)] != Unfused) {
        const long double* x = next();
        TFusedStep step{kFused.pair[opcode(s + 2)], 0, x, {}};
        step.operand2 = next();
        FFused.push_back(step);
        s += 2;
      } else if (kFused.pushed[opcode(s + 1)] != Unfused) {
        FFused.push_back({kFused.pushed[opcode(s + 1)], 0, next(), {}});
        s += 1;
      } else {
        FFused.push_back({Push, 0, next(), {}});
      }
      continue;
    }
    const unsigned char f = kFused.alone[k];
    if (f == Skip) continue;
    if (f != Unfused) {
      FFused.push_back({f, 0, nullptr, {}});
      continue;
    }
    TFusedStep call{Call, static_cast<unsigned char>(k), nullptr, {}};
    call.at = {static_cast<int>(s), static_cast<int>(ref) - 1};
    FFused.push_back(call);
    FFusedCalls = true;
  }
  FFused.push_back({End, 0, nullptr, {}});
}

bool TPolonaise_inverse::RunFused(long double& Result) {
  // Flags left by the caller: inline operators compute only with the x87
  // unit, handlers may use SSE too.
  if (FFusedCalls ? fpu::Pending() : fpu::PendingX87()) fpu::Clear();
  const TRunning running(*this); // a handler's SetError looks for earlier faults
  long double* const bottom = FStack.data();
  long double* below = bottom; // the slot of the top: the values under it end just before
  long double t = 0.0L;        // the top of the stack, kept in a register
  for (const TFusedStep* ip = FFused.data();; ++ip) {
    switch (ip->op) {
    case End:
      *bottom = t; // stored before the flags are read
      if (FFusedCalls ? fpu::Pending() : fpu::PendingX87()) return false;
      FTop = 0;
      FPC = static_cast<int>(FOpcodes.size()) - 1;
      FOperandPos = static_cast<int>(FOperandRefs.size()) - 1;
      Result = *bottom;
      return true;
    case Load:
      t = *ip->operand;
      break;
    case Push:
      *below++ = t;
      t = *ip->operand;
      break;
    case Call:
      *below = t;
      FTop = static_cast<int>(below - bottom);
      FPC = ip->at.step;
      FOperandPos = ip->at.pos;
      (this->*FHandlers[ip->keyword])();
      if (FPC != ip->at.step) { // the handler recorded an error and stopped the run
        Result = *bottom;
        return true;
      }
      below = bottom + FTop;
      t = *below;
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
      if (below[-1] == 0.0L) return false; // error 18: recorded by the step run
      t = op::Div(t, *--below);
      break;
    case DivPushed:
      if (t == 0.0L) return false;
      t = op::Div(*ip->operand, t);
      break;
    case DivPair:
      if (*ip->operand == 0.0L) return false;
      *below++ = t;
      t = op::Div(*ip->operand2, *ip->operand);
      break;
#define POLONAISE_CASES(Name)                                                                                          \
  case Name:                                                                                                           \
    t = op::Name(t, *--below);                                                                                         \
    break;                                                                                                             \
  case Name##Pushed:                                                                                                   \
    t = op::Name(*ip->operand, t);                                                                                     \
    break;                                                                                                             \
  case Name##Pair:                                                                                                     \
    *below++ = t;                                                                                                      \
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
