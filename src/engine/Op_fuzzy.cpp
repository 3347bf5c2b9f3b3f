// Fuzzy-logic connectives: each value is computed in the grouping written
// (every step rounded once), then clamped to [0, 1] by strict tests, so that 0,
// 1 and a negative zero are left as computed.
#include <polonaise/Polonaise_inverse.h>

namespace polonaise {

namespace {
// Two-operand connectives test the upper bound first, then the lower one.
constexpr long double ClampHighLow(long double v) noexcept {
  if (v > 1.0L) v = 1.0L;
  if (!(v >= 0.0L)) v = 0.0L;
  return v;
}
// "non" tests the lower bound first.
constexpr long double ClampLowHigh(long double v) noexcept {
  if (!(v >= 0.0L)) v = 0.0L;
  if (v > 1.0L) v = 1.0L;
  return v;
}
} // namespace

#define X FStack[FTop]
#define A FStack[FTop + 1]

void TPolonaise_inverse::Op_non() { X = ClampLowHigh(1.0L - X); }
void TPolonaise_inverse::Op_et() { --FTop, X = ClampHighLow(X * A); }
void TPolonaise_inverse::Op_ou() { --FTop, X = ClampHighLow((X + A) - (X * A)); }
void TPolonaise_inverse::Op_exo() { --FTop, X = ClampHighLow((X + A) - ((2.0L * X) * A)); }
void TPolonaise_inverse::Op_sans() { --FTop, X = ClampHighLow(A - (X * A)); }
void TPolonaise_inverse::Op_net() { --FTop, X = ClampHighLow(1.0L - (A * X)); }
void TPolonaise_inverse::Op_nou() { --FTop, X = ClampHighLow(((1.0L - X) - A) + (X * A)); }
void TPolonaise_inverse::Op_nexo() { --FTop, X = ClampHighLow(((1.0L - A) - X) + ((2.0L * A) * X)); }
void TPolonaise_inverse::Op_nsans() { --FTop, X = ClampHighLow((1.0L - A) + (A * X)); }

#undef X
#undef A

} // namespace polonaise
