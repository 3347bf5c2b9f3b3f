// Powers and roots (not yet implemented).
#include <polonaise/Polonaise_inverse.h>

namespace polonaise {

void TPolonaise_inverse::Op_pow() { --FTop; }
void TPolonaise_inverse::Op_root() { --FTop; }

} // namespace polonaise
