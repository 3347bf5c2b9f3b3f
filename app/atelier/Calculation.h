// One calculation of the Atelier: the three texts in, everything the window
// shows out (the result in several forms, or the error with its place), and
// the engine kept for the stack panel to replay step by step.
#pragma once

#include <QString>

#include <memory>
#include <string>

#include <polonaise/Polonaise_inverse.h>

#include "frontend/Diagnostics.h"

#include "Tokens.h"

namespace atelier {

// How numbers are read and written at the window's edge (the engine always
// reads and writes "."), and the language the engine reads.
struct TOptions {
  bool DecimalComma = false; // values and constants typed "1,5", results written "1,5"
  int Digits = 15;           // significant digits of the result, 15 (the calculator's own text) to 21
  bool Extended = true;      // the words of the extended language too (polonaise::ExtendedWords())
  static constexpr int MinDigits = 15, MaxDigits = 21;
};

enum class TStatus {
  Result, // a value
  Error,  // an error the engine recorded, or a character it cannot hold
  Fault   // an overflow, invalid operation or division by zero of the processor
};

// What the error belongs to.
enum class TPlace {
  None,
  Token,         // a token of the expression
  ExpressionEnd, // the end of the expression
  Name,          // a variable name
  Value,         // a value
  ValueCount     // the number of values
};

struct TOutcome {
  TStatus Status = TStatus::Result;
  long double Value = 0.0L;
  QString Result;   // the result with the digits asked for
  QString Digits21; // 21 significant digits, which read back to the same value
  QString Fraction; // "1/3" when a fraction equals the value to the last bit, else empty

  int ErrorCode = 0; // the engine's code, 0 for a fault or a character beyond Latin-1
  QString ErrorType, ErrorMessage;
  TPlace Place = TPlace::None;
  int Index = -1;      // the token, name or value (0-based); for ValueCount the number of values
  QString PlaceText;   // "jeton 6 : /", "fin de l'expression", "valeur 2 : abc" ...
  QString ErrorText;   // the whole: "Domaine : / : x = 0 ! (jeton 3 : /)"
  QString ErrorDetail; // the whole but the type: "/ : x = 0 ! (jeton 3 : /)"

  bool Failed() const { return Status != TStatus::Result; }
  // "Domaine : / : x = 0 ! (jeton 3 : /)", or the result.
  QString Summary() const;
};

// Runs calculations, a fresh engine each time as the calculator window does.
class TCalculation {
public:
  TCalculation();
  ~TCalculation();

  const TOutcome& Calculate(const QString& expression, const QString& names, const QString& values,
                            const TOptions& options);
  const TOutcome& Outcome() const { return FOutcome; }
  // How the last calculation's expression reads: its names, decimal comma and language.
  const TTokenClassifier& Classifier() const { return FClassifier; }

  // The engine of the last calculation when its program compiled and its
  // values were bound, so that it can run again step by step; else null.
  polonaise::TPolonaise_inverse* Replayable() { return FReplayable ? FEngine.get() : nullptr; }

  // The texts of a value as the window writes them: "." or ",".
  static QString NumberText(long double value, int digits, bool decimalComma);

private:
  void Run(const std::string& expression, const std::string& names, const std::string& values,
           const QString& valuesShown);
  void SetResult(long double value);
  // Appends an advice to the message shown, the whole texts included.
  void AddHint(const QString& hint);
  void SetDiagnostic(const frontend::Diagnostic& diagnostic);

  std::unique_ptr<polonaise::TPolonaise_inverse> FEngine;
  bool FReplayable = false;
  TOutcome FOutcome;
  TOptions FOptions;
  TTokenClassifier FClassifier;
  QString FExpression; // as typed, for the texts of its tokens
};

// The text of a token for a message: control characters written \xHH.
QString ShownToken(const QString& token);

} // namespace atelier
