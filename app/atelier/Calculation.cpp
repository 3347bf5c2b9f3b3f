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

QString FromLatin1(const std::string& bytes) { return QString::fromStdString(polonaise::Latin1ToUtf8(bytes)); }

QString CountText(int values, int variables) {
  return QStringLiteral("%1 %2 pour %3 %4")
      .arg(values)
      .arg(values > 1 ? QStringLiteral("valeurs") : QStringLiteral("valeur"))
      .arg(variables)
      .arg(variables > 1 ? QStringLiteral("variables") : QStringLiteral("variable"));
}

// "1,5" in the values is "1.5" to the engine.
std::string EngineValues(std::string latin1, bool decimalComma) {
  if (decimalComma) frontend::CommaToPoint(latin1);
  return latin1;
}

// A number written with a decimal comma while the option is off: the
// message says where the option is.
QString CommaHint(const QString& token, bool decimalComma) {
  long double value;
  if (decimalComma || !token.contains(u',') || !frontend::TryReadValue(token.toStdString(), true, value)) return {};
  return QStringLiteral(" — virgule décimale : Options, Ctrl+,");
}

} // namespace

QString TokenOf(const QString& text, int index) {
  const std::vector<TToken> tokens = SplitTokens(text);
  if (index < 0 || index >= static_cast<int>(tokens.size())) return {};
  const TToken& t = tokens[static_cast<std::size_t>(index)];
  return text.mid(t.Start, t.Length);
}

QString ShownToken(const QString& token) {
  QString out;
  for (const QChar c : token) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
      out += QStringLiteral("\\x") + QString::number(u, 16).toUpper().rightJustified(2, u'0');
    else
      out += c;
  }
  return out;
}

QString TOutcome::Summary() const {
  if (!Failed()) return Result;
  QString text = ErrorType + QStringLiteral(" : ") + ErrorMessage;
  if (!PlaceText.isEmpty()) text += QStringLiteral(" (") + PlaceText + u')';
  return text;
}

TCalculation::TCalculation() = default;
TCalculation::~TCalculation() = default;

QString TCalculation::NumberText(long double value, int digits, bool decimalComma) {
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
  FReplayable = false;
  FEngine = std::make_unique<TPolonaise_inverse>();
  FEngine->FRaiseLevel = 0;
  FEngine->SetLanguage(options.Extended ? TPolonaise_inverse::TLanguage::Extended
                                        : TPolonaise_inverse::TLanguage::Standard);
  FClassifier.SetNames(names);
  FClassifier.SetDecimalComma(options.DecimalComma);
  FClassifier.SetExtended(options.Extended);

  // The window's texts are UTF-16; the engine holds Latin-1 only, and a
  // character beyond it is named, not replaced.
  std::string expressionBytes, nameBytes, valueBytes;
  qsizetype bad = 0;
  if (!ToLatin1(names, nameBytes, bad)) {
    const int index = TokenAt(SplitTokens(names), bad);
    SetEncodingError(TPlace::Name, index, TokenOf(names, index), names[bad]);
    return FOutcome;
  }
  if (!ToLatin1(expression, expressionBytes, bad)) {
    const int index = TokenAt(SplitTokens(expression), bad);
    SetEncodingError(TPlace::Token, index, TokenOf(expression, index), expression[bad]);
    return FOutcome;
  }
  if (!ToLatin1(values, valueBytes, bad)) {
    const int index = TokenAt(SplitTokens(values), bad);
    SetEncodingError(TPlace::Value, index, TokenOf(values, index), values[bad]);
    return FOutcome;
  }
  if (options.DecimalComma) {
    // Constants typed with a comma become the engine's: the same length, so
    // every token keeps its place.
    polonaise::TokenReader reader(expressionBytes);
    for (std::string_view token; reader.Next(token);) {
      if (token.find(',') == std::string_view::npos || FClassifier.IsName(QString::fromLatin1(token))) continue;
      const std::string number = FClassifier.EngineNumber(std::string(token));
      std::copy(number.begin(), number.end(), expressionBytes.begin() + (reader.Position() - token.size()));
    }
  }
  Run(expressionBytes, nameBytes, EngineValues(valueBytes, options.DecimalComma), values);
  return FOutcome;
}

