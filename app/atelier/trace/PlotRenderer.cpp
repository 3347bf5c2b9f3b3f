#include "PlotRenderer.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace trace {

namespace {

constexpr double kPad = 8;  // between the drawing's parts
constexpr double kTick = 5; // tick marks' length
constexpr double kCurvePen = 1.75;

struct LabelledTicks {
  Ticks ticks;
  std::vector<QString> texts;
};

LabelledTicks Labelled(Range range, int target, bool decimalComma) {
  LabelledTicks t{NiceTicks(range, target), {}};
  for (const std::string& s : TickTexts(t.ticks, decimalComma)) t.texts.push_back(QString::fromStdString(s));
  return t;
}

int XTickTarget(double width) { return std::clamp(static_cast<int>(width / 90), 2, 12); }
int YTickTarget(double height) { return std::clamp(static_cast<int>(height / 55), 2, 12); }

// The colour Amount (0 to 1) of the way from A to B. Whole 8-bit channels:
// a colour from floating-point channels a hair above 1 becomes an extended
// one, which the raster engine draws pixel by pixel, ten times slower.
QColor Mix(const QColor& a, const QColor& b, double amount) {
  const auto channel = [&](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * amount)); };
  return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

// The frame, the grid and the ticks are drawn without antialiasing, on whole
// pixels: as sharp, and an antialiased horizontal line costs the raster
// engine some 0.3 ms each, most of a frame for a grid.
double Crisp(double v) { return std::floor(v); }

// Of the points [Begin, End) of one pixel column, adds to Out the first, the
// lowest, the highest and the last, in their order.
void KeepColumn(const std::vector<long double>& py, std::size_t begin, std::size_t end, std::vector<std::size_t>& out) {
  std::size_t low = begin, high = begin;
  for (std::size_t i = begin; i < end; ++i) {
    if (py[i] < py[low]) low = i;
    if (py[i] > py[high]) high = i;
  }
  const std::size_t keep[4] = {begin, std::min(low, high), std::max(low, high), end - 1};
  for (int k = 0; k < 4; ++k)
    if (k == 0 || keep[k] != keep[k - 1]) out.push_back(keep[k]);
}

// A box over the curves (the legend, the reading): framed, the background
// showing faintly through.
void DrawPanel(QPainter& painter, const QRectF& box, QColor base, const QColor& frame) {
  base.setAlphaF(0.88f);
  painter.setPen(QPen(frame, 1));
  painter.setBrush(base);
  painter.drawRect(box);
  painter.setBrush(Qt::NoBrush);
}

} // namespace

bool IsDark(const QPalette& palette) { return palette.color(QPalette::Base).lightness() < 128; }

QColor CurveColor(int index, bool dark) {
  static const char* const light[] = {"#1f5fbf", "#c62828", "#2e7d32", "#7b3fa8", "#d96c00", "#6d4c41"};
  static const char* const night[] = {"#6cb4ff", "#ff7a7a", "#6fd46f", "#c79bff", "#ffaa55", "#d9ab8f"};
  const int i = ((index % 6) + 6) % 6;
  return QColor(dark ? night[i] : light[i]);
}

Transform PlotLayout(const QRectF& area, const PlotScene& scene, const QFontMetricsF& metrics) {
  const double line = metrics.height();
  // The left margin fits the widest label of the ticks the height will show.
  const double roughHeight = std::max(area.height() - 3 * line - 4 * kPad, 20.0);
  const LabelledTicks yTicks = Labelled(scene.y, YTickTarget(roughHeight), scene.decimalComma);
  double widest = metrics.horizontalAdvance(QStringLiteral("0"));
  for (const QString& s : yTicks.texts) widest = std::max(widest, metrics.horizontalAdvance(s));
  Transform t;
  t.left = area.left() + widest + kTick + 2 * kPad;
  t.top = area.top() + line + 2 * kPad;
  t.width = std::max(area.right() - 2 * kPad - t.left, 20.0);
  t.height = std::max(area.bottom() - line - kTick - 2 * kPad - t.top, 20.0);
  t.x = Sane(scene.x);
  t.y = Sane(scene.y);
  return t;
}

