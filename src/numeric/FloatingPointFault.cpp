/*
 * Builds the exception for a floating-point fault from its kind, which it keeps beside a fixed
 * French message in Latin-1 bytes.
 */
#include <polonaise/FloatingPointFault.h>

namespace polonaise {

FloatingPointFault::FloatingPointFault(Kind kind) : std::runtime_error(MessageOf(kind)), FKind(kind) {}

const char* FloatingPointFault::MessageOf(Kind kind) noexcept {
  switch (kind) {
  case Kind::Overflow:
    // Split because a hex escape takes in every hex digit that follows: unsplit, the "b" would
    // join \xE9.
    return "D\xE9"
           "bordement en virgule flottante";
  case Kind::InvalidOperation:
    return "Op\xE9ration en virgule flottante incorrecte";
  case Kind::DivisionByZero:
    return "Division par z\xE9ro en virgule flottante";
  }
  return "";
}

} // namespace polonaise
