// Fuzzy-logic connectives: each value is computed in the grouping written
// (every step rounded once), then clamped to [0, 1] (see engine/Operators.h).
#include <polonaise/Polonaise_inverse.h>

#include "engine/Operators.h"

namespace polonaise {

#define X FStack[FTop]
#define A FStack[FTop + 1]

void TPolonaise_inverse::Op_non() { X = op::Non(X); }
void TPolonaise_inverse::Op_et() { --FTop, X = op::Et(A, X); }
void TPolonaise_inverse::Op_ou() { --FTop, X = op::Ou(A, X); }
void TPolonaise_inverse::Op_exo() { --FTop, X = op::Exo(A, X); }
void TPolonaise_inverse::Op_sans() { --FTop, X = op::Sans(A, X); }
void TPolonaise_inverse::Op_net() { --FTop, X = op::Net(A, X); }
void TPolonaise_inverse::Op_nou() { --FTop, X = op::Nou(A, X); }
void TPolonaise_inverse::Op_nexo() { --FTop, X = op::Nexo(A, X); }
void TPolonaise_inverse::Op_nsans() { --FTop, X = op::Nsans(A, X); }

#undef X
#undef A

} // namespace polonaise
