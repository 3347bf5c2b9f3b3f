// The words of the extended language (engine/ExtendedWords.h): functions of
// one and two operands, then the stack words. Two-operand handlers lower FTop
// first: x = FStack[FTop] was pushed first, a = the slot above it was pushed
// last, and "x a mod" computes a mod x. A handler that compares its operands
// (min, max, signe, si) ends the run with the invalid-operation fault for a
// NaN (bound by the caller), as a comparison operator does; so do the divisors
// of "inv" and "mod", as that of "/".
#include <polonaise/Polonaise_inverse.h>

#include <cfenv>
#include <cmath>
#include <utility>

#include "engine/ExtendedWords.h"
#include "engine/Operators.h"
#include "numeric/ExtendedMath.h"
#include "numeric/FpuFlags.h"
#include "numeric/Real.h"

namespace polonaise {

namespace {

using op::Ranged;
using namespace extended;
constexpr Ranged kLog10Range{Ranged::NotPositive, 0.0, kWords[kLog10].ErrorCode, xmath::Log10};
constexpr Ranged kLog2Range{Ranged::NotPositive, 0.0, kWords[kLog2].ErrorCode, xmath::Log2};

void RaiseForNaN(TExtended v, TExtended w = 0.0L) noexcept {
  if (real::IsNaN(v) || real::IsNaN(w)) fpu::Raise(fpu::Invalid);
}

} // namespace

const Ranged* op::ExtendedRangedOf(int opcode) noexcept {
  switch (opcode - TPolonaise_inverse::KeywordCount) {
  case kLog10:
    return &kLog10Range;
  case kLog2:
    return &kLog2Range;
  default:
    return nullptr;
  }
}

#define X FStack[FTop]
#define A FStack[FTop + 1]

void TPolonaise_inverse::Op_sqrt() {
  if (real::IsLess(X, 0.0L)) return SetError(kWords[kSqrt].ErrorCode);
  X = op::Sqrt(X);
}

void TPolonaise_inverse::Op_log10() {
  if (kLog10Range.Outside(X)) return SetError(kLog10Range.code);
  X = kLog10Range.function(X);
}

void TPolonaise_inverse::Op_log2() {
  if (kLog2Range.Outside(X)) return SetError(kLog2Range.code);
  X = kLog2Range.function(X);
}

void TPolonaise_inverse::Op_floor() { X = op::Floor(X); }
void TPolonaise_inverse::Op_ceil() { X = op::Ceil(X); }
void TPolonaise_inverse::Op_trunc() { X = op::Trunc(X); }
void TPolonaise_inverse::Op_round() { X = op::Round(X); }
void TPolonaise_inverse::Op_frac() { X = op::Frac(X); }

void TPolonaise_inverse::Op_sign() {
  RaiseForNaN(X);
  X = op::Sign(X);
}

void TPolonaise_inverse::Op_recip() {
  if (X == 0.0L) return SetError(kWords[kRecip].ErrorCode);
  RaiseForNaN(X);
  X = op::Recip(X);
}

void TPolonaise_inverse::Op_square() { X = op::Square(X); }

void TPolonaise_inverse::Op_mod() {
  --FTop;
  if (X == 0.0L) return SetError(kWords[kMod].ErrorCode);
  RaiseForNaN(X);
  X = op::Mod(A, X);
}

void TPolonaise_inverse::Op_min() {
  --FTop;
  RaiseForNaN(A, X);
  X = op::Min(A, X);
}

void TPolonaise_inverse::Op_max() {
  --FTop;
  RaiseForNaN(A, X);
  X = op::Max(A, X);
}

void TPolonaise_inverse::Op_atan2() { --FTop, X = op::Atan2(A, X); }
void TPolonaise_inverse::Op_hypot() { --FTop, X = op::Hypot(A, X); }

void TPolonaise_inverse::Op_dup() {
  ++FTop;
  X = FStack[FTop - 1];
}

void TPolonaise_inverse::Op_swap() { std::swap(FStack[FTop - 1], X); }

void TPolonaise_inverse::Op_drop() { --FTop; }

// "x a c si": c pushed last is the condition; the result takes x's slot.
void TPolonaise_inverse::Op_choice() {
  const TExtended c = X;
  FTop -= 2;
  RaiseForNaN(c);
  X = op::Choice(c, A, X);
}

#undef X
#undef A

} // namespace polonaise
