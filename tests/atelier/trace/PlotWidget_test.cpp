// The plot widget driven with the mouse and the keys: zoom, pan, the zoom
// rectangle, back to the range, the reading cursor; run again at twice the
// scale, where the same moves must give the same views.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cfloat>

#include "PlotWidget.h"
#include "TraceTestSupport.h"

using namespace trace;
using namespace frontend;
using trace::test::Input;
using trace::test::SampleOf;

namespace {

// Sends made-up wheel, mouse and key events to a real PlotWidget, then checks its view, its
// signals, its cursor text and its pixels. Before each row init builds a new widget with a known
// view and the curve of 1/x, and cleanup destroys it, so no row inherits another's zoom or cursor.
// The moves are given as fractions of the plot's box and turned into pixels through the widget's
// own Mapping, which keeps them independent of margins. Readings are compared with FFunction, the
// same function the widget's reader calls.
void Wheel(QWidget* w, QPointF at, int notches) {
  // Qt counts wheel turns in eighths of a degree, and 120 is one notch of an ordinary mouse. The
  // pixel delta is left null, so only the angle tells how far the wheel turned.
  QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  // sendEvent returns after the event has been handled, so the event can live on the stack and the
  // view can be checked at once.
  QApplication::sendEvent(w, &e);
}

// The pointer moving over the widget, no button down.
void Hover(QWidget* w, QPointF at) {
  QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

} // namespace

class PlotWidgetTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();
  void moves_data();
  void moves();
  void backToTheRange();
  void reading_data();
  void reading();
  void drawnAtTheScreensScale();

private:
  // Its reader calls FFunction through this, and FFunction is destroyed first of the two, being
  // declared last; cleanup therefore drops the widget while both are alive.
  std::unique_ptr<PlotWidget> FPlot;
  Function FFunction;
};

void PlotWidgetTest::init() {
  FPlot = std::make_unique<PlotWidget>();
  FPlot->resize(800, 500);
  FPlot->SetHome({-10, 10});
  FPlot->SetAutomaticY({-2, 2});
  QVERIFY(FFunction.Prepare(Input("x 1 /")));
  // Returns true with y set, or false with the engine's error text in message.
  FPlot->SetReader([this](long double x, long double& y, QString& message) {
    std::string text;
    if (FFunction.At(x, y, text)) return true;
    message = QString::fromStdString(text);
    return false;
  });
  auto samples = std::make_shared<Samples>(SampleOf(Input("x 1 /"), -10, 10));
  FPlot->SetCurves({{"x 1 /", 0, samples}}, "x 1 /", "x");
  FPlot->show();
  // The moves rely on the mapping of the shown widget, so wait until the window is really on
  // screen.
  QVERIFY(QTest::qWaitForWindowExposed(FPlot.get()));
}

void PlotWidgetTest::cleanup() { FPlot.reset(); }

void PlotWidgetTest::moves_data() {
  QTest::addColumn<QString>("move");
  // The view expected, as fractions of the view before: x from and to, y from and to.
  QTest::addColumn<QList<double>>("view");

  // One notch keeps 0.8 of each width: x goes from -10..10 to -8..8.
  QTest::newRow("wheel up one notch at the centre zooms in") << "wheel 1 centre" << QList<double>{0.1, 0.9, 0.1, 0.9};
  // The width grows by 1 / 0.8 = 1.25, so one notch out undoes one notch in.
  QTest::newRow("wheel down one notch zooms out") << "wheel -1 centre" << QList<double>{-0.125, 1.125, -0.125, 1.125};
  // The point under the pointer keeps its place: 0.25 - 0.8 * 0.25 = 0.05 in x, and 0.75 - 0.8 *
  // 0.75 = 0.15 in y.
  QTest::newRow("wheel at a quarter keeps that point") << "wheel 1 quarter" << QList<double>{0.05, 0.85, 0.15, 0.95};
  // The curve follows the pointer, so the view goes the other way: x becomes -12..8.
  QTest::newRow("drag right by a tenth") << "drag 0.1 0" << QList<double>{-0.1, 0.9, 0, 1};
  QTest::newRow("drag down by a fifth") << "drag 0 0.2" << QList<double>{0, 1, 0.2, 1.2};
  QTest::newRow("right-drag draws a rectangle") << "band right" << QList<double>{0.25, 0.5, 0.4, 0.8};
  QTest::newRow("Shift with the left button too") << "band shift" << QList<double>{0.25, 0.5, 0.4, 0.8};
  QTest::newRow("a rectangle too small is no zoom") << "band tiny" << QList<double>{0, 1, 0, 1};
  QTest::newRow("key +") << "key +" << QList<double>{0.1, 0.9, 0.1, 0.9};
  QTest::newRow("key -") << "key -" << QList<double>{-0.125, 1.125, -0.125, 1.125};
  QTest::newRow("key Left") << "key left" << QList<double>{-0.1, 0.9, 0, 1};
  // A key moves the view itself, so Right goes towards larger x, while a drag to the right goes
  // towards smaller x.
  QTest::newRow("key Right") << "key right" << QList<double>{0.1, 1.1, 0, 1};
  QTest::newRow("key Up") << "key up" << QList<double>{0, 1, 0.1, 1.1};
  QTest::newRow("key Down") << "key down" << QList<double>{0, 1, -0.1, 0.9};
}

