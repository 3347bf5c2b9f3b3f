// The panel "Tableau": its model computes only the rows shown, a block at a
// time, errors in place; a million rows scroll; the selection is copied as
// text and the table exported as CSV.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "TablePanel.h"
#include "TraceTestSupport.h"

using namespace trace;
using namespace frontend;
using trace::test::Input;
using trace::test::Number;

// Qt Test calls init before and cleanup after every test function and every data row, so each
// starts with a new panel. The object itself, and with it the temporary directory, lasts for the
// whole run.
class TablePanelTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();
  void cells_data();
  void cells();
  void onlyTheRowsShown();
  void copy();
  void csv_data();
  void csv();
  void grid();
  void mnemonics();

private:
  std::unique_ptr<TablePanel> FPanel;
  // Shared by the tests and their data rows: a file left by one row is still there for the next.
  QTemporaryDir FDir;
};

// The panel is really shown, and waited for, because onlyTheRowsShown counts what the view asks
// for. The fixed size bounds how many rows are visible.
void TablePanelTest::init() {
  FPanel = std::make_unique<TablePanel>();
  FPanel->resize(640, 480);
  FPanel->show();
  QVERIFY(QTest::qWaitForWindowExposed(FPanel.get()));
}

void TablePanelTest::cleanup() { FPanel.reset(); }

void TablePanelTest::cells_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("names");
  QTest::addColumn<QString>("values");
  QTest::addColumn<int>("variable");
  QTest::addColumn<bool>("comma");
  QTest::addColumn<QString>("start");
  QTest::addColumn<QString>("step");
  QTest::addColumn<QStringList>("rows"); // "x | f(x)" for the first rows

  QTest::newRow("x 1 /, the error in place")
      << "x 1 /"
      << "x"
      << "" << 0 << false << "-1"
      << "0.5" << QStringList{"-1 | -1", "-0.5 | -2", "0 | Domaine : / : x = 0 ! (jeton 3 : /)", "0.5 | 2", "1 | 1"};
  QTest::newRow("a step of a tenth, written exactly")
      << "x 3 *"
      << "x"
      << "" << 0 << false << "0"
      << "0.1" << QStringList{"0 | 0", "0.1 | 0.3", "0.2 | 0.6", "0.3 | 0.9"};
  QTest::newRow("a negative step") << "x x *"
                                   << "x"
                                   << "" << 0 << false << "2"
                                   << "-1.5" << QStringList{"2 | 4", "0.5 | 0.25", "-1 | 1", "-2.5 | 6.25"};
  // The second name varies, so the first column holds y while x stays at 1.5. Division puts the
  // top of the stack above: 1/1.5 gives 0,666666666666667.
  QTest::newRow("decimal comma, the second variable")
      << "x y /"
      << "x y"
      << "1,5 0" << 1 << true << "1"
      << "0.5" << QStringList{"1 | 0,666666666666667", "1,5 | 1", "2 | 1,33333333333333"};
  // 1e2466 squared is 1e4932, still below the long double limit of about 1.19e4932; the next row's
  // 4e4932 is past it.
  QTest::newRow("a fault in place") << "x x *"
                                    << "x"
                                    << "" << 0 << false << "1e2466"
                                    << "1e2466"
                                    << QStringList{
                                           "1E2466 | 1E4932",
                                           "2E2466 | Processeur : Débordement en virgule flottante ! (jeton 3 : *)"};
  // Adding the step to 1e4932 already overflows, so the abscissa itself is INF and the second
  // column says so.
  QTest::newRow("beyond the extended range")
      << "x 1 +"
      << "x"
      << "" << 0 << false << "1e4932"
      << "1e4932" << QStringList{"1E4932 | 1E4932", "INF | abscisse hors de l'étendue des réels"};
}

