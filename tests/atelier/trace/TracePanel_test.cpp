// The panel "Tracé" as the Atelier will drive it: the curve follows the
// window's inputs, says how many points failed and why, pins up to five
// curves, samples large counts off the window's thread (the newest request
// only), and every action answers its shortcut.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "TracePanel.h"
#include "TraceTestSupport.h"

using namespace trace;
using namespace frontend;
using trace::test::Describe;
using trace::test::Input;
using trace::test::MakeObstacle;

namespace {

const QString W2 = QStringLiteral("3 y + ln 10 y ± / exp x sin * x 1 + y y * x x * + / - +");

} // namespace

class TracePanelTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();
  void followsTheInputs_data();
  void followsTheInputs();
  void chosenVariable();
  void rangeFields();
  void pinning();
  void keepsTheLastCurveWhileTyping();
  void verticalRangeIsTheCurrentCurves();
  void shortcuts();
  void offTheWindowsThread();
  void exports();
  void exportsRefuseWhatIsNotARegularFile();
  void nothingSampledOutOfSight();
  void accessibleNames();

private:
  std::unique_ptr<TracePanel> FPanel;
  QTemporaryDir FDir;
};

void TracePanelTest::init() {
  FPanel = std::make_unique<TracePanel>();
  // Sampled on the window's thread, whatever the machine's speed, unless a
  // test says otherwise.
  FPanel->SetSynchronousBudget(1e9);
  FPanel->resize(900, 560);
  FPanel->show();
  QVERIFY(QTest::qWaitForWindowExposed(FPanel.get()));
}

void TracePanelTest::cleanup() { FPanel.reset(); }

void TracePanelTest::followsTheInputs_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("names");
  QTest::addColumn<QString>("values");
  QTest::addColumn<QString>("status"); // %1: the number of points
  QTest::addColumn<bool>("drawn");

  QTest::newRow("W2") << W2 << "x y"
                      << "0 2.5"
                      << "%1 points" << true;
  QTest::newRow("x 1 /, one point at 0") << "x 1 /"
                                         << "x"
                                         << ""
                                         << "%1 points, 1 en erreur ; la première : Domaine : / : x = 0 ! (jeton 3 : /)"
                                         << true;
  QTest::newRow("x ln, half undefined")
      << "x ln"
      << "x"
      << ""
      << "%1 points, %2 en erreur ; la première : Domaine : Ln : x <= 0 ! (jeton 2 : ln)" << true;
  QTest::newRow("an expression being typed") << "x 1 + +"
                                             << "x"
                                             << ""
                                             << "Compilation : Dépilage excessif ! (jeton 4 : +)" << false;
  QTest::newRow("values missing")
      << W2 << "x y"
      << "0"
      << "Convertion : Représentation ASCII corrompue pour une variable ! (1 valeur pour 2 variables)" << false;
}

// Each change of the inputs draws again at once: the status names the
// failures, or the error.
void TracePanelTest::followsTheInputs() {
  QFETCH(QString, expression);
  QFETCH(QString, names);
  QFETCH(QString, values);
  QFETCH(QString, status);
  QFETCH(bool, drawn);
  QSignalSpy sampled(FPanel.get(), &TracePanel::Sampled);
  FPanel->SetInput(expression, names, values);
  QCOMPARE(sampled.count(), 1); // synchronous
  QVERIFY(!FPanel->Pending());
  const auto samples = FPanel->CurrentSamples();
  QCOMPARE(samples != nullptr, drawn);
  if (drawn) status.replace("%1", QString::number(samples->Size())).replace("%2", QString::number(samples->failed));
  QCOMPARE(FPanel->StatusText(), status);
  QCOMPARE(FPanel->Plot()->Scene().title, expression);
  QCOMPARE(FPanel->Plot()->Scene().curves.size(), std::size_t{drawn ? 1u : 0u});
}

