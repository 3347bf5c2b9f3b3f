// The machine code of a compiled program (see Polonaise_inverse_native.cpp):
// one function in a mapping of its own, written while only writable and then
// made only executable, and unmapped with this object.
#pragma once

#include <polonaise/Polonaise_inverse.h>

#include "engine/EngineImpl.h"
#include "numeric/Real.h"
#include <cmath>
#include <cstddef>
#include <memory>
#include <span>

namespace polonaise {

class TNativeCode {
public:
  // values: FValues or a copy of them; memory: where the values under the registers go (FStack
  // when the program calls handlers); constants: constants() below. The
  // result is a quiet NaN, which no finished run gives, when the step run
  // must do the run instead.
  using Function = TExtended (*)(const TExtended* values, TExtended* memory, TPolonaise_inverse* engine,
                                 const TExtended* constants);

  // What the code calls for a keyword's handler: (engine, keyword, step,
  // operand position, top), nonzero when the step run must take over.
  using Thunk = int (*)(TPolonaise_inverse*, int, int, int, int) noexcept;

  // The machine code of the steps (reordered for registers when pure, thunk
  // null), or null when the program is too large or the code cannot be mapped.
  static std::unique_ptr<TNativeCode> Translate(const std::vector<int>& opcodes, const std::vector<int>& operandRefs,
                                                const T_Vecteur1_extended& constants, Thunk thunk);

  TNativeCode(void* mapping, std::size_t size, std::size_t memorySize, const T_Vecteur1_extended& constants);
  ~TNativeCode();
  TNativeCode(const TNativeCode&) = delete;
  TNativeCode& operator=(const TNativeCode&) = delete;

  Function function() const noexcept { return reinterpret_cast<Function>(FMapping); }
  // The memory for a pure program's values under the registers; null when
  // the program calls handlers (its memory is FStack).
  TExtended* memory() noexcept { return FMemory.empty() ? nullptr : FMemory.data(); }
  // The constants, each in 16 bytes: as a double where that holds it exactly.
  const TExtended* constants() const noexcept { return FConstants.data(); }
  // The machine code's bytes.
  std::span<const unsigned char> code() const noexcept { return {static_cast<const unsigned char*>(FMapping), FSize}; }

private:
  void* FMapping;
  std::size_t FSize;
  T_Vecteur1_extended FMemory;
  T_Vecteur1_extended FConstants;
};

// Inline in Run: for a pure program, the call of the machine code is about
// all a run costs.
inline TExtended TEngineImpl::RunNative(TPolonaise_inverse& e, const TExtended* Values, bool& Done) {
  TExtended* const memory = e.FNative->memory();
  TExtended result;
  if (memory) {
    result = e.FNative->function()(Values, memory, &e, e.FNative->constants());
  } else { // handlers are called
    const TRunning running(e, true);
    result = e.FNative->function()(Values, e.FStack.data(), &e, e.FNative->constants());
  }
  Done = !real::IsNaN(result);
  return Done ? result : 0.0L;
}

// The mode of a new engine: POLONAISE_NATIVE=0 (or off) turns machine code
// off, POLONAISE_NATIVE=always makes it at every Compile.
TPolonaise_inverse::TNativeMode DefaultNativeMode() noexcept;

// Programs up to this many steps can get machine code; larger ones always run
// the fused form.
inline constexpr std::size_t kNativeMaxSteps = std::size_t{1} << 22;

} // namespace polonaise