void TablePanelTest::cells() {
  QFETCH(QString, expression);
  QFETCH(QString, names);
  QFETCH(QString, values);
  QFETCH(int, variable);
  QFETCH(bool, comma);
  QFETCH(QString, start);
  QFETCH(QString, step);
  QFETCH(QStringList, rows);
  // The option is set before the input so that values such as "1,5 0" arrive with the comma
  // already accepted.
  FPanel->SetDecimalComma(comma);
  FPanel->SetInput(expression, names, values);
  FPanel->SetVariable(variable);
  QVERIFY(FPanel->SetGrid(Number(start), Number(step), 1000));
  ValueTableModel* model = FPanel->Model();
  QCOMPARE(model->rowCount(), 1000);
  QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), names.split(' ')[variable]);
  QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), expression);
  // Both cells of a row are joined into one text, then the colour and the tooltip are checked:
  // they must be present on a failed cell and absent from a good one.
  for (int r = 0; r < rows.size(); ++r) {
    const QString shown =
        model->data(model->index(r, 0)).toString() + " | " + model->data(model->index(r, 1)).toString();
    QCOMPARE(shown, rows[r]);
    const bool error = !model->CellOk(r);
    QCOMPARE(model->data(model->index(r, 1), Qt::ForegroundRole).isValid(), error);
    QCOMPARE(model->data(model->index(r, 1), Qt::ToolTipRole).isValid(), error);
  }
}

// A million rows: asking for the last computes its block alone; scrolling to
// the end and drawing computes what is shown, not what is passed over; and a
// row asked for again is not computed again.
void TablePanelTest::onlyTheRowsShown() {
  FPanel->SetInput("3 y + ln 10 y ± / exp x sin * x 1 + y y * x x * + / - +", "x y", "0 2.5");
  QVERIFY(FPanel->SetGrid(0, 0.001L, 1000000));
  ValueTableModel* model = FPanel->Model();
  QCOMPARE(model->rowCount(), 1000000);
  QCoreApplication::processEvents();
  // What the first display has cost, at most two blocks. The counts further down are measured from
  // here.
  const std::size_t atStart = model->RowsEvaluated();
  QVERIFY(atStart <= 2 * ValueTableModel::kBlockRows);
  // The returned text is not needed; asking for it is what makes the model compute the block.
  model->data(model->index(999999, 1));
  // 3906 full blocks of 256 cover 999,936 rows, which leaves 64 for the last one.
  QCOMPARE(model->RowsEvaluated(), atStart + 64); // the last block holds 1,000,000 mod 256 rows
  QTableView* view = FPanel->View();
  view->scrollToBottom();
  // A jump to the middle reaches rows not computed before, while the hundreds of thousands passed
  // over must stay uncomputed.
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
  QCoreApplication::processEvents();
  // Rendering into a pixmap makes the view ask for its visible cells now, without waiting for a
  // paint event.
  FPanel->grab();
  QVERIFY(model->RowsEvaluated() < 6 * ValueTableModel::kBlockRows);
  const std::size_t shown = model->RowsEvaluated();
  const QString cell = model->data(model->index(999999, 1)).toString();
  QCOMPARE(model->RowsEvaluated(), shown);
  Function f;
  QVERIFY(f.Prepare(Input("3 y + ln 10 y ± / exp x sin * x 1 + y y * x x * + / - +", "x y", "0 2.5")));
  long double y;
  std::string message;
  // The abscissa is taken from the model, not written as 999.999, so both sides compute from the
  // very same long double.
  QVERIFY(f.At(model->X(999999), y, message));
  QCOMPARE(cell, QString::fromStdString(NumberText(y, false)));
  QCOMPARE(model->data(model->index(999999, 0)).toString(), QStringLiteral("999.999"));
}

void TablePanelTest::copy() {
  FPanel->SetInput("x 1 /", "x", "");
  QVERIFY(FPanel->SetGrid(-1, 0.5L, 10));
  QTableView* view = FPanel->View();
  // Select adds to what is already selected, so successive calls build a selection in several
  // pieces; clearSelection starts afresh.
  const auto select = [&](int top, int left, int bottom, int right) {
    view->selectionModel()->select(QItemSelection(view->model()->index(top, left), view->model()->index(bottom, right)),
                                   QItemSelectionModel::Select);
  };
  select(1, 0, 2, 1);
  QCOMPARE(FPanel->SelectionText(), QStringLiteral("-0.5\t-2\n0\tDomaine : / : x = 0 ! (jeton 3 : /)\n"));
  view->clearSelection();
  select(3, 1, 4, 1);
  select(7, 1, 7, 1);
  // Rows 3, 4 and 7 have x = 0.5, 1 and 2.5, hence 2, 1 and 0.4. The unselected rows between them
  // leave no empty line, and the last line ends with a newline too.
  QCOMPARE(FPanel->SelectionText(), QStringLiteral("2\n1\n0.4\n"));
  // Ctrl+C in the table.
  view->setFocus();
  // Emptied first, so the text found afterwards can only come from the key press.
  QApplication::clipboard()->clear();
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("2\n1\n0.4\n"));
  // A whole column of a long table.
  QVERIFY(FPanel->SetGrid(0, 1, 100000));
  view->selectColumn(0);
  const QString all = FPanel->SelectionText();
  QCOMPARE(all.count('\n'), 100000);
  QVERIFY(all.endsWith("99999\n"));
}