// The curve varies the variable chosen, the others held at their values;
// the choice survives a change of the names that keeps the name.
void TracePanelTest::chosenVariable() {
  FPanel->SetInput(W2, "x y", "1.5 2");
  auto* box = FPanel->findChild<QComboBox*>();
  QCOMPARE(box->count(), 2);
  QCOMPARE(box->currentText(), QStringLiteral("x"));
  box->setCurrentIndex(1);
  QCOMPARE(FPanel->Plot()->Scene().variable, QStringLiteral("y"));
  Function f;
  QVERIFY(f.Prepare(Input(W2, "x y", "1.5 2", 1)));
  const auto samples = FPanel->CurrentSamples();
  for (std::size_t i = 0; i < samples->Size(); i += 97) {
    long double y;
    std::string message;
    QCOMPARE(samples->Ok(i), f.At(samples->xs[i], y, message));
    if (samples->Ok(i)) QCOMPARE(samples->ys[i], y);
  }
  FPanel->SetInput("Y x *", "Y x", "2 1.5");
  QCOMPARE(box->currentText(), QStringLiteral("Y"));
  QCOMPARE(box->currentIndex(), 0);
  FPanel->SetInput("a 2 *", "a", "");
  QCOMPARE(box->currentText(), QStringLiteral("a"));
}

void TracePanelTest::rangeFields() {
  FPanel->SetInput("x sin", "x", "");
  QList<QLineEdit*> fields = FPanel->findChildren<QLineEdit*>();
  fields.removeIf([](QLineEdit* e) { return !e->accessibleName().contains("intervalle"); });
  QCOMPARE(fields.size(), 2);
  QLineEdit* start = fields[0]->accessibleName().startsWith("Début") ? fields[0] : fields[1];
  QLineEdit* end = start == fields[0] ? fields[1] : fields[0];
  start->setText("-1");
  emit start->editingFinished();
  end->setText("0.5");
  emit end->editingFinished();
  QCOMPARE(FPanel->Plot()->ViewX(), (Range{-1, 0.5L}));
  QCOMPARE(FPanel->CurrentSamples()->xs.front(), -1.0L);
  QCOMPARE(FPanel->CurrentSamples()->xs.back(), 0.5L);
  // Unreadable or empty: the plot stays, the status says why.
  end->setText("-2");
  emit end->editingFinished();
  QCOMPARE(FPanel->Plot()->ViewX(), (Range{-1, 0.5L}));
  QVERIFY(FPanel->StatusText().startsWith("Intervalle illisible"));
  // With the decimal comma the fields are rewritten, and read, with it.
  end->setText("0.5");
  emit end->editingFinished();
  FPanel->SetDecimalComma(true);
  QCOMPARE(end->text(), QStringLiteral("0,5"));
  start->setText("-0,25");
  emit start->editingFinished();
  QCOMPARE(FPanel->Plot()->ViewX(), (Range{-0.25L, 0.5L}));
}

// Up to five curves pinned, each in its own colour, listed with the current
// one; the sixth is refused; pinned curves are sampled again with the view.
void TracePanelTest::pinning() {
  QSet<int> colours;
  for (int k = 1; k <= TracePanel::kMaxPinned; ++k) {
    const QString e = QStringLiteral("x %1 *").arg(k);
    FPanel->SetInput(e, "x", "");
    QVERIFY(FPanel->Pin());
    QCOMPARE(FPanel->PinnedCount(), k);
    const auto& curves = FPanel->Plot()->Scene().curves;
    QCOMPARE(curves.size(), std::size_t(k) + 1);
    QCOMPARE(curves.back().name, e); // the current curve, on top
    QCOMPARE(curves.back().color, 0);
    colours.insert(curves[std::size_t(k) - 1].color);
  }
  QCOMPARE(colours, (QSet<int>{1, 2, 3, 4, 5}));
  FPanel->SetInput("x 6 *", "x", "");
  QVERIFY(!FPanel->Pin());
  QCOMPARE(FPanel->PinnedCount(), TracePanel::kMaxPinned);
  // Zooming samples the pinned curves over the new view too.
  QTest::keyClick(FPanel->Plot(), Qt::Key_Plus);
  for (const PlotCurve& c : FPanel->Plot()->Scene().curves) QCOMPARE(c.samples->xs.front(), FPanel->Plot()->ViewX().lo);
  FPanel->Unpin();
  QCOMPARE(FPanel->PinnedCount(), 0);
  QCOMPARE(FPanel->Plot()->Scene().curves.size(), std::size_t{1});
  // A curve that does not compile cannot be pinned.
  FPanel->SetInput("x +", "x", "");
  QVERIFY(!FPanel->Pin());
}

