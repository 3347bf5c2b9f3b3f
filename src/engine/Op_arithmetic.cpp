// Sign, absolute value, the four operations and the comparisons. Two-operand
// handlers lower FTop first: x = FStack[FTop] was pushed first, a = the slot
// above it was pushed last, and "x a op" computes a op x.
#include <polonaise/Polonaise_inverse.h>

#include <cfenv>
#include <cmath>

#include "engine/Operators.h"
#include "numeric/FpuFlags.h"
#include "numeric/Real.h"

namespace polonaise {

#define X FStack[FTop]
#define A FStack[FTop + 1]

void TPolonaise_inverse::Op_plusminus() { X = op::PlusMinus(X); }
void TPolonaise_inverse::Op_abs() { X = op::Abs(X); }

// The handlers that runs call most are aligned (see StepRun).
[[gnu::aligned(32)]] void TPolonaise_inverse::Op_add() { --FTop, X = op::Add(A, X); }
[[gnu::aligned(32)]] void TPolonaise_inverse::Op_sub() { --FTop, X = op::Sub(A, X); }
[[gnu::aligned(32)]] void TPolonaise_inverse::Op_mul() { --FTop, X = op::Mul(A, X); }
void TPolonaise_inverse::Op_div() {
  --FTop;
  if (X == 0.0L) return SetError(18);
  // A NaN divisor (bound by the caller) makes the zero test an invalid
  // comparison, as a comparison operator's is: the run ends with the fault.
  if (real::IsNaN(X)) fpu::Raise(fpu::Invalid);
  X = op::Div(A, X);
}

void TPolonaise_inverse::Op_lt() { --FTop, X = op::Lt(A, X); }
void TPolonaise_inverse::Op_eq() { --FTop, X = op::Eq(A, X); }
void TPolonaise_inverse::Op_gt() { --FTop, X = op::Gt(A, X); }
void TPolonaise_inverse::Op_ge() { --FTop, X = op::Ge(A, X); }
void TPolonaise_inverse::Op_le() { --FTop, X = op::Le(A, X); }
void TPolonaise_inverse::Op_ne() { --FTop, X = op::Ne(A, X); }

#undef X
#undef A

} // namespace polonaise
