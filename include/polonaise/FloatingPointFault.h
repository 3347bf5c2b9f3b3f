// Floating-point faults that no operator tests for: an overflow, an invalid
// operation or a division by zero ends the computation with this exception.
#pragma once

#include <stdexcept>

namespace polonaise {

class FloatingPointFault : public std::runtime_error {
public:
  enum class Kind { Overflow, InvalidOperation, DivisionByZero };

  explicit FloatingPointFault(Kind kind);

  Kind kind() const noexcept { return FKind; }

  // The Latin-1 message of a fault kind, without a final full stop.
  static const char* MessageOf(Kind kind) noexcept;

private:
  Kind FKind;
};

} // namespace polonaise
