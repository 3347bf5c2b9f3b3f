// The expression read in infix, as the label under the expression field
// shows it: "6 y 2 + 312 / - 12 +" reads "12 + (312 / (2 + y) - 6)", in the
// window's number format, the failing operator marked.
#pragma once

#include <QString>

#include "Tokens.h"

namespace atelier {

struct TInfixReading {
  QString Text;        // empty when the expression does not compile
  qsizetype Mark = -1; // where the failing token shows in Text, or -1
  qsizetype MarkLength = 0;
};

// Expression and Names as typed, read as Classifier reads them (its decimal
// comma and language); FailingToken: the token an error or fault names, or -1.
TInfixReading ReadInfix(const QString& expression, const QString& names, const TTokenClassifier& classifier,
                        int failingToken);

// At most Length characters of Reading's text around its mark, "…" where
// it is cut, as rich text with the mark in Colour and underlined.
QString InfixHtml(const TInfixReading& reading, const QString& colour, qsizetype length = 2000);

} // namespace atelier
