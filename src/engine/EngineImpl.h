// The engine's private part, shared by its own files and never seen by the
// library's users: the fused form's instruction, the state of a run in
// progress, and the steps that Compile, Run and the machine code are made of.
// Changing any of it rebuilds the engine alone.
#pragma once

#include <polonaise/Polonaise_inverse.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "numeric/FpuEnvironment.h"

namespace polonaise {

// One instruction of the fused form: an operator, possibly fused with the one
// or two pushes before it (operands: the pushed values' slots, in the order
// pushed, or a constant's value as a double), or a call of the handler of a
// keyword at a given step.
struct TPolonaise_inverse::TFusedStep {
  struct TPlace {
    int step; // FPC
    int pos;  // FOperandPos
  };
  union TOperand {
    const TExtended* wide;
    double narrow; // a constant that a double holds exactly, kept here
  };
  std::uint16_t op;
  unsigned char keyword;
  bool deep; // a call with two values or more on the stack
  TOperand operand;
  union {
    TOperand operand2;
    TPlace at;
  };
};

struct TEngineImpl {
  using E = TPolonaise_inverse;
  using THandler = E::THandler;
  using TErrorPlace = E::TErrorPlace;
  using TLanguage = E::TLanguage;
  using TNativeMode = E::TNativeMode;
  using TFusedStep = E::TFusedStep;
  static constexpr int MaxInt = E::MaxInt;
  static constexpr int KeywordCount = E::KeywordCount;
  static constexpr int LastOneOperandKeyword = E::LastOneOperandKeyword;

  // The handlers of the extended language's words, opcode KeywordCount + i at i.
  static const std::array<THandler, E::ExtendedWordCount> kExtendedHandlers;
  static THandler HandlerOf(const E& e, int Opcode) noexcept {
    return Opcode < E::KeywordCount ? e.FHandlers[static_cast<std::size_t>(Opcode)]
                                    : kExtendedHandlers[static_cast<std::size_t>(Opcode - E::KeywordCount)];
  }

  struct TTestView; // what the engine's own tests read of its internals (defined there)

  struct StepInterrupted {}; // ends a replayed step at its SetError

  // Marks a run in progress (FRunning) for as long as it lasts; a fast run
  // (fused form or machine code) leaves any error to the step run.
  class TRunning {
  public:
    explicit TRunning(E& engine, bool fast = false) : FEngine(engine) {
      FEngine.FRunning = true;
      FEngine.FResultPending = false; // the run writes the stack
      FEngine.FFastRun = fast;
      FEngine.FAbandoned = false;
    }
    ~TRunning() { FEngine.FRunning = FEngine.FFastRun = false; }
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;

  private:
    E& FEngine;
  };

  // Compile's steps: the step list, operand references and constant pool
  // (false, the error recorded, when the expression does not compile),
  // putting the engine's floating-point environment in place before the
  // first constant that needs the floating-point unit to be read; no
  // program; a Compile ended by an exception other than its own error.
  static bool Translate(E& e, const std::string& Expression, const std::string& VariableNames,
                        std::optional<fpu::Environment>& Environment);
  static void ResetProgram(E& e) noexcept;
  static void Abandon(E& e, int Code, TErrorPlace Place, int Index) noexcept;
  // The keyword or word of either language equal to Token, or -1.
  static int AnyKeywordIndex(std::string_view Token) noexcept;
  static void SetErrorAt(E& e, int Code, TErrorPlace Place, int Index);

  static void BuildFusedProgram(E& e);
  // The result, with Done false when the step run must do the run instead.
  static TExtended RunFused(E& e, bool& Done);

  static TExtended RunStepsKeepingFlags(E& e); // the step run, the caller's fault flags put aside
  static TExtended StepRun(E& e);              // the step run itself, then the flags
  [[noreturn]] static void RaiseFirstFault(E& e, int LastStep, int Pending);

  // Machine code for the program, made when the mode asks for it.
  static void BuildNativeProgram(E& e);
  static void ScheduleNativeProgram(E& e);
  static void CountFusedRun(E& e);          // one more fused run: the machine code is made once the runs pay for it
  static void ChooseRunPath(E& e) noexcept; // sets FPureCode and what goes with it
  // The machine code's result on Values, the run state left as it was.
  static TExtended RunNative(E& e, const TExtended* Values, bool& Done);
  // Called by the machine code for a keyword's handler, with the state the
  // step run would have; nonzero when the step run must do the run instead.
  static int NativeCall(E* Engine, int Keyword, int Step, int Pos, int Top) noexcept;

  // Run on Values (FValues or the same numbers elsewhere), the floating-point
  // modes being the engine's, or the caller's put aside.
  static TExtended RunInModes(E& e, const TExtended* Values);
  static TExtended RunInOtherModes(E& e, const TExtended* Values);
  static TExtended RunRows(E& e, const TExtended* Rows, std::size_t Count, TExtended* Results, std::size_t& Done);
  // The machine code of a pure program on the rows in turn, up to the first
  // it does not finish: how many it finished.
  static std::size_t RunPureRows(E& e, const TExtended* Rows, std::span<TExtended> Results) noexcept;
  static void Bind(E& e, const TExtended* Row) noexcept; // copies a row into FValues (as bytes)
};

} // namespace polonaise