std::vector<QPolygonF> CurvePolylines(const Samples& samples, const Transform& t, double margin) {
  std::vector<QPolygonF> lines;
  const long double left = t.left - margin, right = t.left + t.width + margin;
  const long double top = t.top - margin, bottom = t.top + t.height + margin;
  std::vector<long double> px, py;
  std::vector<std::size_t> kept;
  const std::size_t n = samples.Size();
  QPolygonF current;
  const auto finish = [&] {
    if (!current.isEmpty()) lines.push_back(std::move(current));
    current = QPolygonF();
  };
  for (std::size_t begin = 0; begin < n;) {
    if (!samples.Ok(begin)) {
      ++begin;
      continue;
    }
    std::size_t end = begin + 1;
    while (end < n && samples.Joined(end)) ++end;
    // The run in pixels, thinned column by column where it lies within the
    // box's height; points beyond it are all kept, for the clipping.
    px.clear(), py.clear(), kept.clear();
    for (std::size_t i = begin; i < end; ++i) {
      px.push_back(t.PixelX(samples.xs[i]));
      py.push_back(t.PixelY(samples.ys[i]));
    }
    const auto within = [&](std::size_t i) { return py[i] >= top && py[i] <= bottom; };
    for (std::size_t first = 0; first < px.size();) {
      std::size_t last = first + 1;
      if (within(first))
        while (last < px.size() && within(last) && std::floor(px[last]) == std::floor(px[first])) ++last;
      KeepColumn(py, first, last, kept);
      first = last;
    }
    // Clipped segments between the kept points.
    if (kept.size() == 1) {
      const long double x = px[kept[0]], y = py[kept[0]];
      if (x >= left && x <= right && y >= top && y <= bottom)
        lines.push_back(QPolygonF{QPointF(static_cast<double>(x), static_cast<double>(y))});
    }
    for (std::size_t k = 1; k < kept.size(); ++k) {
      long double x0 = px[kept[k - 1]], y0 = py[kept[k - 1]], x1 = px[kept[k]], y1 = py[kept[k]];
      const long double ex = x1, ey = y1;
      if (!ClipSegment(x0, y0, x1, y1, left, top, right, bottom)) {
        finish();
        continue;
      }
      const QPointF a(static_cast<double>(x0), static_cast<double>(y0));
      if (current.isEmpty() || current.back() != a) {
        finish();
        current << a;
      }
      current << QPointF(static_cast<double>(x1), static_cast<double>(y1));
      if (x1 != ex || y1 != ey) finish(); // left the box
    }
    finish();
    begin = end;
  }
  return lines;
}

