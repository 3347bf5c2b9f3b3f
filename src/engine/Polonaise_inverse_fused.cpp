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
// those of the step list. A division by zero or an error recorded by a
// handler makes Run start again step by step, which records the error.
//
// Faults are found without reading the flags, which would wait for all the
// arithmetic in flight: in round-to-nearest an overflow leaves an infinity
// and an invalid operation a NaN, and arithmetic carries them to the result;
// only a comparison, a fuzzy clamp, a division or a handler can make one
// vanish. So the operands of comparisons, the values clamped, the divisors,
// the operands of handlers and the result are tested, and the flags are read
// only after the few handlers that may raise one and still return a number
// (FlagsAfter). The tests raise no flag of their own (op::Finite). When one
// fails, the step run does the run again and finds the first fault and its
// state; the flags it then finds are the caller's or those of a fault it
// meets too (a program put in another order computes nothing ahead of a
// division that can stop the step run: see Reordered). The stack elements
// above the top, which the step list leaves holding consumed operands, are
// not kept in step.
#include <polonaise/Polonaise_inverse.h>

#include <utility>

#include "engine/EngineImpl.h"
#include "engine/FusedForm.h"
#include "engine/Operators.h"
#include "numeric/FpuFlags.h"

namespace polonaise {

namespace {

using fused::Op;

// Computes the two-operand operator Name into t; false, t unchanged, where a
// non-finite operand or value could vanish (a comparison, a clamp, a
// divisor) or the divisor is zero.
template <Op Name>
inline bool Checked(TExtended l, TExtended f, TExtended& t) noexcept {
  using namespace fused;
  if constexpr (Name == Div) {
    if (!op::NonzeroFinite(f)) return false;
    t = op::Div(l, f);
  } else if constexpr (Name == Add || Name == Sub || Name == Mul) {
    t = Name == Add ? op::Add(l, f) : Name == Sub ? op::Sub(l, f) : op::Mul(l, f);
  } else if constexpr (Name >= Lt && Name <= Ne) {
    if (!op::Finite(l) || !op::Finite(f)) return false;
    t = Name == Lt   ? op::Lt(l, f)
        : Name == Eq ? op::Eq(l, f)
        : Name == Gt ? op::Gt(l, f)
        : Name == Ge ? op::Ge(l, f)
        : Name == Le ? op::Le(l, f)
                     : op::Ne(l, f);
  } else {
    const TExtended v = Name == Et     ? op::EtValue(l, f)
                        : Name == Ou   ? op::OuValue(l, f)
                        : Name == Exo  ? op::ExoValue(l, f)
                        : Name == Sans ? op::SansValue(l, f)
                        : Name == Net  ? op::NetValue(l, f)
                        : Name == Nou  ? op::NouValue(l, f)
                        : Name == Nexo ? op::NexoValue(l, f)
                                       : op::NsansValue(l, f);
    if (!op::Finite(v)) return false;
    t = op::ClampHighLow(v);
  }
  return true;
}

// The choice of "x a c si" into t, which holds c; false, t unchanged, where
// one of the three is not a number (a value dropped could hide a fault).
inline bool Selected(TExtended& t, TExtended a, TExtended x) noexcept {
  if (!op::Finite(t) || !op::Finite(a) || !op::Finite(x)) return false;
  t = op::Choice(t, a, x);
  return true;
}

} // namespace

[[gnu::aligned(64)]] TExtended TEngineImpl::RunFused(TPolonaise_inverse& e, bool& Done) { // (aligned: see StepRun)
  using namespace fused;
  // Flags left by the caller only make the first handler hand the run to the
  // step run, which clears them.
  const TRunning running(e, true); // a handler's error is left to the step run
  TExtended* const bottom = e.FFusedCalls ? e.FStack.data() : e.FScratch.data();
  TExtended* below = bottom;    // memory holds the values under t and u, up to below[-1]
  TExtended t = 0.0L, u = 0.0L; // the top of the stack and the value under it, in registers
  for (const TFusedStep* next = e.FFused.data();;) {
    const TFusedStep* const ip = next++;
    switch (ip->op) {
    case End:
      if (!op::Finite(t)) {
        Done = false;
        return 0.0L;
      }
      Done = true;
      return e.Finished(t); // still in its register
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
      if (!FlagsAfter(ip->keyword) && !op::Finite(t)) { // a handler could make it vanish
        Done = false;
        return 0.0L;
      }
      // The handler sees the stack as the step list would leave it.
      if (ip->deep) *below++ = u;
      *below = t;
      e.FTop = static_cast<int>(below - bottom);
      e.FPC = ip->at.step;
      e.FOperandPos = ip->at.pos;
      if (kTable.under[ip->keyword] && !op::Finite(below[-1])) {
        Done = false;
        return 0.0L;
      }
      (e.*HandlerOf(e, ip->keyword))();
      if (e.FAbandoned ||
          (FlagsAfter(ip->keyword) && fpu::Pending())) { // an error, or a flag raised by the handler or before it
        Done = false;
        return 0.0L;
      }
      below = bottom + e.FTop;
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
      t = op::NonValue(t);
      if (!op::Finite(t)) {
        Done = false;
        return 0.0L;
      }
      t = op::ClampLowHigh(t);
      break;
      // The extended language. A value that a word could make vanish (a
      // comparison, a divisor, a value dropped) is tested first; a square
      // root of a negative number or an inverse of zero is left to the step
      // run, which records the error.
    case Sqrt:
      if (real::IsLess(t, 0.0L)) {
        Done = false;
        return 0.0L;
      }
      t = op::Sqrt(t);
      break;
#define POLONAISE_FUNCTION(Name)                                                                                       \
  case Name:                                                                                                           \
    t = op::Name(t);                                                                                                   \
    break;
      POLONAISE_FUNCTION(Floor)
      POLONAISE_FUNCTION(Ceil)
      POLONAISE_FUNCTION(Trunc)
      POLONAISE_FUNCTION(Round)
      POLONAISE_FUNCTION(Frac)
      POLONAISE_FUNCTION(Square)
#undef POLONAISE_FUNCTION
    case Sign:
      if (!op::Finite(t)) {
        Done = false;
        return 0.0L;
      }
      t = op::Sign(t);
      break;
    case Recip:
      if (!op::NonzeroFinite(t)) {
        Done = false;
        return 0.0L;
      }
      t = op::Recip(t);
      break;
    case Dup:
      u = t;
      break;
    case DupSpill:
      *below++ = u;
      u = t;
      break;
    case Swap: // t goes under u in memory (exchanging t and u would cost the other forms an exchange each)
      *below++ = t;
      t = u;
      break;
    case SwapMemory:
      std::swap(t, below[-1]);
      break;
#define POLONAISE_UNDER(Case, F, Compute)                                                                              \
  case Case: {                                                                                                         \
    const TExtended f = F;                                                                                             \
    if (!op::Finite(t) || !op::Finite(f)) {                                                                            \
      Done = false;                                                                                                    \
      return 0.0L;                                                                                                     \
    }                                                                                                                  \
    t = Compute;                                                                                                       \
    break;                                                                                                             \
  }
      POLONAISE_UNDER(Min, u, op::Min(t, f))
      POLONAISE_UNDER(MinMemory, *--below, op::Min(t, f))
      POLONAISE_UNDER(Max, u, op::Max(t, f))
      POLONAISE_UNDER(MaxMemory, *--below, op::Max(t, f))
      POLONAISE_UNDER(Drop, u, f)
      POLONAISE_UNDER(DropMemory, *--below, f)
#undef POLONAISE_UNDER
    case Select:
      if (!Selected(t, u, *--below)) {
        Done = false;
        return 0.0L;
      }
      break;
    case SelectMemory: {
      const TExtended a = *--below;
      if (!Selected(t, a, *--below)) {
        Done = false;
        return 0.0L;
      }
      break;
    }
    // Each form reads L and F, gives up where a fault could vanish or on a
    // division by zero (error 18, recorded by the step run), and computes.
#define POLONAISE_FORM(Name, Case, Before, L, F)                                                                       \
  case Case: {                                                                                                         \
    Before;                                                                                                            \
    const TExtended l = L, f = F;                                                                                      \
    if (!Checked<Name>(l, f, t)) {                                                                                     \
      Done = false;                                                                                                    \
      return 0.0L;                                                                                                     \
    }                                                                                                                  \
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
