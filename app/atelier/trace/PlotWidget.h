// The plot on screen: draws a PlotScene and lets a person move around it.
// Wheel: zoom about the pointer; left drag: pan; right drag (or Shift with
// the left button): zoom into a rectangle; double click or Home: back to the
// range. Keys: arrows pan, + and - zoom, Shift+Left/Right move the reading
// cursor by a pixel (with Ctrl by ten), Escape hides it.
#pragma once

#include <QWidget>

#include <functional>

#include "PlotRenderer.h"

namespace trace {

class PlotWidget : public QWidget {
  Q_OBJECT

public:
  explicit PlotWidget(QWidget* parent = nullptr);

  // f(x) for the reading: true with Y, or false with a message.
  using Reader = std::function<bool(long double x, long double& y, QString& message)>;
  void SetReader(Reader reader);

  void SetCurves(std::vector<PlotCurve> curves, const QString& title, const QString& variable);
  // The range Home goes back to; the view goes there too.
  void SetHome(Range x);
  Range Home() const noexcept { return FHome; }
  // While the vertical range follows the curves (until a person zooms or
  // pans), the range they ask for.
  void SetAutomaticY(Range y);
  bool AutomaticY() const noexcept { return FAutomaticY; }
  void SetDecimalComma(bool on);

  const PlotScene& Scene() const noexcept { return FScene; }
  Range ViewX() const noexcept { return FScene.x; }
  Range ViewY() const noexcept { return FScene.y; }
  // The mapping between values and this widget's pixels.
  Transform Mapping() const;

  void SetView(Range x, Range y); // a person's choice: the vertical range stops following
  void GoHome();
  void ZoomAt(double factor, QPointF pixel); // factor < 1 zooms in
  void PanBy(QPointF pixels);
  void ZoomTo(const QRectF& pixels);
  void SetCursorAt(double pixelX);
  void HideCursor();
  // Reads the cursor's value again (the curve changed under it).
  void RefreshCursor();

  QSize sizeHint() const override { return {640, 400}; }
  QSize minimumSizeHint() const override { return {240, 160}; }

signals:
  // The ranges changed through the widget (or its size did): sample again.
  void ViewChanged();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  enum class Drag { None, Pan, Band };
  void ReadCursor(long double x);

  PlotScene FScene;
  Range FHome{-10, 10};
  bool FAutomaticY = true;
  Reader FReader;
  Drag FDrag = Drag::None;
  QPointF FDragStart;
  Range FDragX, FDragY;
};

} // namespace trace