Transform DrawPlot(QPainter& painter, const QRectF& area, const PlotScene& scene, const QPalette& palette) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QFontMetricsF metrics(painter.font());
  const Transform t = PlotLayout(area, scene, metrics);
  const QRectF box(t.left, t.top, t.width, t.height);
  const bool dark = IsDark(palette);
  const QColor base = palette.color(QPalette::Base);
  const QColor text = palette.color(QPalette::Text);
  const QColor grid = Mix(base, text, dark ? 0.16 : 0.11);
  const QColor frame = Mix(base, text, 0.45);
  const QColor axis = Mix(base, text, 0.6);

  painter.fillRect(area, base);

  // The grid, the zero lines, the frame.
  const LabelledTicks xTicks = Labelled(t.x, XTickTarget(t.width), scene.decimalComma);
  const LabelledTicks yTicks = Labelled(t.y, YTickTarget(t.height), scene.decimalComma);
  painter.setPen(QPen(grid, 1));
  for (const long double v : xTicks.ticks.values) {
    const double x = Crisp(static_cast<double>(t.PixelX(v)));
    painter.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
  }
  for (const long double v : yTicks.ticks.values) {
    const double y = Crisp(static_cast<double>(t.PixelY(v)));
    painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
  }
  painter.setPen(QPen(axis, 1));
  if (t.x.lo < 0 && t.x.hi > 0) {
    const double x = Crisp(static_cast<double>(t.PixelX(0)));
    painter.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
  }
  if (t.y.lo < 0 && t.y.hi > 0) {
    const double y = Crisp(static_cast<double>(t.PixelY(0)));
    painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
  }
  painter.setPen(QPen(frame, 1));
  painter.drawRect(QRectF(Crisp(box.left()), Crisp(box.top()), std::floor(box.width()), std::floor(box.height())));

  // Ticks and their labels outside the frame.
  const double line = metrics.height();
  painter.setPen(QPen(text, 1));
  for (std::size_t i = 0; i < xTicks.ticks.values.size(); ++i) {
    const double x = Crisp(static_cast<double>(t.PixelX(xTicks.ticks.values[i])));
    painter.drawLine(QPointF(x, Crisp(box.bottom())), QPointF(x, Crisp(box.bottom()) + kTick));
    const double w = metrics.horizontalAdvance(xTicks.texts[i]);
    painter.drawText(QPointF(x - w / 2, box.bottom() + kTick + metrics.ascent() + 2), xTicks.texts[i]);
  }
  for (std::size_t i = 0; i < yTicks.ticks.values.size(); ++i) {
    const double y = Crisp(static_cast<double>(t.PixelY(yTicks.ticks.values[i])));
    painter.drawLine(QPointF(Crisp(box.left()) - kTick, y), QPointF(Crisp(box.left()), y));
    const double w = metrics.horizontalAdvance(yTicks.texts[i]);
    painter.drawText(QPointF(box.left() - kTick - 4 - w, y + metrics.ascent() / 2 - 1), yTicks.texts[i]);
  }
  // The variable's name at the right end of the horizontal axis, the title above.
  if (!scene.variable.isEmpty()) {
    QFont italic = painter.font();
    italic.setItalic(true);
    painter.save();
    painter.setFont(italic);
    const QFontMetricsF im(italic);
    painter.drawText(
        QPointF(box.right() - im.horizontalAdvance(scene.variable), box.bottom() + kTick + metrics.ascent() + 2 + line),
        scene.variable);
    painter.restore();
  }
  if (!scene.title.isEmpty()) {
    const QString title = metrics.elidedText(scene.title, Qt::ElideRight, box.width());
    painter.drawText(QPointF(box.left(), box.top() - kPad - metrics.descent()), title);
  }

  // The curves, the current one last. On pixels, each line goes as its
  // segments: the raster engine strokes a wide antialiased polyline as one
  // path, some ten times slower than the same segments apart (square caps
  // close the joints). Vector outputs keep whole polylines.
  painter.setRenderHint(QPainter::Antialiasing, true);
  const bool vector = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::SVG;
  std::vector<QLineF> segments;
  for (const PlotCurve& curve : scene.curves) {
    if (!curve.samples) continue;
    const QColor colour = CurveColor(curve.color, dark);
    QPen pen(curve.dimmed ? Mix(base, colour, 0.4) : colour, kCurvePen);
    pen.setCapStyle(vector ? Qt::RoundCap : Qt::SquareCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    for (const QPolygonF& line : CurvePolylines(*curve.samples, t)) {
      if (line.size() == 1) {
        painter.drawPoint(line.front());
      } else if (vector) {
        painter.drawPolyline(line);
      } else {
        segments.clear();
        for (qsizetype i = 1; i < line.size(); ++i) segments.emplace_back(line[i - 1], line[i]);
        painter.drawLines(segments.data(), static_cast<int>(segments.size()));
      }
    }
  }

  // The legend, when curves are compared.
  if (scene.curves.size() > 1) {
    const double swatch = 22;
    double width = 0;
    std::vector<QString> names;
    for (const PlotCurve& c : scene.curves) {
      names.push_back(metrics.elidedText(c.name, Qt::ElideRight, box.width() / 2));
      width = std::max(width, metrics.horizontalAdvance(names.back()));
    }
    const QRectF legend(box.left() + kPad, box.top() + kPad, width + swatch + 3 * kPad,
                        line * static_cast<double>(names.size()) + kPad);
    DrawPanel(painter, legend, base, frame);
    // Newest first: the current curve heads the list.
    for (std::size_t k = 0; k < names.size(); ++k) {
      const std::size_t i = names.size() - 1 - k;
      const double y = legend.top() + kPad / 2 + line * static_cast<double>(k) + line / 2;
      // A filled bar, not a line: an export's lines are the curves alone.
      const QColor colour = CurveColor(scene.curves[i].color, dark);
      painter.fillRect(QRectF(legend.left() + kPad, y - kCurvePen, swatch, 2 * kCurvePen),
                       scene.curves[i].dimmed ? Mix(base, colour, 0.4) : colour);
      painter.setPen(QPen(text, 1));
      painter.drawText(QPointF(legend.left() + 2 * kPad + swatch, y + metrics.ascent() / 2 - 1), names[i]);
    }
  }

  // The cursor and its reading.
  if (scene.cursor.shown) {
    const double x = static_cast<double>(t.PixelX(scene.cursor.x));
    if (x >= box.left() && x <= box.right()) {
      QPen dashed(axis, 1, Qt::DashLine);
      painter.setPen(dashed);
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.drawLine(QPointF(Crisp(x), box.top()), QPointF(Crisp(x), box.bottom()));
      painter.setRenderHint(QPainter::Antialiasing, true);
      if (scene.cursor.ok) {
        const double y = static_cast<double>(t.PixelY(scene.cursor.y));
        if (y >= box.top() && y <= box.bottom()) {
          painter.setPen(QPen(text, 1.5));
          painter.setBrush(base);
          painter.drawEllipse(QPointF(x, y), 4, 4);
          painter.setBrush(Qt::NoBrush);
        }
      }
    }
    const QString reading = metrics.elidedText(scene.cursor.text, Qt::ElideRight, box.width() - 2 * kPad);
    const double w = metrics.horizontalAdvance(reading) + 2 * kPad;
    const QRectF label(box.right() - w - kPad / 2, box.bottom() - line - kPad - kPad / 2, w, line + kPad);
    DrawPanel(painter, label, base, frame);
    painter.setPen(QPen(text, 1));
    painter.drawText(label, Qt::AlignCenter, reading);
  }

  if (!scene.band.isEmpty()) {
    QColor fill = palette.color(QPalette::Highlight);
    fill.setAlphaF(0.18f);
    painter.setPen(QPen(palette.color(QPalette::Highlight), 1, Qt::DashLine));
    painter.setBrush(fill);
    painter.drawRect(scene.band.normalized());
  }
  painter.restore();
  return t;
}

} // namespace trace