void PlotWidgetTest::moves() {
  QFETCH(QString, move);
  QFETCH(QList<double>, view);
  PlotWidget* plot = FPlot.get();
  // Taken before the move, since every expected end is a fraction of this old view.
  const Range x0 = plot->ViewX(), y0 = plot->ViewY();
  const Transform t = plot->Mapping();
  // A point at fractions (fx, fy) of the box, fy upwards.
  const auto at = [&](double fx, double fy) { return QPointF(t.left + fx * t.width, t.top + (1 - fy) * t.height); };
  const QStringList words = move.split(' ');
  QSignalSpy changed(plot, &PlotWidget::ViewChanged);
  if (words[0] == "wheel") {
    Wheel(plot, words[2] == "centre" ? at(0.5, 0.5) : at(0.25, 0.75), words[1].toInt());
  } else if (words[0] == "drag") {
    const QPointF from = at(0.5, 0.5);
    // The second number is added to a pixel position, so a positive one means downwards.
    const QPointF to = from + QPointF(words[1].toDouble() * t.width, words[2].toDouble() * t.height);
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    // A stop halfway makes the drag arrive in two steps, which must add up to the whole distance
    // and no more.
    QTest::mouseMove(plot, ((from + to) / 2).toPoint());
    QTest::mouseMove(plot, to.toPoint());
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, to.toPoint());
  } else if (words[0] == "band") {
    const Qt::MouseButton button = words[1] == "right" ? Qt::RightButton : Qt::LeftButton;
    const Qt::KeyboardModifiers modifiers = words[1] == "right" ? Qt::NoModifier : Qt::ShiftModifier;
    // The band runs from the upper left to the lower right, so its y fractions come as 0.8 then
    // 0.4 and the new view must put them in order. The tiny one, drawn with Shift and the left
    // button, spans just 2 pixels.
    const QPointF from = at(0.25, 0.8), to = words[1] == "tiny" ? from + QPointF(2, 2) : at(0.5, 0.4);
    QTest::mousePress(plot, button, modifiers, from.toPoint());
    QTest::mouseMove(plot, to.toPoint());
    QTest::mouseRelease(plot, button, modifiers, to.toPoint());
  } else {
    const std::map<QString, Qt::Key> keys = {{"+", Qt::Key_Plus},      {"-", Qt::Key_Minus}, {"left", Qt::Key_Left},
                                             {"right", Qt::Key_Right}, {"up", Qt::Key_Up},   {"down", Qt::Key_Down}};
    QTest::keyClick(plot, keys.at(words[1]));
  }
  // Mouse positions are whole pixels: within a pixel of what was asked.
  const long double px = x0.Width() / t.width * 1.01L, py = y0.Width() / t.height * 1.01L;
  const Range x = plot->ViewX(), y = plot->ViewY();
  QVERIFY2(std::fabs(x.lo - (x0.lo + view[0] * x0.Width())) <= px, qPrintable(QString::number(double(x.lo))));
  QVERIFY2(std::fabs(x.hi - (x0.lo + view[1] * x0.Width())) <= px, qPrintable(QString::number(double(x.hi))));
  QVERIFY2(std::fabs(y.lo - (y0.lo + view[2] * y0.Width())) <= py, qPrintable(QString::number(double(y.lo))));
  QVERIFY2(std::fabs(y.hi - (y0.lo + view[3] * y0.Width())) <= py, qPrintable(QString::number(double(y.hi))));
  const bool moved = view != QList<double>{0, 1, 0, 1};
  QCOMPARE(changed.count() > 0, moved);
  // Any move ends the automatic vertical range, even a purely horizontal one that leaves y as it
  // was.
  QCOMPARE(plot->AutomaticY(), !moved);
}

void PlotWidgetTest::backToTheRange() {
  PlotWidget* plot = FPlot.get();
  // Both ways back run on the same widget, so the second starts from the state the first one left.
  for (const auto& back : std::vector<std::function<void()>>{
           [&] { QTest::keyClick(plot, Qt::Key_Home); },
           [&] { QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200)); },
       }) {
    QTest::keyClick(plot, Qt::Key_Plus);
    QTest::keyClick(plot, Qt::Key_Left);
    QVERIFY(!plot->AutomaticY());
    // Created after the zoom and the pan, so that it counts only the signals of the way back.
    QSignalSpy changed(plot, &PlotWidget::ViewChanged);
    back();
    // Compared exactly, unlike the moves: the range given to SetHome must return without rounding.
    QCOMPARE(plot->ViewX(), (Range{-10, 10}));
    QVERIFY(plot->AutomaticY());
    QVERIFY(changed.count() > 0);
    // The vertical range follows the curves again.
    plot->SetAutomaticY({-3, 5});
    QCOMPARE(plot->ViewY(), (Range{-3, 5}));
  }
}

