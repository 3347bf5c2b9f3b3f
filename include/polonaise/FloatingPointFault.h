/// \file
/// Floating-point faults that no operator tests for: an overflow, an invalid
/// operation or a division by zero ends the computation with this exception.
#pragma once

#include <stdexcept>

namespace polonaise {

/// Thrown by Compile, Evaluate and Run (and TextToExtended) instead of leaving
/// an infinity or a NaN on the stack; what() is the Latin-1 message of the kind.
class FloatingPointFault : public std::runtime_error {
public:
  /// Which fault ended the computation.
  enum class Kind {
    Overflow,         ///< "Débordement en virgule flottante"
    InvalidOperation, ///< "Opération en virgule flottante incorrecte"
    DivisionByZero    ///< "Division par zéro en virgule flottante"
  };

  explicit FloatingPointFault(Kind kind); ///< A fault of the given kind, with its message.

  Kind kind() const noexcept { return FKind; } ///< The kind of fault.

  /// The Latin-1 message of a fault kind, without a final full stop.
  static const char* MessageOf(Kind kind) noexcept;

private:
  Kind FKind;
};

} // namespace polonaise
