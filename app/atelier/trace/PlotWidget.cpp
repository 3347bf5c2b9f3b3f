/*
 * Keeps the view, the curves and the reading cursor in one PlotScene, FScene, which paintEvent
 * hands whole to DrawPlot. Wheel, mouse and keys are turned into pixel positions or offsets, then
 * into ranges through Mapping(), and end in SetView, which stops the automatic vertical range, or
 * in GoHome, which starts it again. Both emit ViewChanged so that a listener can sample the new
 * range and give back curves. The mapping depends on the scene, so each gesture takes it before
 * changing a range.
 */
#include "PlotWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

#include "frontend/Numbers.h"

namespace trace {

namespace {

constexpr double kZoomStep = 0.8; // one wheel notch, one key press
constexpr double kPanStep = 0.1;  // of the view, one arrow key

// X rounded to a decimal step finer than a pixel (PixelWidth), so that the
// reading is of a number as short as the pointer's precision allows.
long double Snapped(long double x, long double pixelWidth) {
  // Catches zero, negative and NaN widths, for which the logarithm below gives no usable step.
  if (!(pixelWidth > 0)) return x;
  // The power of ten at or below the pixel width: 0.04 has a logarithm of about -1.4, floored to
  // -2, so the step is 0.01 and 1.23456 reads 1.23.
  const long double step = std::pow(10.0L, std::floor(std::log10(pixelWidth)));
  const long double snapped = std::round(x / step) * step;
  return std::isfinite(snapped) ? snapped : x;
}

} // namespace

PlotWidget::PlotWidget(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Move events arrive without a button held, which the reading cursor needs to follow the
  // pointer.
  setMouseTracking(true);
  // Qt no longer erases the background, so paintEvent must cover the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAccessibleName(QStringLiteral("Tracé"));
  setAccessibleDescription(QStringLiteral("La courbe de l'expression"));
  setToolTip(QStringLiteral("Molette : zoom · glisser : déplacer · clic droit glissé : zoom sur un rectangle · "
                            "Origine : revenir à l'intervalle"));
  FScene.x = FHome;
}

void PlotWidget::SetReader(Reader reader) { FReader = std::move(reader); }

// Emits no ViewChanged, so a listener may call this in answer to that signal without starting a
// loop.
void PlotWidget::SetCurves(std::vector<PlotCurve> curves, const QString& title, const QString& variable) {
  FScene.curves = std::move(curves);
  FScene.title = title;
  FScene.variable = variable;
  RefreshCursor();
  update();
}

void PlotWidget::SetHome(Range x) {
  FHome = Sane(x);
  GoHome();
}

void PlotWidget::SetAutomaticY(Range y) {
  // An empty range keeps the vertical range already shown.
  if (!FAutomaticY || y.Empty()) return;
  FScene.y = Sane(y);
  update();
}

void PlotWidget::SetDecimalComma(bool on) {
  FScene.decimalComma = on;
  RefreshCursor();
  update();
}

Transform PlotWidget::Mapping() const { return PlotLayout(QRectF(rect()), FScene, QFontMetricsF(font())); }

void PlotWidget::SetView(Range x, Range y) {
  FScene.x = Sane(x);
  FScene.y = Sane(y);
  FAutomaticY = false;
  RefreshCursor();
  update();
  emit ViewChanged();
}

// The vertical range stays as it is until the next SetAutomaticY, which is heeded again from here
// on.
void PlotWidget::GoHome() {
  FScene.x = FHome;
  FAutomaticY = true;
  RefreshCursor();
  update();
  emit ViewChanged();
}

// Scales the distances from the value under the pixel to both ends, so that value stays put: at 2
// in 0 to 10, a factor of 0.8 gives 0.4 to 8.4, with 2 still a fifth of the way along.
void PlotWidget::ZoomAt(double factor, QPointF pixel) {
  const Transform t = Mapping();
  const long double cx = t.ValueX(pixel.x()), cy = t.ValueY(pixel.y());
  const long double f = factor;
  SetView({cx - (cx - FScene.x.lo) * f, cx + (FScene.x.hi - cx) * f},
          {cy - (cy - FScene.y.lo) * f, cy + (FScene.y.hi - cy) * f});
}

// The content follows the offset, so the x range moves against it: 50 pixels right in a box 500
// wide showing -10 to 10 gives -12 to 8. Pixel y grows downwards, hence the opposite sign for y.
void PlotWidget::PanBy(QPointF pixels) {
  const Transform t = Mapping();
  const long double dx = pixels.x() / t.width * FScene.x.Width();
  const long double dy = pixels.y() / t.height * FScene.y.Width();
  SetView({FScene.x.lo - dx, FScene.x.hi - dx}, {FScene.y.lo + dy, FScene.y.hi + dy});
}

void PlotWidget::ZoomTo(const QRectF& pixels) {
  const QRectF r = pixels.normalized();
  const Transform t = Mapping();
  SetView({t.ValueX(r.left()), t.ValueX(r.right())}, {t.ValueY(r.bottom()), t.ValueY(r.top())});
}

void PlotWidget::SetCursorAt(double pixelX) {
  const Transform t = Mapping();
  pixelX = std::clamp(pixelX, t.left, t.left + t.width);
  ReadCursor(Snapped(t.ValueX(pixelX), FScene.x.Width() / t.width));
}

void PlotWidget::HideCursor() {
  FScene.cursor.shown = false;
  setAccessibleDescription(QStringLiteral("La courbe de l'expression"));
  update();
}

void PlotWidget::RefreshCursor() {
  // Reads at the stored x, not at a pixel, so the reading keeps its value when the view moves.
  if (FScene.cursor.shown) ReadCursor(FScene.cursor.x);
}

void PlotWidget::ReadCursor(long double x) {
  PlotCursor& c = FScene.cursor;
  c.shown = true;
  c.x = x;
  const QString name = FScene.variable.isEmpty() ? QStringLiteral("x") : FScene.variable;
  const QString xText = QString::fromStdString(frontend::NumberText(x, FScene.decimalComma));
  QString message;
  c.ok = FReader && FReader(x, c.y, message);
  // arg() with several strings substitutes them in one pass, so a "%1" inside a message stays as
  // it is.
  if (c.ok)
    c.text = QStringLiteral("%1 = %2    f(%1) = %3")
                 .arg(name, xText, QString::fromStdString(frontend::NumberText(c.y, FScene.decimalComma)));
  else
    c.text = QStringLiteral("%1 = %2    f(%1) : %3").arg(name, xText, FReader ? message : QStringLiteral("—"));
  setAccessibleDescription(c.text);
  update();
}

void PlotWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  DrawPlot(painter, QRectF(rect()), FScene, palette());
  if (hasFocus()) {
    // Where the keys go: a thin frame in the highlight colour.
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // The pen is 2 wide and centred on its line; the inset of 1 keeps it all inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
}

void PlotWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit ViewChanged(); // the tolerance of the sampling is in pixels
}