void TCalculation::Run(const std::string& expression, const std::string& names, const std::string& values,
                       const QString& valuesShown) {
  TPolonaise_inverse& engine = *FEngine;
  try {
    if (!engine.Compile(expression, names)) {
      SetEngineError();
      if (FOutcome.Place == TPlace::Token)
        FOutcome.ErrorMessage += CommaHint(TokenOf(FExpression, FOutcome.Index), FOptions.DecimalComma);
      return;
    }
  } catch (const FloatingPointFault& fault) {
    // A constant beyond the range; the engine records its token.
    const int index = engine.ErrorIndex();
    return SetFault(fault.kind(), TPlace::Token, index, TokenOf(FExpression, index));
  }
  std::string result;
  try {
    engine.Evaluate(values, result);
  } catch (const FloatingPointFault& fault) {
    // A value beyond the range is found while binding, before any step;
    // otherwise the step that faulted is the engine's current one.
    polonaise::TokenReader reader(values);
    int i = 0;
    for (std::string_view token; reader.Next(token); ++i) {
      long double v;
      try {
        polonaise::TextToExtended(token, v);
      } catch (const FloatingPointFault&) {
        return SetFault(fault.kind(), TPlace::Value, i, TokenOf(valuesShown, i));
      }
    }
    FReplayable = true;
    return SetFault(fault.kind(), TPlace::Token, engine.PC(), TokenOf(FExpression, engine.PC()));
  }
  if (engine.FError) {
    // A run error leaves the values bound: the steps can be shown up to it.
    FReplayable = engine.ErrorCode() >= 6;
    SetEngineError();
    if (FOutcome.Place == TPlace::Value) {
      const QString token = TokenOf(valuesShown, FOutcome.Index);
      FOutcome.PlaceText += QStringLiteral(" : ") + ShownToken(token);
      FOutcome.ErrorMessage += CommaHint(token, FOptions.DecimalComma);
    }
    return;
  }
  FReplayable = true;
  SetResult(engine.Stack()[0]);
}

void TCalculation::SetResult(long double value) {
  FOutcome.Status = TStatus::Result;
  FOutcome.Value = value;
  FOutcome.Result = NumberText(value, FOptions.Digits, FOptions.DecimalComma);
  FOutcome.Digits21 = NumberText(value, TOptions::MaxDigits, FOptions.DecimalComma);
  std::int64_t numerator, denominator;
  if (polonaise::RationalApprox(value, 62, numerator, denominator) && denominator > 1 &&
      static_cast<long double>(numerator) / static_cast<long double>(denominator) == value &&
      ShowsFraction(KindOf(*FEngine, FClassifier, FExpression), denominator))
    FOutcome.Fraction = QStringLiteral("%1/%2").arg(numerator).arg(denominator);
}

void TCalculation::SetEngineError() {
  const TPolonaise_inverse& engine = *FEngine;
  FOutcome.Status = TStatus::Error;
  FOutcome.ErrorCode = engine.ErrorCode();
  FOutcome.ErrorType = FromLatin1(engine.ErrorTypeText());
  FOutcome.ErrorMessage = FromLatin1(engine.ErrorMessageText());
  FOutcome.Index = engine.ErrorIndex();
  using P = TPolonaise_inverse::TErrorPlace;
  switch (engine.ErrorPlace()) {
  case P::Token:
    FOutcome.Place = TPlace::Token;
    FOutcome.PlaceText =
        QStringLiteral("jeton %1 : %2").arg(FOutcome.Index + 1).arg(ShownToken(TokenOf(FExpression, FOutcome.Index)));
    break;
  case P::ExpressionEnd:
    FOutcome.Place = TPlace::ExpressionEnd;
    FOutcome.PlaceText = QStringLiteral("fin de l'expression");
    break;
  case P::Value:
    FOutcome.Place = TPlace::Value;
    FOutcome.PlaceText = QStringLiteral("valeur %1").arg(FOutcome.Index + 1);
    break;
  case P::ValueCount:
    FOutcome.Place = TPlace::ValueCount;
    FOutcome.PlaceText = CountText(FOutcome.Index, static_cast<int>(engine.Values().size()));
    break;
  case P::None:
    break;
  }
}

void TCalculation::SetFault(FloatingPointFault::Kind kind, TPlace place, int index, const QString& text) {
  FOutcome.Status = TStatus::Fault;
  FOutcome.ErrorType = QStringLiteral("Processeur");
  FOutcome.ErrorMessage = FromLatin1(FloatingPointFault::MessageOf(kind)) + QStringLiteral(" !");
  FOutcome.Place = place;
  FOutcome.Index = index;
  FOutcome.PlaceText = QStringLiteral("%1 %2 : %3")
                           .arg(place == TPlace::Value ? QStringLiteral("valeur") : QStringLiteral("jeton"))
                           .arg(index + 1)
                           .arg(ShownToken(text));
}

void TCalculation::SetEncodingError(TPlace place, int index, const QString& text, QChar character) {
  FOutcome.Status = TStatus::Error;
  FOutcome.ErrorType = QStringLiteral("Encodage");
  QString shown(character);
  if (character.isHighSurrogate()) {
    // the whole character, not half of it
    const qsizetype at = text.indexOf(character);
    if (at >= 0 && at + 1 < text.size()) shown += text[at + 1];
  }
  FOutcome.ErrorMessage = QStringLiteral("caractère hors Latin-1 « %1 » !").arg(shown);
  FOutcome.Place = place;
  FOutcome.Index = index;
  const QString what = place == TPlace::Name    ? QStringLiteral("nom")
                       : place == TPlace::Value ? QStringLiteral("valeur")
                                                : QStringLiteral("jeton");
  FOutcome.PlaceText = QStringLiteral("%1 %2 : %3").arg(what).arg(index + 1).arg(ShownToken(text));
}

} // namespace atelier
