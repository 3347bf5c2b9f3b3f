// Sticky floating-point fault flags, read instead of processor traps.
//
// Traps are process-wide and do not survive a long jump, so the engine lets
// the hardware run masked and reads the sticky flags at the points where a
// fault becomes observable: before an error is recorded and at the end of a
// run. Values must be stored to memory before the flags are read (a call to
// fetestexcept is opaque, so a store to the engine's arrays is enough).
//
// With the software extended real (POLONAISE_SOFT_EXTENDED) the flags are its
// own per-thread word (soft::Flags), in the bits of the x87 status word; the
// processor's are neither read nor changed.
#pragma once

#include <cfenv>

#include <polonaise/FloatingPointFault.h>
#include <polonaise/mathematica.h>

namespace polonaise::fpu {

#if POLONAISE_SOFT_EXTENDED

inline constexpr int Invalid = soft::Invalid;
inline constexpr int DivideByZero = soft::DivideByZero;
inline constexpr int Overflow = soft::Overflow;
inline constexpr int FaultFlags = soft::AllFaults;

inline int Pending() noexcept { return static_cast<int>(soft::Flags()); }
inline void Clear() noexcept { soft::ClearFlags(); }
inline void ClearStale() noexcept {
  if (Pending()) Clear();
}
inline void Raise(int flags) noexcept { soft::RaiseFlags(static_cast<unsigned>(flags)); }

#else

inline constexpr int Invalid = FE_INVALID;
inline constexpr int DivideByZero = FE_DIVBYZERO;
inline constexpr int Overflow = FE_OVERFLOW;
inline constexpr int FaultFlags = FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO;

// The fault flags raised since they were last cleared (0 when none). On x86
// both status registers are read inline (fetestexcept does the same behind a
// call); the memory clobber keeps every store to the engine's arrays, and so
// the arithmetic that produced it, before the read.
inline int Pending() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  unsigned short x87;
  unsigned int sse;
  __asm__ volatile("fnstsw %0" : "=am"(x87) : : "memory");
  __asm__ volatile("stmxcsr %0" : "=m"(sse) : : "memory");
  return (x87 | sse) & FaultFlags;
#else
  return std::fetestexcept(FaultFlags);
#endif
}

inline void Clear() noexcept { std::feclearexcept(FaultFlags); }

// Clears flags left by the caller's own arithmetic, paying only when set.
inline void ClearStale() noexcept {
  if (Pending()) Clear();
}

// Signals a fault that a routine detects itself (for instance a conversion to
// an integer out of range), so that it is reported like a hardware one. On
// x86 the flags are set in the x87 status word, whose traps the engine always
// masks while it runs; feraiseexcept would compute in SSE, whose modes may
// be the caller's (a program that calls no handler leaves them), and so
// signal a trap the caller enabled there.
//
// One asm statement stores, changes and loads the environment: between two,
// the compiler may load a value into a register (a long double being
// returned, say), which the older environment would then mark empty.
inline void Raise(int flags) noexcept {
#if defined(__x86_64__) || defined(__i386__)
  struct {
    unsigned int control, status, rest[5];
  } env;
  __asm__ volatile("fnstenv (%0)\n\t"
                   "orl %1, 4(%0)\n\t"
                   "fldenv (%0)"
                   :
                   : "r"(&env), "r"(static_cast<unsigned int>(flags & FE_ALL_EXCEPT))
                   : "memory");
#else
  std::feraiseexcept(flags);
#endif
}

#endif

// Fault flags raised before a run (by the caller's own arithmetic), put
// aside while it lasts, so that a fault of the run is told from them, and
// raised again at its end, on every way out.
class KeptFlags {
public:
  KeptFlags() noexcept : FFlags(Pending()) {
    if (FFlags) Clear();
  }
  ~KeptFlags() {
    if (FFlags) Raise(FFlags);
  }
  KeptFlags(const KeptFlags&) = delete;
  KeptFlags& operator=(const KeptFlags&) = delete;

private:
  int FFlags;
};

// The kind to report when several flags were raised by one step: an overflow
// or a division by zero makes an infinity, which later operations of the same
// step can turn into an invalid operation, never the other way round.
inline FloatingPointFault::Kind FirstKind(int flags) noexcept {
  if (flags & Overflow) return FloatingPointFault::Kind::Overflow;
  if (flags & DivideByZero) return FloatingPointFault::Kind::DivisionByZero;
  return FloatingPointFault::Kind::InvalidOperation;
}

} // namespace polonaise::fpu
