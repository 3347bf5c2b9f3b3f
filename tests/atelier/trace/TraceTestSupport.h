// Helpers shared by the plot's and the table's tests.
#pragma once

#include <QString>
#include <QTest>

#include <cmath>
#include <string>

#include "Function.h"
#include "Sampler.h"

namespace trace::test {

// A number written in a test table ("1e2466", "-inf"), read in extended
// precision whatever the locale.
inline long double Number(const QString& text) {
  if (text == QLatin1String("inf")) return INFINITY;
  if (text == QLatin1String("-inf")) return -INFINITY;
  long double v = 0;
  if (!ReadNumber(text.toStdString(), false, v)) qFatal("unreadable number in a test table: %s", qPrintable(text));
  return v;
}

inline FunctionInput Input(const QString& expression, const QString& names = QStringLiteral("x"),
                           const QString& values = QString(), int variable = 0, bool comma = false) {
  return {expression.toStdString(), names.toStdString(), values.toStdString(), variable, comma};
}

inline Samples SampleOf(const FunctionInput& input, long double from, long double to, int count = 1000) {
  Function f;
  if (!f.Prepare(input)) qFatal("cannot prepare %s: %s", input.expression.c_str(), f.Error().c_str());
  SamplingOptions options;
  options.count = count;
  return Sample(f, from, to, options);
}

} // namespace trace::test