void TablePanelTest::csv_data() {
  QTest::addColumn<bool>("comma");
  QTest::addColumn<QString>("expected");

  // The field separator follows the decimal sign: a comma with the full stop, a semicolon when the
  // comma is taken by the numbers. Lines end in CR LF in both.
  QTest::newRow("full stop") << false
                             << "x,x 1 /\r\n-1,-1\r\n-0.5,-2\r\n0,Domaine : / : x = 0 ! (jeton 3 : /)\r\n0.5,2\r\n";
  QTest::newRow("decimal comma") << true
                                 << "x;x 1 /\r\n-1;-1\r\n-0,5;-2\r\n0;Domaine : / : x = 0 ! (jeton 3 : /)\r\n0,5;2\r\n";
}

void TablePanelTest::csv() {
  QFETCH(bool, comma);
  QFETCH(QString, expected);
  FPanel->SetDecimalComma(comma);
  FPanel->SetInput("x 1 /", "x", "");
  QVERIFY(FPanel->SetGrid(-1, 0.5L, 4));
  const QString file = FDir.filePath("table.csv");
  QString error;
  QVERIFY2(FPanel->ExportCsv(file, error), qPrintable(error));
  QFile in(file);
  // Opened without the Text flag, so the line ends are compared as they were written.
  QVERIFY(in.open(QIODevice::ReadOnly));
  QCOMPARE(QString::fromUtf8(in.readAll()), expected);
  // Nothing to export: said, and no file.
  FPanel->SetInput("x +", "x", "");
  // The file from the successful export is removed first; otherwise its presence would say nothing
  // about the refused one.
  QFile::remove(file);
  QVERIFY(!FPanel->ExportCsv(file, error));
  QCOMPARE(error, QStringLiteral("Compilation : Dépilage excessif ! (jeton 2 : +)"));
  QVERIFY(!QFile::exists(file));
  // A named pipe in the file's place: refused by name, left as it was.
  FPanel->SetInput("x 1 /", "x", "");
  // The option is part of the name because the directory outlives the data row and the pipe of the
  // first row is still in it.
  const QString pipe = FDir.filePath(QStringLiteral("pipe%1.csv").arg(comma));
  QVERIFY(trace::test::MakeObstacle(pipe, "a named pipe"));
  QVERIFY(!FPanel->ExportCsv(pipe, error));
  QCOMPARE(error, QStringLiteral("impossible d'écrire %1 : c'est un tube nommé, pas un fichier ordinaire").arg(pipe));
  // Still a pipe after the refusal, so the export neither replaced nor removed it.
  QCOMPARE(trace::test::Describe(pipe), QStringLiteral("pipe"));
}

void TablePanelTest::grid() {
  FPanel->SetInput("x", "x", "");
  // Refused in turn: a step of 0, no rows, one row more than the maximum, and a start that is not
  // finite.
  QVERIFY(!FPanel->SetGrid(0, 0, 10));
  QVERIFY(!FPanel->SetGrid(0, 1, 0));
  QVERIFY(!FPanel->SetGrid(0, 1, ValueTableModel::kMaxRows + 1));
  QVERIFY(!FPanel->SetGrid(INFINITY, 1, 10));
  QVERIFY(FPanel->SetGrid(5, 2, 3));
  QCOMPARE(FPanel->Model()->rowCount(), 3);
  // Row 2 has x = 5 + 2 · 2 = 9, and the expression is x itself.
  QCOMPARE(FPanel->Model()->data(FPanel->Model()->index(2, 1)).toString(), QStringLiteral("9"));
}

void TablePanelTest::mnemonics() {
  const auto letters = trace::test::Mnemonics(*FPanel);
  // The map goes from a letter to the controls that use it. Two controls under one letter would
  // make Alt with that letter ambiguous, so the message lists them.
  for (auto i = letters.begin(); i != letters.end(); ++i)
    QVERIFY2(i.value().size() == 1, qPrintable(i.value().join(", ")));
  // Without a minimum, an empty map would pass the loop above without checking anything.
  QVERIFY(letters.size() >= 5);
}

// Widgets and the clipboard need a full QApplication, which this main creates.
QTEST_MAIN(TablePanelTest)
#include "TablePanel_test.moc"
