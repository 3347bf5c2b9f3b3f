// Draws a plot onto any QPainter: the widget, a PNG image, an SVG file. One
// drawing for all three, so that an export shows what the panel shows.
#pragma once

#include <QColor>
#include <QPalette>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

#include "PlotGeometry.h"
#include "Sampler.h"

class QFontMetricsF;
class QPainter;

namespace trace {

struct PlotCurve {
  QString name;                           // its expression, for the legend
  int color = 0;                          // CurveColor's index: the colour follows the theme
  std::shared_ptr<const Samples> samples; // null: nothing to draw
  bool dimmed = false;                    // the last curve that compiled, while the expression does not
};

// The reading under the cursor, its texts ready.
struct PlotCursor {
  bool shown = false;
  long double x = 0;
  bool ok = false; // f(x) has a value
  long double y = 0;
  QString text; // "x = 1.5   f(x) = 0.997494986604054", or the error
};

struct PlotScene {
  Range x{-10, 10}, y{-1, 1};
  QString title;    // the current curve's name
  QString variable; // the horizontal axis's name
  // Drawn in order, the current curve last, on top; the legend lists them
  // when there is more than one.
  std::vector<PlotCurve> curves;
  bool decimalComma = false;
  PlotCursor cursor;
  QRectF band; // the zoom rectangle being drawn, in pixels; empty: none
};

// The colour of curve Index (0: the current curve, 1 to 5: pinned ones),
// readable on a light or a dark background.
QColor CurveColor(int index, bool dark);
bool IsDark(const QPalette& palette);

// The mapping between values and pixels that DrawPlot uses within Area,
// its margins taken for the labels in the font of Metrics.
Transform PlotLayout(const QRectF& area, const PlotScene& scene, const QFontMetricsF& metrics);

// The lines of a curve in pixels: one polyline per run of joined points,
// clipped to the box of T widened by Margin pixels; where many points fall
// in one pixel column only the first, the lowest, the highest and the last
// are kept, which draws the same.
std::vector<QPolygonF> CurvePolylines(const Samples& samples, const Transform& t, double margin = 2);

// Draws Scene within Area with Palette's colours; returns the mapping used.
Transform DrawPlot(QPainter& painter, const QRectF& area, const PlotScene& scene, const QPalette& palette);

} // namespace trace
