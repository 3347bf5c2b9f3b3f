// The fused form of a compiled program, derived from the step list at Compile
// (Polonaise_inverse_fused_build.cpp): what Run executes.
//
// The top of the stack, and the value under it while it has one, stay in
// registers; the pushes that an operator consumes at once are fused into it
// ("x 2 +" and "x y +" are one instruction each), and a constant that a
// double holds exactly is read as a double, which is much cheaper to load than
// an extended. The pure operators (arithmetic, comparisons, fuzzy logic) are
// computed inline with the same rounded operations as their handlers; any
// other operator calls its handler with FStack, FTop, FPC and FOperandPos as
// the step list would have them. So results and error records are bit for bit
// those of the step list. A division by zero or a floating-point fault makes
// Run start again step by step, which records the error, or finds the fault
// and its state. The stack elements above the top, which the step list leaves
// holding consumed operands, are not kept in step.
#include <polonaise/Polonaise_inverse.h>

#include <optional>

#include "engine/FusedForm.h"
#include "engine/Operators.h"
#include "numeric/FpuFlags.h"

namespace polonaise {

long double TPolonaise_inverse::RunFused(bool& Done) {
  using namespace fused;
  // Flags left by the caller would make a handler's SetError see a fault of
  // this run: they are put aside while it lasts. Without handlers they are
  // only seen at the end, where the step run takes over: that costs one
  // slower run, while reading the flags here would make every run wait for
  // the arithmetic before it.
  std::optional<fpu::KeptFlags> kept;
  if (FFusedCalls) kept.emplace();
  const TRunning running(*this); // a handler's SetError looks for earlier faults
  long double* const bottom = FFusedCalls ? FStack.data() : FScratch.data();
  long double* below = bottom;    // memory holds the values under t and u, up to below[-1]
  long double t = 0.0L, u = 0.0L; // the top of the stack and the value under it, in registers
  for (const TFusedStep* next = FFused.data();;) {
    const TFusedStep* const ip = next++;
    switch (ip->op) {
    case End:
      FStack[0] = t; // stored before the flags are read
      // Inline operators compute only with the x87 unit, handlers may use SSE too.
      if (FFusedCalls ? fpu::Pending() : fpu::PendingX87()) {
        Done = false;
        return 0.0L;
      }
      FTop = 0;
      FPC = static_cast<int>(FOpcodes.size()) - 1;
      FOperandPos = static_cast<int>(FOperandRefs.size()) - 1;
      Done = true;
      return t; // still in its register
    case PushSpill:
      *below++ = u;
      [[fallthrough]];
    case Push:
      u = t;
      t = *ip->operand.wide;
      break;
    case PushSpillNarrow:
      *below++ = u;
      [[fallthrough]];
    case PushNarrow:
      u = t;
      t = ip->operand.narrow;
      break;
    case Call:
      // The handler sees the stack as the step list would leave it.
      if (ip->deep) *below++ = u;
      *below = t;
      FTop = static_cast<int>(below - bottom);
      FPC = ip->at.step;
      FOperandPos = ip->at.pos;
      (this->*FHandlers[ip->keyword])();
      if (FPC != ip->at.step) { // the handler recorded an error and stopped the run
        Done = true;
        return *bottom;
      }
      below = bottom + FTop;
      t = *below;
      u = t; // (unused, but nothing is left live across the call)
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
      // Each form reads L and F, gives up on a division by zero (error 18,
      // recorded by the step run) or by a NaN (its fault, raised by the step
      // run), and computes.
#define POLONAISE_FORM(Name, Case, Before, L, F)                                                                       \
  case Case: {                                                                                                         \
    Before;                                                                                                            \
    const long double l = L, f = F;                                                                                    \
    if (Name == Div && (f == 0.0L || std::isnan(f))) {                                                                 \
      Done = false;                                                                                                    \
      return 0.0L;                                                                                                     \
    }                                                                                                                  \
    t = op::Name(l, f);                                                                                                \
    break;                                                                                                             \
  }
#define POLONAISE_CASES(Name)                                                                                          \
  POLONAISE_FORM(Name, Name, , t, u)                                                                                   \
  POLONAISE_FORM(Name, Name##Memory, , t, *--below)                                                                    \
  POLONAISE_FORM(Name, Name##Swapped, , u, t)                                                                          \
  POLONAISE_FORM(Name, Name##SwappedMemory, , *--below, t)                                                             \
  POLONAISE_FORM(Name, Name##Pushed, , *ip->operand.wide, t)                                                           \
  POLONAISE_FORM(Name, Name##PushedNarrow, , ip->operand.narrow, t)                                                    \
  POLONAISE_FORM(Name, Name##PushedSwapped, , t, *ip->operand.wide)                                                    \
  POLONAISE_FORM(Name, Name##PushedSwappedNarrow, , t, ip->operand.narrow)                                             \
  POLONAISE_PAIRS(Name, Pair, u = t)                                                                                   \
  POLONAISE_PAIRS(Name, PairSpill, *below++ = u; u = t)
#define POLONAISE_PAIRS(Name, Pair, Before)                                                                            \
  POLONAISE_FORM(Name, Name##Pair, Before, *ip->operand2.wide, *ip->operand.wide)                                      \
  POLONAISE_FORM(Name, Name##Pair##NarrowF, Before, *ip->operand2.wide, ip->operand.narrow)                            \
  POLONAISE_FORM(Name, Name##Pair##NarrowL, Before, ip->operand2.narrow, *ip->operand.wide)                            \
  POLONAISE_FORM(Name, Name##Pair##Narrow, Before, ip->operand2.narrow, ip->operand.narrow)
      POLONAISE_BINARY_OPS(POLONAISE_CASES)
#undef POLONAISE_CASES
#undef POLONAISE_PAIRS
#undef POLONAISE_FORM
    default:
      __builtin_unreachable(); // every instruction is one of the above
    }
  }
}

} // namespace polonaise