// In reverse Polish every other keystroke leaves the expression incomplete:
// the last curve that compiled stays, dimmed, with the error, follows the
// view, and gives way to the next curve that compiles.
void TracePanelTest::keepsTheLastCurveWhileTyping() {
  FPanel->SetInput("x sin", "x", "");
  const auto sine = FPanel->CurrentSamples();
  FPanel->SetInput("x sin 2", "x", "");
  QVERIFY(!FPanel->CurrentSamples());
  QCOMPARE(FPanel->LastSamples(), sine);
  const auto& curves = FPanel->Plot()->Scene().curves;
  QCOMPARE(curves.size(), std::size_t{1});
  QVERIFY(curves[0].dimmed);
  QCOMPARE(curves[0].name, QStringLiteral("x sin"));
  QCOMPARE(FPanel->Plot()->Scene().title, QStringLiteral("x sin 2"));
  QCOMPARE(FPanel->StatusText(), QStringLiteral("Compilation : Dépilage insuffisant ! (fin de l'expression) ; "
                                                "estompée, la dernière courbe calculée : x sin"));
  QCOMPARE(FPanel->Plot()->ViewY(), sine->yRange);
  // Panned, it is sampled again over the new view.
  QTest::keyClick(FPanel->Plot(), Qt::Key_Plus);
  QCOMPARE(FPanel->Plot()->Scene().curves.at(0).samples->xs.front(), FPanel->Plot()->ViewX().lo);
  QVERIFY(FPanel->Plot()->Scene().curves.at(0).dimmed);
  FPanel->SetInput("x sin 2 *", "x", "");
  QVERIFY(FPanel->CurrentSamples());
  QVERIFY(!FPanel->LastSamples());
  QCOMPARE(FPanel->Plot()->Scene().curves.size(), std::size_t{1});
  QVERIFY(!FPanel->Plot()->Scene().curves[0].dimmed);
  QCOMPARE(FPanel->StatusText(), QStringLiteral("%1 points").arg(FPanel->CurrentSamples()->Size()));
  // An empty expression draws nothing, and forgets it.
  FPanel->SetInput("", "x", "");
  FPanel->SetInput("x +", "x", "");
  QVERIFY(FPanel->Plot()->Scene().curves.empty());
}

// A pinned curve of another scale does not flatten the current one.
void TracePanelTest::verticalRangeIsTheCurrentCurves() {
  FPanel->SetInput("x 1000 *", "x", "");
  const Range wide = FPanel->Plot()->ViewY();
  QVERIFY(FPanel->Pin());
  FPanel->SetInput("x sin", "x", "");
  const Range y = FPanel->Plot()->ViewY();
  QCOMPARE(y, FPanel->CurrentSamples()->yRange);
  QVERIFY(y.hi - y.lo < 5);
  QVERIFY(wide.hi - wide.lo > 1000);
  // Incomplete, the dimmed curve keeps its range too; without a curve of its
  // own the pinned one decides.
  FPanel->SetInput("x sin +", "x", "");
  QCOMPARE(FPanel->Plot()->ViewY(), y);
  FPanel->SetInput("", "x", "");
  FPanel->SetInput("x +", "x", "");
  QCOMPARE(FPanel->Plot()->ViewY(), wide);
}

