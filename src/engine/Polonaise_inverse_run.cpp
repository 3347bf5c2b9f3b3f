// The evaluator: binding values, the run loop, and fault detection.
#include <polonaise/Polonaise_inverse.h>

#include <cmath>
#include <cstring>

#include <polonaise/FloatingPointFault.h>
#include <polonaise/NumberText.h>
#include <polonaise/StringListUtil.h>

#include "engine/EngineImpl.h"
#include "engine/NativeCode.h"
#include "numeric/FpuEnvironment.h"
#include "numeric/FpuFlags.h"
#include "numeric/Real.h"

namespace polonaise {

namespace {
// A number of values as ErrorIndex() reports it: at most MaxInt.
int CountIndex(std::size_t count) noexcept {
  return count > static_cast<std::size_t>(TPolonaise_inverse::MaxInt) ? TPolonaise_inverse::MaxInt
                                                                      : static_cast<int>(count);
}
} // namespace

void TPolonaise_inverse::Evaluate(const std::string& ValuesText, std::string& ResultText) {
  const fpu::Environment environment;
  if (const std::size_t count = CountTokens(ValuesText); count != FValues.size()) {
    TEngineImpl::SetErrorAt(*this, 5, TErrorPlace::ValueCount, CountIndex(count));
    ResultText.assign(1, '0'); // (assigning the literal trips a GCC 12 false -Wrestrict)
    return;
  }
  TokenReader reader(ValuesText);
  std::string_view token;
  for (std::size_t i = 0; reader.Next(token); ++i) {
    TExtended value;
    const bool ok = TextToExtended(token, value) == 0;
    FValues[i] = value;
    if (!ok) {
      TEngineImpl::SetErrorAt(*this, 5, TErrorPlace::Value, CountIndex(i));
      ResultText.assign(1, '0'); // (assigning the literal trips a GCC 12 false -Wrestrict)
      return;
    }
  }
  ExtendedToText(Run(), ResultText);
}

inline void TEngineImpl::CountFusedRun(TPolonaise_inverse& e) {
  if (e.FNativeCountdown > 0 && --e.FNativeCountdown == 0) BuildNativeProgram(e);
}

// The caller's modes are put aside for the run (Modes); its fault flags stay
// as they were unless the run ends with a fault. The fused form reads no flag
// before it starts: when it hands the run over, the flags it finds are the
// caller's (or its own, when a fault is what made it hand over).
// Run with the engine's floating-point modes in place: inlined into Run,
// whose common path is then this and nothing else.
[[gnu::always_inline]] inline TExtended TEngineImpl::RunInModes(TPolonaise_inverse& e, const TExtended* Values) {
  if (e.FFused.empty()) return RunStepsKeepingFlags(e);
  if (e.FNative) {
    bool done;
    const TExtended result = RunNative(e, Values, done);
    if (done) return e.Finished(result);
  } else {
    bool done;
    const TExtended result = RunFused(e, done);
    CountFusedRun(e);
    if (done) return result;
  }
  return e.RunStepsAfterFastRun();
}

// The step run after a fast run handed over: the flags it finds are the
// caller's (or raised by the fault that made it hand over).
TExtended TPolonaise_inverse::RunStepsAfterFastRun() {
  const int seen = fpu::Pending();
  if (seen) fpu::Clear();
  const TExtended stepwise = TEngineImpl::StepRun(*this); // a fault leaves with no fault flag raised
  if (seen) fpu::Raise(seen);
  return stepwise;
}

// Run for a caller whose modes are not the engine's: they are put aside for
// the run and given back on every way out.
[[gnu::noinline]] TExtended TEngineImpl::RunInOtherModes(TPolonaise_inverse& e, const TExtended* Values) {
  const fpu::Modes modes(e.FFusedCalls);
  return RunInModes(e, Values);
}

// Run off its common path (inline in the header): machine code that calls
// handlers, the fused form, the step run, an error recorded, or modes other
// than the engine's.
[[gnu::noinline]] TExtended TPolonaise_inverse::RunOtherwise() {
  if (FError || !FRunnable) return 0.0L;
  // The fast runs test values for faults, which needs round-to-nearest and
  // masked faults. The caller's modes are nearly always the engine's: then
  // nothing is put aside, and nothing stands between the run and its result.
  if (!fpu::Modes::AreRight(FFusedCalls)) return TEngineImpl::RunInOtherModes(*this, FValues.data());
  return TEngineImpl::RunInModes(*this, FValues.data());
}

// Run(Values) off its inline path: the values are bound for the run, and
// those bound before come back unless the run records an error (a fault
// leaves by its exception): the error's state, and a Run() after it, find
// the values that made it.
TExtended TPolonaise_inverse::RunOtherwise(std::span<const TExtended> Values) {
  if (FError || !FRunnable) return 0.0L;
  if (Values.size() != FValues.size()) {
    TEngineImpl::SetErrorAt(*this, 5, TErrorPlace::ValueCount, CountIndex(Values.size()));
    return 0.0L;
  }
  FSavedValues.assign(FValues.begin(), FValues.end());
  std::copy(Values.begin(), Values.end(), FValues.begin());
  const TExtended result = RunOtherwise();
  if (!FError) std::copy(FSavedValues.begin(), FSavedValues.end(), FValues.begin());
  return result;
}

// The result that Run(Values) left to Stack(): its machine code run again on
// the same values, in the engine's modes, gives the same bits; the caller's
// modes and flags are given back.
void TPolonaise_inverse::WritePendingResult() const noexcept {
  auto& e = const_cast<TPolonaise_inverse&>(*this); // (pending only after a Run of a mutable engine)
  e.FResultPending = false;
  const fpu::Environment environment;
  e.FStack[0] = e.FPureCode(e.FPendingValues.data(), e.FPureMemory, &e, e.FPureConstants);
}

std::size_t TPolonaise_inverse::Run(std::span<const TExtended> Rows, std::span<TExtended> Results) {
  FRowFault.reset();
  if (FError || !FRunnable) return 0;
  const std::size_t width = FValues.size();
  if (Rows.size() != Results.size() * width) {
    TEngineImpl::SetErrorAt(*this, 5, TErrorPlace::ValueCount, CountIndex(Rows.size()));
    return 0;
  }
  if (Results.empty()) return 0;
  // The machine code of a pure program in the engine's modes: nothing to put
  // aside, since a row it finishes raised no fault. A row it does not finish
  // may have raised x87 flags: the caller's, read before, are put back for
  // the rows that follow. (Only the x87 unit's: the code computes there, and
  // the library functions it calls see only operands in their range, where
  // they raise no fault flag, as in every finished row. Each read of a status
  // register costs about as much as a short row.) The last row's result goes
  // from its register to the run state.
  std::size_t first = 0;
  if (FPureCode && EngineModesInPlace()) {
    const std::uint16_t callers = fpu::HardwareFaults();
    const std::size_t last = Results.size() - 1;
    first = last ? TEngineImpl::RunPureRows(*this, Rows.data(), Results.first(last)) : 0;
    if (first == last) {
      const TExtended* const row = Rows.data() + last * width;
      const TExtended result = FPureCode(row, FPureMemory, this, FPureConstants);
      if (result == result) {
        Results[last] = result;
        TEngineImpl::Bind(*this, row);
        FinishedLater(result, row);
        return Results.size();
      }
    }
    fpu::RestoreHardwareFaults(callers);
  }
  const fpu::Modes modes(FFusedCalls);
  const fpu::KeptFlags kept; // a fault met is not raised: the caller's flags come back as they were
  std::size_t done = 0;
  const TExtended last =
      TEngineImpl::RunRows(*this, Rows.data() + first * width, Results.size() - first, Results.data() + first, done);
  done += first;
  if (done == Results.size() && FNative) { // (the other runs bound their row and left the state)
    TEngineImpl::Bind(*this, Rows.data() + (done - 1) * width);
    Finished(last);
  }
  return done;
}

std::size_t TEngineImpl::RunPureRows(TPolonaise_inverse& e, const TExtended* Rows,
                                     std::span<TExtended> Results) noexcept {
  const std::size_t width = e.FValues.size();
  const auto code = e.FPureCode;
  TExtended* const memory = e.FPureMemory;
  const TExtended* const constants = e.FPureConstants;
  std::size_t i = 0;
  for (const TExtended* row = Rows; i < Results.size(); ++i, row += width) {
    const TExtended result = code(row, memory, &e, constants);
    if (result != result) break; // (a NaN: the step run must do the run instead)
    Results[i] = result;
  }
  return i;
}

void TEngineImpl::Bind(TPolonaise_inverse& e, const TExtended* Row) noexcept {
  void* const to = e.FValues.data();
  switch (const std::size_t n = e.FValues.size()) { // (a few values copied in place)
  case 0:
    break;
  case 1:
    std::memcpy(to, Row, sizeof(TExtended));
    break;
  case 2:
    std::memcpy(to, Row, 2 * sizeof(TExtended));
    break;
  default:
    std::memcpy(to, Row, n * sizeof(TExtended));
  }
}

// The rows in turn, Done counting those that ran without an error or a fault;
// the last result. The machine code reads each row where it lies and leaves
// the run state to the caller; the other runs bind the row first.
TExtended TEngineImpl::RunRows(TPolonaise_inverse& e, const TExtended* Rows, std::size_t Count, TExtended* Results,
                               std::size_t& Done) {
  const std::size_t width = e.FValues.size();
  TExtended result = 0.0L;
  for (std::size_t i = 0; i < Count; ++i) {
    const TExtended* const row = Rows + i * width;
    bool done = false;
    if (e.FNative) {
      result = RunNative(e, row, done);
      if (!done) Bind(e, row);
    } else {
      Bind(e, row);
      if (!e.FFused.empty()) {
        result = RunFused(e, done);
        CountFusedRun(e);
      }
    }
    if (!done) {
      // The step run finds the error or the fault, from flags of its own.
      if (fpu::Pending()) fpu::Clear();
      try {
        result = StepRun(e);
      } catch (const FloatingPointFault& fault) {
        e.FRowFault = fault.kind();
        return result;
      }
      if (e.FError) return result;
    }
    Results[i] = result;
    Done = i + 1;
  }
  return result;
}

TExtended TPolonaise_inverse::RunSteps() {
  if (FError || !FRunnable) return 0.0L;
  const fpu::Modes modes(true);
  return TEngineImpl::RunStepsKeepingFlags(*this);
}

TExtended TEngineImpl::RunStepsKeepingFlags(TPolonaise_inverse& e) {
  const fpu::KeptFlags kept;
  return StepRun(e);
}

// The interpreters' loops (this one, RunFused) and the handlers that runs call
// most start on a cache line: code added elsewhere in the library then does
// not move them across the processor's fetch boundaries, which changed a run's
// speed by several per cent.
[[gnu::aligned(64)]] TExtended TEngineImpl::StepRun(TPolonaise_inverse& e) {
  const int n = static_cast<int>(e.FOpcodes.size());
  e.FPC = e.FTop = e.FOperandPos = -1;
  const TRunning running(e);
  if (e.FExtendedSteps) {
    while (e.FPC < n - 1) {
      ++e.FPC;
      (e.*HandlerOf(e, e.FOpcodes[e.FPC]))();
    }
  } else {
    while (e.FPC < n - 1) {
      ++e.FPC;
      (e.*e.FHandlers[e.FOpcodes[e.FPC]])();
    }
  }
  // The results are in e.FStack (memory) before the flags are read.
  if (const int pending = fpu::Pending()) RaiseFirstFault(e, n - 1, pending);
  return e.FStack[0];
}

// The sticky flags say that some step up to LastStep faulted, not which one.
// Replaying the run step by step finds the first fault, as a trap would have:
// the step that raised it is undone (its slots restored), nothing after it
// counts, and no infinity or NaN is left in the stack.
void TEngineImpl::RaiseFirstFault(TPolonaise_inverse& e, int LastStep, int Pending) {
  e.FReplaying = true;
  fpu::Clear();
  e.FPC = e.FTop = e.FOperandPos = -1;
  const int size = static_cast<int>(e.FStack.size());
  int found = 0;
  while (e.FPC < LastStep) {
    ++e.FPC;
    // A step writes the slot above the top (push, dup), the top (one
    // operand), the one below (two operands, swap) or the one below that
    // (the choice of three).
    const int low = e.FTop - 2;
    TExtended saved[4] = {};
    for (int d = 0; d < 4; ++d)
      if (low + d >= 0 && low + d < size) saved[d] = e.FStack[static_cast<std::size_t>(low + d)];
    bool interrupted = false;
    try {
      (e.*HandlerOf(e, e.FOpcodes[e.FPC]))();
    } catch (const StepInterrupted&) {
      interrupted = true;
    }
    found = fpu::Pending();
    if (found) {
      for (int d = 0; d < 4; ++d)
        if (low + d >= 0 && low + d < size) e.FStack[static_cast<std::size_t>(low + d)] = saved[d];
    }
    if (found || interrupted) break;
  }
  e.FReplaying = false;
  fpu::Clear();
  for (TExtended& v : e.FStack)
    if (!real::IsFinite(v)) v = 0.0L;
  throw FloatingPointFault(fpu::FirstKind(found ? found : Pending));
}

[[gnu::aligned(64)]] void TPolonaise_inverse::Op_push() { // (aligned: see StepRun)
  ++FTop;
  ++FOperandPos;
  const int r = FOperandRefs[FOperandPos];
  FStack[FTop] = r >= 0 ? FValues[r] : FConstants[-r];
}

void TPolonaise_inverse::Op_stop() {
  if (FStack[FTop] == 0.0L) FPC = static_cast<int>(FOpcodes.size());
}

void TPolonaise_inverse::Op_nul() {}

} // namespace polonaise
