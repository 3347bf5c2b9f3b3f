// The floating-point environment the engine computes in, and the caller's.
//
// The engine computes in extended precision (64-bit significand), rounding to
// nearest, with every exception masked: faults are found from sticky flags
// and values, never from traps. A caller may have set other modes (single
// precision, downward rounding, traps enabled with feenableexcept): the
// guards below put the engine's modes in place for one call and give the
// caller's back at its end, on every way out.
//
// - Modes (for Run): forces the modes, restores the caller's control words.
//   Reading a control word does not wait for the arithmetic in flight, so
//   this costs a few cycles when the modes are already right. An x87 flag
//   raised while a trap of the caller's is masked would fire as a signal at
//   the caller's next instruction once its control word is back: such flags
//   are moved to the SSE unit's status first (fetestexcept sees them there,
//   and a raised SSE flag never signals by itself).
// - Environment (for Compile and Evaluate): the same, and the exception flags
//   of both units come back exactly as they were: flags the caller had raised
//   stay raised, none of the engine's is left behind. Reading the status word
//   waits for the arithmetic in flight, which these calls can afford.
//
// With the software extended real (POLONAISE_SOFT_EXTENDED, and wherever there
// is no x87 unit) the engine computes in no hardware mode: the guards do
// nothing and the caller's environment is never touched.
#pragma once

#include <cstdint>

#include <polonaise/mathematica.h>

namespace polonaise::fpu {

#if !POLONAISE_SOFT_EXTENDED

// x87 control word: exception masks (bits 0-5), precision (8-9, 3: 64-bit
// significand), rounding (10-11, 0: to nearest).
inline constexpr std::uint16_t kX87Modes = 0x0F3F;
inline constexpr std::uint16_t kX87Traps = 0x003F; // a clear mask bit enables a trap
inline constexpr std::uint16_t kX87Wanted = 0x033F;
// x87 status word: the exception flags (0-5), the stack fault (6), the error
// summary (7) and busy (15) bits, which follow the flags and the masks.
inline constexpr std::uint16_t kX87FlagBits = 0x80FF;
// MXCSR: flags (0-5), denormals are zero (6), masks (7-12), rounding (13-14),
// flush to zero (15).
inline constexpr std::uint32_t kSseFlags = 0x003F;
inline constexpr std::uint32_t kSseModes = 0xFFC0;
inline constexpr std::uint32_t kSseWanted = 0x1F80;

inline std::uint16_t X87Control() noexcept {
  std::uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}
inline void SetX87Control(std::uint16_t cw) noexcept { __asm__ volatile("fldcw %0" : : "m"(cw) : "memory"); }
inline std::uint16_t X87Status() noexcept {
  std::uint16_t sw;
  __asm__ volatile("fnstsw %0" : "=am"(sw) : : "memory");
  return sw;
}
inline std::uint32_t SseControl() noexcept {
  std::uint32_t csr;
  __asm__ volatile("stmxcsr %0" : "=m"(csr) : : "memory");
  return csr;
}
inline void SetSseControl(std::uint32_t csr) noexcept { __asm__ volatile("ldmxcsr %0" : : "m"(csr) : "memory"); }

// The x87 status flags set to those of Status, the control word to Control;
// the register stack (tag word, top) is left as it is. One asm statement
// (see fpu::Raise): no register may be loaded between the store and the load.
inline void SetX87FlagsAndControl(std::uint16_t Status, std::uint16_t Control) noexcept {
  struct {
    std::uint32_t control, status, tag, rest[4];
  } env;
  __asm__ volatile("fnstenv (%0)\n\t"
                   "movw %w1, (%0)\n\t"
                   "andl %2, 4(%0)\n\t"
                   "orl %3, 4(%0)\n\t"
                   "fldenv (%0)"
                   :
                   : "r"(&env), "r"(Control), "i"(~std::uint32_t{kX87FlagBits}),
                     "r"(static_cast<std::uint32_t>(Status & kX87FlagBits))
                   : "memory");
}

class Modes {
public:
  // Whether the modes are already the engine's (the SSE unit's too, with Sse).
  static bool AreRight(bool Sse) noexcept {
    return (X87Control() & kX87Modes) == kX87Wanted && (!Sse || (SseControl() & kSseModes) == kSseWanted);
  }