void TracePanelTest::shortcuts() {
  FPanel->SetInput("x sin", "x", "");
  PlotWidget* plot = FPanel->Plot();
  plot->setFocus();
  QTest::keyClick(plot, Qt::Key_P, Qt::ControlModifier);
  QCOMPARE(FPanel->PinnedCount(), 1);
  QTest::keyClick(plot, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(FPanel->PinnedCount(), 0);
  // The plot zooms with + and -; Ctrl+0 goes back to the range from anywhere in the panel.
  QTest::keyClick(plot, Qt::Key_Plus);
  QVERIFY(plot->ViewX().Width() < 20);
  FPanel->findChild<QSpinBox*>()->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_0, Qt::ControlModifier);
  QCOMPARE(plot->ViewX(), (Range{-10, 10}));
  plot->setFocus();
  QTest::keyClick(plot, Qt::Key_Minus);
  QVERIFY(plot->ViewX().Width() > 20);
  // Home in a field moves its text cursor; only the plot takes Home as "back".
  QTest::keyClick(plot, Qt::Key_Plus);
  const Range zoomed = plot->ViewX();
  QList<QLineEdit*> fields = FPanel->findChildren<QLineEdit*>();
  fields.first()->setFocus();
  fields.first()->setCursorPosition(2);
  QTest::keyClick(fields.first(), Qt::Key_Home);
  QCOMPARE(fields.first()->cursorPosition(), 0);
  QCOMPARE(plot->ViewX(), zoomed);
  // Every action has a shortcut.
  for (QAction* a : FPanel->actions()) QVERIFY2(!a->shortcut().isEmpty(), qPrintable(a->text()));
}

// Past the time budget the sampling leaves the window's thread: the call
// returns at once, the old curve stays until the new one is ready, and only
// the newest of several requests is ever shown.
void TracePanelTest::offTheWindowsThread() {
  FPanel->SetInput("x sin", "x", "");
  const auto first = FPanel->CurrentSamples();
  FPanel->SetSynchronousBudget(0);
  FPanel->SetPointCount(100000);
  QSignalSpy sampled(FPanel.get(), &TracePanel::Sampled);
  QVERIFY(FPanel->Pending());
  for (const char* e : {"x cos", "x 2 * cos", "x 3 * cos", "3 y + ln 10 y ± / exp x sin * x 1 + y y * x x * + / - +"})
    FPanel->SetInput(e, "x y", "0 2.5");
  QVERIFY(FPanel->Pending());
  QCOMPARE(FPanel->CurrentSamples(), first);
  QCOMPARE(FPanel->StatusText(), QStringLiteral("Calcul en cours…"));
  QVERIFY(sampled.wait(20000));
  QTest::qWait(50); // anything older would have come by now
  QCOMPARE(sampled.count(), 1);
  QVERIFY(!FPanel->Pending());
  QCOMPARE(FPanel->Plot()->Scene().title, W2);
  QVERIFY(FPanel->CurrentSamples()->Size() >= 100000);
  // Its points are W2's.
  Function f;
  QVERIFY(f.Prepare(Input(W2, "x y", "0 2.5")));
  const auto s = FPanel->CurrentSamples();
  for (std::size_t i = 0; i < s->Size(); i += 997) {
    long double y;
    std::string message;
    QVERIFY(f.At(s->xs[i], y, message));
    QCOMPARE(s->ys[i], y);
  }
  // A synchronous request later supersedes one still running.
  FPanel->SetInput("x tan", "x", "");
  FPanel->SetSynchronousBudget(1e9);
  FPanel->SetPointCount(1000);
  QCOMPARE(FPanel->Plot()->Scene().title, QStringLiteral("x tan"));
  QVERIFY(!FPanel->Pending());
  QTest::qWait(300);
  QCOMPARE(FPanel->Plot()->Scene().title, QStringLiteral("x tan"));
  QCOMPARE(FPanel->CurrentSamples()->xs.size() < 100000, true);
}