void PlotWidget::wheelEvent(QWheelEvent* event) {
  // Qt counts 120 per notch. Fine devices send fractions, which the power handles: half a notch
  // scales by about 0.89, one notch back by 1.25.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  ZoomAt(std::pow(kZoomStep, notches), event->position());
  event->accept();
}

void PlotWidget::mousePressEvent(QMouseEvent* event) {
  const bool band = event->button() == Qt::RightButton ||
                    (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
  if (band || event->button() == Qt::LeftButton) {
    FDrag = band ? Drag::Band : Drag::Pan;
    FDragStart = event->position();
    FDragX = FScene.x;
    FDragY = FScene.y;
    if (band) FScene.band = QRectF(FDragStart, FDragStart);
    event->accept();
  }
}

void PlotWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  switch (FDrag) {
  case Drag::Pan: {
    const Transform t = Mapping();
    const QPointF d = at - FDragStart;
    // Measured from the press and the ranges saved then, so rounding does not build up over many
    // moves.
    const long double dx = d.x() / t.width * FDragX.Width(), dy = d.y() / t.height * FDragY.Width();
    SetView({FDragX.lo - dx, FDragX.hi - dx}, {FDragY.lo + dy, FDragY.hi + dy});
    break;
  }
  case Drag::Band:
    FScene.band = QRectF(FDragStart, at);
    update();
    break;
  case Drag::None:
    break;
  }
  // Comes after the pan, so the pointer is read in the new view.
  SetCursorAt(at.x());
}

void PlotWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (FDrag == Drag::Band) {
    const QRectF band = FScene.band.normalized();
    // Cleared before ZoomTo, whose signal and repaint must not find the old rectangle.
    FScene.band = QRectF();
    // A smaller rectangle counts as a click and leaves the view alone.
    if (band.width() >= 4 && band.height() >= 4)
      ZoomTo(band);
    else
      update();
  }
  FDrag = Drag::None;
  event->accept();
}

// Replaces Qt's default, which would treat the second click as another press and start a drag.
void PlotWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) GoHome();
}

void PlotWidget::keyPressEvent(QKeyEvent* event) {
  const Transform t = Mapping();
  const QPointF centre(t.left + t.width / 2, t.top + t.height / 2);
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool control = event->modifiers() & Qt::ControlModifier;
  const double panX = t.width * kPanStep, panY = t.height * kPanStep;
  switch (event->key()) {
  case Qt::Key_Home:
    GoHome();
    break;
  case Qt::Key_Plus:
  case Qt::Key_Equal:
    ZoomAt(kZoomStep,
           FScene.cursor.shown ? QPointF(static_cast<double>(t.PixelX(FScene.cursor.x)), centre.y()) : centre);
    break;
  case Qt::Key_Minus:
    // The inverse factor, so a width of 20 zoomed in to 16 comes back to 20.
    ZoomAt(1 / kZoomStep, centre);
    break;
  case Qt::Key_Left:
  case Qt::Key_Right: {
    const double sign = event->key() == Qt::Key_Left ? -1 : 1;
    if (shift) {
      const double from = FScene.cursor.shown ? static_cast<double>(t.PixelX(FScene.cursor.x)) : centre.x();
      SetCursorAt(from + sign * (control ? 10 : 1));
    } else {
      PanBy(QPointF(-sign * panX, 0));
    }
    break;
  }
  case Qt::Key_Up:
    PanBy(QPointF(0, panY));
    break;
  case Qt::Key_Down:
    PanBy(QPointF(0, -panY));
    break;
  case Qt::Key_Escape:
    // Escape undoes one thing at a time: a drag first, then the cursor. A drag is tested too
    // because a rectangle without width or height counts as empty. With neither, the key is left
    // to the parent.
    if (!FScene.band.isEmpty() || FDrag != Drag::None) {
      FDrag = Drag::None;
      FScene.band = QRectF();
      update();
    } else if (FScene.cursor.shown) {
      HideCursor();
    } else {
      event->ignore();
    }
    break;
  default:
    QWidget::keyPressEvent(event);
    return;
  }
}

void PlotWidget::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // During a drag the pointer may leave the widget without losing the reading.
  if (FDrag == Drag::None) HideCursor();
}

void PlotWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) update();
}

} // namespace trace