  // With Sse, the SSE unit's modes too (code that calls the C library may
  // compute in double).
  explicit Modes(bool Sse) noexcept : FControl(X87Control()) {
    FX87 = (FControl & kX87Modes) != kX87Wanted;
    if (FX87) SetX87Control(static_cast<std::uint16_t>((FControl & ~kX87Modes) | kX87Wanted));
    if (Sse) {
      FCsr = SseControl();
      FSse = (FCsr & kSseModes) != kSseWanted;
      if (FSse) SetSseControl((FCsr & ~kSseModes) | kSseWanted);
    }
  }
  ~Modes() {
    if (FX87) {
      // (only a caller with traps enabled pays for reading the flags)
      const std::uint16_t traps = ~FControl & kX87Traps;
      const std::uint16_t status = traps ? X87Status() : 0;
      if (const std::uint16_t trapped = status & traps) {
        SetSseControl(SseControl() | trapped); // (the x87 flags are MXCSR's, bit for bit)
        SetX87FlagsAndControl(static_cast<std::uint16_t>(status & ~trapped), FControl);
      } else {
        SetX87Control(FControl);
      }
    }
    if (FSse) SetSseControl((SseControl() & kSseFlags) | (FCsr & kSseModes));
  }
  Modes(const Modes&) = delete;
  Modes& operator=(const Modes&) = delete;

private:
  std::uint16_t FControl;
  std::uint32_t FCsr = 0;
  bool FX87 = false, FSse = false;
};

class Environment {
public:
  Environment() noexcept : FControl(X87Control()), FStatus(X87Status()), FCsr(SseControl()) {
    FX87 = (FControl & kX87Modes) != kX87Wanted;
    if (FX87) SetX87Control(static_cast<std::uint16_t>((FControl & ~kX87Modes) | kX87Wanted));
    if ((FCsr & kSseModes) != kSseWanted) SetSseControl((FCsr & ~kSseModes) | kSseWanted);
  }
  ~Environment() {
    if (((X87Status() ^ FStatus) & kX87FlagBits) != 0) {
      // The engine raised flags of its own. A caller with none is given a
      // clean status word by one cheap instruction; otherwise the flags are
      // written back through the environment image.
      if ((FStatus & kX87FlagBits) == 0 && !FX87)
        __asm__ volatile("fnclex" : : : "memory");
      else
        SetX87FlagsAndControl(FStatus, FControl);
    } else if (FX87) {
      SetX87Control(FControl);
    }
    if (SseControl() != FCsr) SetSseControl(FCsr);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

private:
  std::uint16_t FControl, FStatus;
  std::uint32_t FCsr;
  bool FX87 = false; // the caller's x87 modes were not the engine's
};

// The x87 unit's fault flags (overflow, invalid, division by zero) as they
// stand, and those put back where a run left others, the rest of the status
// word and the control word kept: for the machine code, which computes there.
inline std::uint16_t HardwareFaults() noexcept { return X87Status() & 0x000D; }
inline void RestoreHardwareFaults(std::uint16_t Callers) noexcept {
  if (const std::uint16_t status = X87Status(); (status & 0x000D) != Callers)
    SetX87FlagsAndControl(static_cast<std::uint16_t>((status & ~0x000D) | Callers), X87Control());
}

#else

class Modes {
public:
  static bool AreRight(bool) noexcept { return true; }
  explicit Modes(bool) noexcept {}
  Modes(const Modes&) = delete;
  Modes& operator=(const Modes&) = delete;
};
class Environment {
public:
  Environment() noexcept {}
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;
};

// No hardware computes: nothing to read or put back.
inline std::uint16_t HardwareFaults() noexcept { return 0; }
inline void RestoreHardwareFaults(std::uint16_t) noexcept {}

#endif

} // namespace polonaise::fpu
