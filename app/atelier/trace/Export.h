// Exports of a plot: the drawing as a PNG or SVG file, its points as CSV,
// and the whole plot of an expression drawn offscreen into a file.
#pragma once

#include <QPalette>
#include <QSize>
#include <QString>

#include "PlotRenderer.h"

namespace trace {

// Draws Scene into File, PNG or SVG by its extension, Size pixels; false
// with Error (French) otherwise. Used, when given, gets the mapping drawn with.
bool ExportPlotImage(const QString& file, const PlotScene& scene, QSize size, const QPalette& palette, QString& error,
                     Transform* used = nullptr);

// The points of a curve as CSV: a header naming the variable and the
// expression, then x and f(x), or the point's error in place.
bool ExportSamplesCsv(const QString& file, const Samples& samples, const QString& variable, const QString& expression,
                      bool decimalComma, QString& error);

// A plot from its texts, as `polonaise-atelier --export` draws it.
struct PlotFileRequest {
  QString expression;
  QString names;
  QString values;   // one per name, the variable's own not used
  QString variable; // one of the names (any letter case)
  Range range{-10, 10};
  QSize size{800, 500};
  bool decimalComma = false;
  bool extended = false; // the expression read in the extended language
  int count = 1000;
};
// Samples and draws Request into File (PNG or SVG by extension) without a
// window, with the application's light colours; false with Error when the
// expression, the names, the values, the range (RangeRefusal) or the file
// are wrong. Needs a
// QGuiApplication (the offscreen platform will do).
bool RenderPlotToFile(const QString& file, const PlotFileRequest& request, QString& error);

// Why the plot cannot show Range as it is, and what it can show, in French
// (numbers with the decimal comma when asked); empty when it can.
QString RangeRefusal(Range range, bool decimalComma);

// The index of Variable among Names, compared as the engine compares names;
// -1 when absent.
int VariableIndex(const QString& names, const QString& variable);

} // namespace trace
