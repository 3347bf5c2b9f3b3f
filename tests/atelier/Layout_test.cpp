// The Atelier's layout as it comes back from its settings: whatever size and
// panels the window was left with, the inputs keep room for 40 characters of
// the expression, the side panels give way first on a small window, and the
// column under the result holds no large empty space.
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

#include "AtelierWindow.h"
#include "TokenField.h"

using namespace atelier;

class LayoutTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();
  void TheInputsKeepTheirWidthAtEveryStart_data();
  void TheInputsKeepTheirWidthAtEveryStart();
  void TheSidePanelsGiveWayOnASmallWindow_data();
  void TheSidePanelsGiveWayOnASmallWindow();
  void TheSpaceUnderTheResultIsUsed();
  void TheHistoryShowsItsRowsWholeAtTheNextStart();

private:
  void Open();
  void Reopen(); // as a person quits and starts again: what the window remembers is written
  TTokenField* Expression() const { return FWindow->findChild<TTokenField*>(QStringLiteral("expression")); }
  QDockWidget* Dock(const char* name) const { return FWindow->findChild<QDockWidget*>(QLatin1String(name)); }
  // The width of 40 characters of an expression in the field's font.
  int FortyCharacters() const;

  std::unique_ptr<QTemporaryDir> FDir;
  std::unique_ptr<TAtelierWindow> FWindow;
};

using TChange = std::function<void(QMainWindow&)>;
Q_DECLARE_METATYPE(TChange)

void LayoutTest::init() {
  FDir = std::make_unique<QTemporaryDir>();
  Open();
}

void LayoutTest::cleanup() {
  FWindow.reset();
  FDir.reset();
}

void LayoutTest::Open() {
  FWindow = std::make_unique<TAtelierWindow>(std::make_unique<TSettings>(FDir->filePath(QStringLiteral("atelier.ini"))),
                                             FDir->filePath(QStringLiteral("historique.tsv")));
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
}

void LayoutTest::Reopen() {
  FWindow->close();
  FWindow.reset();
  Open();
}

int LayoutTest::FortyCharacters() const {
  return Expression()->fontMetrics().horizontalAdvance(QStringLiteral("6 y 2 + 312 / - 12 + 6 y 2 + 312 / - 12 "));
}

void LayoutTest::TheInputsKeepTheirWidthAtEveryStart_data() {
  QTest::addColumn<TChange>("change");
  QTest::addColumn<int>("starts");
  const auto none = [](QMainWindow&) {};
  const QSize big = QGuiApplication::primaryScreen()->availableGeometry().size() + QSize(300, 200);
  QTest::newRow("first start") << TChange(none) << 0;
  QTest::newRow("after a quit") << TChange(none) << 3;
  QTest::newRow("after resizing") << TChange([](QMainWindow& w) { w.resize(900, 640); }) << 2;
  QTest::newRow("after resizing at 800x600") << TChange([](QMainWindow& w) { w.resize(800, 600); }) << 2;
  QTest::newRow("a panel closed") << TChange([](QMainWindow& w) {
    w.findChild<QDockWidget*>(QStringLiteral("panneauPile"))->close();
  }) << 2;
  QTest::newRow("a panel floating") << TChange([](QMainWindow& w) {
    w.findChild<QDockWidget*>(QStringLiteral("panneauPile"))->setFloating(true);
  }) << 2;
  QTest::newRow("the history closed") << TChange([](QMainWindow& w) {
    w.findChild<QDockWidget*>(QStringLiteral("panneauHistorique"))->close();
  }) << 2;
  // Left larger than this screen, as on a larger one.
  QTest::newRow("a smaller screen") << TChange([big](QMainWindow& w) { w.resize(big); }) << 2;
}

void LayoutTest::TheInputsKeepTheirWidthAtEveryStart() {
  QFETCH(TChange, change);
  QFETCH(int, starts);
  change(*FWindow);
  QApplication::processEvents();
  const QSize left = Expression()->size();
  for (int start = 0; start <= starts; ++start) {
    if (start > 0) Reopen();
    const QString where = QStringLiteral("start %1: the expression %2 px wide in a window of %3x%4")
                              .arg(start + 1)
                              .arg(Expression()->width())
                              .arg(FWindow->width())
                              .arg(FWindow->height());
    QVERIFY2(Expression()->width() >= FortyCharacters(), qPrintable(where));
    if (start == 0) continue;
    QVERIFY2(FWindow->screen()->availableGeometry().contains(FWindow->geometry()), qPrintable(where));
    // As it was left, when it fitted.
    if (QTest::currentDataTag() != QByteArrayLiteral("a smaller screen")) QCOMPARE(Expression()->size(), left);
  }
}

