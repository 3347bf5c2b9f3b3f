// Helpers shared by the plot's and the table's tests.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QMap>
#include <QString>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <string>

#include "Sampler.h"
#include "frontend/Function.h"
#include "frontend/Numbers.h"

namespace trace::test {

// A number written in a test table ("1e2466", "-inf"), read in extended
// precision whatever the locale.
inline long double Number(const QString& text) {
  if (text == QLatin1String("inf")) return INFINITY;
  if (text == QLatin1String("-inf")) return -INFINITY;
  long double v = 0;
  if (!frontend::TryReadValue(text.toStdString(), false, v))
    qFatal("unreadable number in a test table: %s", qPrintable(text));
  return v;
}

inline frontend::FunctionInput Input(const QString& expression, const QString& names = QStringLiteral("x"),
                                     const QString& values = QString(), int variable = 0, bool comma = false) {
  return {expression.toStdString(), names.toStdString(), values.toStdString(), variable, comma};
}

inline Samples SampleOf(const frontend::FunctionInput& input, long double from, long double to, int count = 1000) {
  frontend::Function f;
  if (!f.Prepare(input)) qFatal("cannot prepare %s: %s", input.expression.c_str(), f.Error().c_str());
  SamplingOptions options;
  options.count = count;
  return Sample(f, from, to, options);
}

// The letters after "&" in the labels and buttons of Panel, each with the
// texts that use it: Alt and a letter must reach one control.
inline QMap<QChar, QStringList> Mnemonics(const QWidget& panel) {
  QMap<QChar, QStringList> letters;
  const auto add = [&](const QString& text) {
    const qsizetype at = text.indexOf('&');
    if (at >= 0 && at + 1 < text.size()) letters[text[at + 1].toLower()] << text;
  };
  for (const QLabel* l : panel.findChildren<QLabel*>()) add(l->text());
  for (const QAbstractButton* b : panel.findChildren<QAbstractButton*>()) add(b->text());
  return letters;
}

} // namespace trace::test