void PlotWidgetTest::reading_data() {
  QTest::addColumn<bool>("comma");
  QTest::addColumn<QString>("how");
  QTest::newRow("the pointer") << false << "mouse";
  QTest::newRow("the pointer, decimal comma") << true << "mouse";
  QTest::newRow("Shift+Right from the middle") << false << "keys";
  QTest::newRow("at 0, the error") << false << "zero";
}

// The cursor reads x, rounded to the pixel's precision, and f(x) there to
// 15 digits, as the engine writes it.
void PlotWidgetTest::reading() {
  QFETCH(bool, comma);
  QFETCH(QString, how);
  PlotWidget* plot = FPlot.get();
  plot->SetDecimalComma(comma);
  const Transform t = plot->Mapping();
  if (how == "mouse") {
    // Rounded down to a whole pixel, as a real pointer would be; the same expression gives the
    // expected pixel below.
    Hover(plot, QPointF(std::floor(t.left + t.width * 0.6), 100));
  } else if (how == "keys") {
    // With no cursor shown yet, the keys start from the middle of the box, and the two presses
    // together must take it 11 pixels to the right.
    QTest::keyClick(plot, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(plot, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
  } else {
    // Aims at the pixel of x = 0, where 1/x has no value and the cursor must show the error
    // instead.
    plot->SetCursorAt(static_cast<double>(t.PixelX(0)));
  }
  const PlotCursor& c = plot->Scene().cursor;
  QVERIFY(c.shown);
  // Where the pointer is, within a pixel, and a short number.
  const double expectedPixel = how == "mouse"  ? std::floor(t.left + t.width * 0.6)
                               : how == "keys" ? t.left + t.width / 2 + 11
                                               : static_cast<double>(t.PixelX(0));
  QVERIFY(std::fabs(static_cast<double>(t.PixelX(c.x)) - expectedPixel) <= 1);
  const std::string xText = NumberText(c.x, comma);
  // The pixel's precision needs few digits: at 0.6 of the box x is near 2, and a text longer than
  // six characters would mean that the raw position got through unrounded.
  QVERIFY2(xText.size() <= 6, xText.c_str());
  long double y;
  std::string message;
  // Evaluated at the rounded c.x and not at the pointer, so that the f(x) shown belongs to the x
  // shown. y is set only on success and read only then.
  const bool ok = FFunction.At(c.x, y, message);
  QCOMPARE(c.ok, ok);
  const QString expected =
      ok ? QStringLiteral("x = %1    f(x) = %2")
               .arg(QString::fromStdString(xText), QString::fromStdString(NumberText(y, comma)))
         : QStringLiteral("x = %1    f(x) : %2").arg(QString::fromStdString(xText), QString::fromStdString(message));
  QCOMPARE(c.text, expected);
  // Spelled out in full, so that x has to be exactly 0 here and the engine's message has to arrive
  // unchanged.
  if (how == "zero") QCOMPARE(c.text, QStringLiteral("x = 0    f(x) : Domaine : / : x = 0 ! (jeton 3 : /)"));
  // Screen readers get the same words as the drawn cursor.
  QCOMPARE(plot->accessibleDescription(), expected);
  QTest::keyClick(plot, Qt::Key_Escape);
  QVERIFY(!plot->Scene().cursor.shown);
}

// The widget's own drawing at the screen's scale: a curve in its colour,
// whatever the device pixel ratio (twice in the test's scale2 run).
void PlotWidgetTest::drawnAtTheScreensScale() {
  const QImage image = FPlot->grab().toImage();
  const qreal ratio = FPlot->devicePixelRatioF();
  // The image is in device pixels: 800 x 500 becomes 1600 x 1000 at a ratio of 2.
  QCOMPARE(image.size(), FPlot->size() * ratio);
  const QColor wanted = CurveColor(0, IsDark(FPlot->palette()));
  int close = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Smoothing blends the curve's edges with the background, so a pixel counts when its three
      // channel differences add up to less than 30.
      if (std::abs(c.red() - wanted.red()) + std::abs(c.green() - wanted.green()) + std::abs(c.blue() - wanted.blue()) <
          30)
        ++close;
    }
  // A curve's length in pixels grows with the ratio, and so does the threshold: 300 at normal
  // scale, 600 at twice that.
  QVERIFY2(close > 300 * ratio, qPrintable(QString::number(close)));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(PlotWidgetTest)
#include "PlotWidget_test.moc"