// At 800x600 the panels beside the inputs lose width before the inputs do:
// the inputs lose only what the panels cannot, whichever tab is in front.
void LayoutTest::TheSidePanelsGiveWayOnASmallWindow_data() {
  QTest::addColumn<QString>("front");
  QTest::newRow("Pile") << QStringLiteral("panneauPile");
  QTest::newRow("Mots-clés") << QStringLiteral("panneauMotsCles");
  QTest::newRow("Tracé") << QStringLiteral("panneauTrace");
}

void LayoutTest::TheSidePanelsGiveWayOnASmallWindow() {
  QFETCH(QString, front);
  QDockWidget* panel = FWindow->findChild<QDockWidget*>(front);
  if (!panel) QSKIP("built without this panel");
  panel->raise();
  QApplication::processEvents();
  const int wide = Expression()->width();
  int smallest = 0; // the panels' tabs are as wide as the widest of their smallest
  for (QDockWidget* d : FWindow->findChildren<QDockWidget*>())
    if (FWindow->dockWidgetArea(d) == Qt::RightDockWidgetArea)
      smallest = std::max(smallest, d->minimumSizeHint().width());
  FWindow->resize(800, 600);
  QTRY_COMPARE(FWindow->width(), 800);
  QVERIFY2(Expression()->width() >= FortyCharacters(), qPrintable(QString::number(Expression()->width())));
  QTRY_VERIFY2(Expression()->width() == wide || panel->width() <= smallest,
               qPrintable(QStringLiteral("the panel %1 px wide (%2 at least), the expression %3 -> %4")
                              .arg(panel->width())
                              .arg(smallest)
                              .arg(wide)
                              .arg(Expression()->width())));
  const QSize left = Expression()->size();
  Reopen();
  QCOMPARE(Expression()->size(), left);
}

// The result's column is as high as what it shows; the history takes the
// rest below it, and the stack stands beside both.
void LayoutTest::TheSpaceUnderTheResultIsUsed() {
  for (int start = 0; start < 2; ++start) {
    if (start > 0) Reopen();
    QWidget* central = FWindow->centralWidget();
    auto* error = FWindow->findChild<QLabel*>(QStringLiteral("erreur"));
    const int below = central->height() - error->geometry().bottom();
    QVERIFY2(below <= 2 * error->fontMetrics().height(), qPrintable(QString::number(below)));
    // The infix reading has its line between the expression and the variables.
    auto* infix = FWindow->findChild<QLabel*>(QStringLiteral("FInfix"));
    QVERIFY(infix && infix->isVisible());
    QVERIFY(infix->geometry().top() >= Expression()->geometry().bottom());
    QVERIFY(infix->geometry().bottom() <= FWindow->findChild<QWidget*>(QStringLiteral("variables"))->geometry().top());
    const QRect stack = Dock("panneauPile")->geometry();
    const QRect history = Dock("panneauHistorique")->geometry();
    QVERIFY(history.top() > central->geometry().bottom());
    QVERIFY(stack.bottom() > history.center().y()); // the stack reaches down beside the history (its tabs below)
    QVERIFY(history.right() < stack.left());
  }
  FWindow->resize(FWindow->width(), FWindow->height() - 150);
  QTRY_VERIFY(FWindow->centralWidget()->height() -
                  FWindow->findChild<QLabel*>(QStringLiteral("erreur"))->geometry().bottom() <=
              2 * FWindow->fontMetrics().height());
}

// The history's columns fit the calculations read back from its file, as
// they fit those kept while the window is open.
void LayoutTest::TheHistoryShowsItsRowsWholeAtTheNextStart() {
  const auto history = [this] { return FWindow->findChild<QTableView*>(QStringLiteral("historique")); };
  QTest::keyClick(Expression(), Qt::Key_Return);
  QTRY_COMPARE(history()->model()->rowCount(), 1);
  Reopen();
  QTableView* view = history();
  QCOMPARE(view->model()->rowCount(), 1);
  const QString expression = view->model()->index(0, 1).data().toString();
  QCOMPARE(expression, Expression()->text());
  QTRY_VERIFY2(view->fontMetrics().horizontalAdvance(expression) <= view->columnWidth(1),
               qPrintable(QString::number(view->columnWidth(1))));
}

QTEST_MAIN(LayoutTest)
#include "Layout_test.moc"
