/*
 * Turns the expression, names and values typed in the window into one outcome: a number in several
 * written forms, or an error with its place. Calculate cuts and checks the texts, converts them to
 * Latin-1 and decimal points, then hands them to Run, which compiles and evaluates them on a fresh
 * engine. SetResult and SetDiagnostic fill the shared FOutcome. Run and its helpers read FOptions,
 * FExpression and FClassifier, so Calculate sets these first. The engine outlives the calculation
 * so that its steps can be replayed.
 */
#include "Calculation.h"

#include <algorithm>

#include <polonaise/Latin1.h>
#include <polonaise/NumberText.h>
#include <polonaise/StringListUtil.h>
#include <polonaise/mathematicb.h>

#include "Fraction.h"
#include "Tokens.h"
#include "frontend/Numbers.h"

namespace atelier {

using polonaise::FloatingPointFault;
using polonaise::TPolonaise_inverse;

namespace {

// "1,5" in the values is "1.5" to the engine.
std::string EngineValues(std::string latin1, bool decimalComma) {
  if (decimalComma) frontend::CommaToPoint(latin1);
  return latin1;
}

// A number written with a decimal comma while the option is off: the
// message says where the option is.
QString CommaHint(const QString& token, bool decimalComma) {
  long double value;
  // The token must hold a comma and read as a number once commas are allowed: "1,5" gets the hint,
  // "1.5" does not. An empty return means no hint, which AddHint ignores.
  if (decimalComma || !token.contains(u',') || !frontend::TryReadValue(token.toStdString(), true, value)) return {};
  return QStringLiteral(" — virgule décimale : Options, Ctrl+,");
}

} // namespace

QString ShownToken(const QString& token) {
  QString out;
  for (const QChar c : token) {
    const char16_t u = c.unicode();
    // Covers both control ranges and DEL. A tab, U+0009, gives "9", padded to "09", and is shown
    // as \x09.
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
      out += QStringLiteral("\\x") + QString::number(u, 16).toUpper().rightJustified(2, u'0');
    else
      out += c;
  }
  return out;
}

QString TOutcome::Summary() const { return Failed() ? ErrorText : Result; }

TCalculation::TCalculation() = default;
TCalculation::~TCalculation() = default;

QString TCalculation::NumberText(long double value, int digits, bool decimalComma) {
  // 15 digits or fewer are passed as 0, which asks for the calculator's own text; 16 to 21 go
  // through as they are.
  const std::string text = frontend::NumberText(value, decimalComma, digits <= TOptions::MinDigits ? 0 : digits);
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

const TOutcome& TCalculation::Calculate(const QString& expressionText, const QString& namesText,
                                        const QString& valuesText, const TOptions& options) {
  // The engine reads a text up to its first NUL: what follows is not read,
  // nor checked.
  const auto read = [](const QString& text) {
    const qsizetype end = text.indexOf(QChar(u'\0'));
    return end < 0 ? text : text.left(end);
  };
  const QString expression = read(expressionText), names = read(namesText), values = read(valuesText);
  FOutcome = TOutcome();
  FOptions = options;
  FOptions.Digits = std::clamp(options.Digits, TOptions::MinDigits, TOptions::MaxDigits);
  FExpression = expression;
  // Cleared before the early returns below, so a text that fails conversion leaves Replayable()
  // null.
  FReplayable = false;
  // This destroys the previous engine: a pointer obtained earlier from Replayable() must not be
  // used after a new calculation starts.
  FEngine = std::make_unique<TPolonaise_inverse>();
  FEngine->FRaiseLevel = 0;
  FEngine->SetLanguage(options.Extended ? TPolonaise_inverse::TLanguage::Extended
                                        : TPolonaise_inverse::TLanguage::Standard);
  // Set before the conversions, so Classifier() matches the texts typed even when one of them is
  // refused.
  FClassifier.SetNames(names);
  FClassifier.SetDecimalComma(options.DecimalComma);
  FClassifier.SetExtended(options.Extended);

  // The window's texts are UTF-16; the engine holds Latin-1 only, and a
  // character beyond it is named, not replaced.
  std::string expressionBytes, nameBytes, valueBytes;
  using frontend::PlaceKind;
  // The order decides which error is shown when several texts hold a character beyond Latin-1:
  // names first, then the expression, then the values.
  if (auto error = frontend::ToLatin1(names.toStdString(), PlaceKind::Name, nameBytes)) {
    SetDiagnostic(*error);
    return FOutcome;
  }
  if (auto error = frontend::ToLatin1(expression.toStdString(), PlaceKind::Token, expressionBytes)) {
    SetDiagnostic(*error);
    return FOutcome;
  }
  if (auto error = frontend::ToLatin1(values.toStdString(), PlaceKind::Value, valueBytes)) {
    SetDiagnostic(*error);
    return FOutcome;
  }
  if (options.DecimalComma) {
    // Constants typed with a comma become the engine's: the same length, so
    // every token keeps its place.
    polonaise::TokenReader reader(expressionBytes);
    for (std::string_view token; reader.Next(token);) {
      if (token.find(',') == std::string_view::npos || FClassifier.IsName(QString::fromLatin1(token))) continue;
      const std::string number = FClassifier.EngineNumber(std::string(token));
      // Position() is just past the token, so subtracting its size gives its start. In "2 1,5 +"
      // the token ends at 5 and starts at 2, giving "2 1.5 +". The text is overwritten while the
      // reader walks it, which relies on the length staying the same.
      std::copy(number.begin(), number.end(), expressionBytes.begin() + (reader.Position() - token.size()));
    }
  }
  // The values go in twice: converted for the engine, and as typed so that messages quote "1,5"
  // and not "1.5".
  Run(expressionBytes, nameBytes, EngineValues(valueBytes, options.DecimalComma), values);
  return FOutcome;
}

void TCalculation::Run(const std::string& expression, const std::string& names, const std::string& values,
                       const QString& valuesShown) {
  using frontend::Diagnostic;
  TPolonaise_inverse& engine = *FEngine;
  const frontend::TokenTexts tokens(FExpression.toStdString()), valueTokens(valuesShown.toStdString());
  // Failures come by two routes: recorded errors through Compile's return or FError, and processor
  // faults as exceptions.
  try {
    if (!engine.Compile(expression, names)) {
      SetDiagnostic(Diagnostic::Recorded(engine, tokens));
      if (FOutcome.Place == TPlace::Token)
        AddHint(CommaHint(QString::fromStdString(std::string(tokens[FOutcome.Index])), FOptions.DecimalComma));
      return;
    }
  } catch (const FloatingPointFault& fault) {
    return SetDiagnostic(Diagnostic::CompileFault(engine, fault.kind(), tokens));
  }
  std::string result;
  try {
    engine.Evaluate(values, result);
  } catch (const FloatingPointFault& fault) {
    // A value beyond the range is found while binding, before any step;
    // otherwise the step that faulted is the engine's current one.
    polonaise::TokenReader reader(values);
    // Reads the values again to find the one that faults. With "1 1e5000 2" the second conversion
    // throws, so the place is index 1, and returning there leaves the engine not replayable.
    int i = 0;
    for (std::string_view token; reader.Next(token); ++i) {
      long double v;
      try {
        polonaise::TextToExtended(token, v);
      } catch (const FloatingPointFault&) {
        return SetDiagnostic(Diagnostic::Fault(fault.kind(), frontend::Place::Value(i, valueTokens[i])));
      }
    }
    FReplayable = true;
    return SetDiagnostic(Diagnostic::RunFault(engine, fault.kind(), tokens));
  }
  if (engine.FError) {
    // A run error leaves the values bound: the steps can be shown up to it.
    FReplayable = engine.ErrorCode() >= 6;
    SetDiagnostic(Diagnostic::Recorded(engine, tokens, valueTokens));
    if (FOutcome.Place == TPlace::Value)
      AddHint(CommaHint(QString::fromStdString(std::string(valueTokens[FOutcome.Index])), FOptions.DecimalComma));
    return;
  }
  FReplayable = true;
  // The outcome is built from the number left on the stack, not from Evaluate's text, so it can be
  // written with up to 21 digits.
  SetResult(engine.Stack()[0]);
}

void TCalculation::SetResult(long double value) {
  FOutcome.Status = TStatus::Result;
  FOutcome.Value = value;
  FOutcome.Result = NumberText(value, FOptions.Digits, FOptions.DecimalComma);
  FOutcome.Digits21 = NumberText(value, TOptions::MaxDigits, FOptions.DecimalComma);
  std::int64_t numerator, denominator;
  // The tests run in order: numerator and denominator are read only after RationalApprox succeeds.
  // Whole numbers are dropped by the denominator, and the division must give back exactly the same
  // value, so a near miss such as 355/113 for pi shows nothing.
  if (polonaise::RationalApprox(value, 62, numerator, denominator) && denominator > 1 &&
      static_cast<long double>(numerator) / static_cast<long double>(denominator) == value &&
      ShowsFraction(KindOf(*FEngine, FClassifier, FExpression), denominator))
    FOutcome.Fraction = QStringLiteral("%1/%2").arg(numerator).arg(denominator);
}

void TCalculation::AddHint(const QString& hint) {
  if (hint.isEmpty()) return;
  // After the message, before the place: "type : message — hint (place)".
  for (QString* text : {&FOutcome.ErrorText, &FOutcome.ErrorDetail})
    if (const qsizetype at = text->indexOf(FOutcome.ErrorMessage); at >= 0)
      text->insert(at + FOutcome.ErrorMessage.size(), hint);
  // Extended last, because the loop finds the insertion point by searching for the message without
  // its hint.
  FOutcome.ErrorMessage += hint;
}

void TCalculation::SetDiagnostic(const frontend::Diagnostic& diagnostic) {
  // Characters refused by the Latin-1 conversion and errors recorded by the engine both become
  // Error.
  FOutcome.Status = diagnostic.From() == frontend::Source::Fault ? TStatus::Fault : TStatus::Error;
  FOutcome.ErrorCode = diagnostic.Code();
  FOutcome.ErrorType = QString::fromStdString(diagnostic.Type());
  FOutcome.ErrorMessage = QString::fromStdString(diagnostic.Message());
  const frontend::Place& place = diagnostic.Where();
  using K = frontend::PlaceKind;
  switch (place.Kind) {
  case K::Token:
    FOutcome.Place = TPlace::Token;
    break;
  case K::ExpressionEnd:
    FOutcome.Place = TPlace::ExpressionEnd;
    break;
  case K::Name:
    FOutcome.Place = TPlace::Name;
    break;
  case K::Value:
    FOutcome.Place = TPlace::Value;
    break;
  case K::ValueCount:
    FOutcome.Place = TPlace::ValueCount;
    break;
  case K::None:
  case K::Variable:
  case K::Other:
    // These kinds have no counterpart in TPlace; PlaceText below still carries their wording.
    FOutcome.Place = TPlace::None;
    break;
  }
  // Copied whatever the kind, so Index has to be read together with Place.
  FOutcome.Index = place.Index;
  FOutcome.PlaceText = QString::fromStdString(place.Shown());
  FOutcome.ErrorText = QString::fromStdString(diagnostic.Text());
  FOutcome.ErrorDetail = QString::fromStdString(diagnostic.Detail());
}

} // namespace atelier
