// Sign, absolute value, the four operations and the comparisons. Two-operand
// handlers lower FTop first: x = FStack[FTop] was pushed first, a = the slot
// above it was pushed last, and "x a op" computes a op x.
#include <polonaise/Polonaise_inverse.h>

#include <cmath>

namespace polonaise {

namespace {
constexpr long double Truth(bool b) noexcept { return b ? 1.0L : 0.0L; }
} // namespace

#define X FStack[FTop]
#define A FStack[FTop + 1]

void TPolonaise_inverse::Op_plusminus() { X = -X; }
void TPolonaise_inverse::Op_abs() { X = std::fabs(X); }

void TPolonaise_inverse::Op_add() { --FTop, X = A + X; }
void TPolonaise_inverse::Op_sub() { --FTop, X = A - X; }
void TPolonaise_inverse::Op_mul() { --FTop, X = A * X; }
void TPolonaise_inverse::Op_div() {
  --FTop;
  if (X == 0.0L) return SetError(18);
  X = A / X;
}

void TPolonaise_inverse::Op_lt() { --FTop, X = Truth(A < X); }
void TPolonaise_inverse::Op_eq() { --FTop, X = Truth(!(A < X || A > X)); }
void TPolonaise_inverse::Op_gt() { --FTop, X = Truth(!(A <= X)); }
void TPolonaise_inverse::Op_ge() { --FTop, X = Truth(!(A < X)); }
void TPolonaise_inverse::Op_le() { --FTop, X = Truth(A <= X); }
void TPolonaise_inverse::Op_ne() { --FTop, X = Truth(A < X || A > X); }

#undef X
#undef A

} // namespace polonaise
