// Transcendental operators and the factorial (not yet implemented).
#include <polonaise/Polonaise_inverse.h>

namespace polonaise {

void TPolonaise_inverse::Op_exp() {}
void TPolonaise_inverse::Op_ln() {}
void TPolonaise_inverse::Op_hsin() {}
void TPolonaise_inverse::Op_hcos() {}
void TPolonaise_inverse::Op_htan() {}
void TPolonaise_inverse::Op_ahsin() {}
void TPolonaise_inverse::Op_ahcos() {}
void TPolonaise_inverse::Op_ahtan() {}
void TPolonaise_inverse::Op_sin() {}
void TPolonaise_inverse::Op_cos() {}
void TPolonaise_inverse::Op_tan() {}
void TPolonaise_inverse::Op_asin() {}
void TPolonaise_inverse::Op_acos() {}
void TPolonaise_inverse::Op_atan() {}
void TPolonaise_inverse::Op_fact() {}

} // namespace polonaise