void TracePanelTest::exports() {
  FPanel->SetInput("x 1 /", "x", "");
  QString error;
  for (const char* name : {"panel.png", "panel.svg"}) {
    const QString file = FDir.filePath(name);
    QVERIFY2(FPanel->ExportImage(file, error), qPrintable(error));
    QVERIFY(QFile(file).size() > 1000);
  }
  const QString csv = FDir.filePath("panel.csv");
  QVERIFY2(FPanel->ExportValues(csv, error), qPrintable(error));
  QFile in(csv);
  QVERIFY(in.open(QIODevice::ReadOnly));
  QCOMPARE(in.readLine(), QByteArray("x,x 1 /\r\n"));
  QCOMPARE(in.readAll().count("\r\n"), qsizetype(FPanel->CurrentSamples()->Size()));
  QVERIFY(!FPanel->ExportImage(FDir.filePath("panel.gif"), error));
  QVERIFY(error.contains(".png ou .svg"));
}

// What "Exporter" writes goes into a regular file only: a named pipe, or a
// link to one, is refused by name and left as it was.
void TracePanelTest::exportsRefuseWhatIsNotARegularFile() {
  FPanel->SetInput("x sin", "x", "");
  const QString pipe = QStringLiteral("c'est un tube nommé, pas un fichier ordinaire");
  const QString link = QStringLiteral("c'est un lien symbolique vers un tube nommé, pas vers un fichier ordinaire");
  const struct {
    const char* name;
    const char* obstacle;
    QString why;
  } cases[] = {{"pipe.png", "a named pipe", pipe},
               {"pipe.svg", "a named pipe", pipe},
               {"link.svg", "a link to a named pipe", link},
               {"pipe.csv", "a named pipe", pipe}};
  for (const auto& c : cases) {
    const QString file = FDir.filePath(c.name);
    QVERIFY(MakeObstacle(file, c.obstacle));
    const QString before = Describe(file);
    QString error;
    QVERIFY(!(file.endsWith(".csv") ? FPanel->ExportValues(file, error) : FPanel->ExportImage(file, error)));
    QCOMPARE(error, QStringLiteral("impossible d'écrire %1 : %2").arg(file, c.why));
    QCOMPARE(Describe(file), before);
  }
}

// Out of sight the panel samples nothing, whatever it is given; once shown
// it samples once, what it was given last.
void TracePanelTest::nothingSampledOutOfSight() {
  QSignalSpy sampled(FPanel.get(), &TracePanel::Sampled);
  FPanel->SetShown(false);
  FPanel->SetInput("x y *", "x y", "2 3");
  FPanel->SetVariable(1);
  QVERIFY(FPanel->SetRange(0, 4));
  FPanel->SetPointCount(3000);
  FPanel->SetDecimalComma(true);
  QVERIFY(!FPanel->CurrentSamples());
  QVERIFY(!FPanel->Pending());
  QCOMPARE(sampled.count(), 0);
  FPanel->SetShown(true);
  QCOMPARE(sampled.count(), 1);
  const auto samples = FPanel->CurrentSamples();
  QVERIFY(samples);
  QCOMPARE(FPanel->Plot()->Scene().variable, QStringLiteral("y"));
  QCOMPARE(samples->xs.front(), 0.0L);
  QCOMPARE(samples->xs.back(), 4.0L);
  QCOMPARE(samples->ys.back(), 8.0L);
  QVERIFY(samples->Size() >= 3000);
  FPanel->SetShown(false);
  FPanel->SetShown(true); // nothing new: nothing sampled again
  QCOMPARE(sampled.count(), 1);
}

// Every control a person can reach says what it is, to a screen reader too.
void TracePanelTest::accessibleNames() {
  for (QWidget* w : FPanel->findChildren<QWidget*>()) {
    if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(FPanel.get())) continue;
    if (qobject_cast<QLineEdit*>(w) && qobject_cast<QSpinBox*>(w->parentWidget())) continue; // the box's own
    QVERIFY2(!w->accessibleName().isEmpty(), w->metaObject()->className());
  }
  const auto letters = trace::test::Mnemonics(*FPanel);
  for (auto i = letters.begin(); i != letters.end(); ++i)
    QVERIFY2(i.value().size() == 1, qPrintable(i.value().join(", ")));
  QVERIFY(letters.size() >= 5);
}

QTEST_MAIN(TracePanelTest)
#include "TracePanel_test.moc"
