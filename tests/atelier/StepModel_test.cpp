// The panel "Pile": a row per token with the operation it did, the depth and
// the top values after it, the failing row marked, and rows worked out lazily for long
// expressions without a keystroke ever waiting for them.
#include <QSignalSpy>
#include <QTest>

#include "Calculation.h"
#include "StepModel.h"

using namespace atelier;

// Runs expressions through a real calculation and compares the texts the step model gives for each
// row with rows written out by hand. Shown calculates an expression and hands the result to a
// model; Row then reads one row back as a list of texts, without the operation, which has its own
// test. Rows count from 0, and a failing row of -1 means that none is marked. For a long
// expression the model gives a placeholder first and fills the row later, so that test waits for
// the change signal or calls FillPending before it compares.
class StepModelTest : public QObject {
  Q_OBJECT

private slots:
  void ShowsEachStepOfTheWorkedExample();
  void MarksTheFailingRowAndShowsItsOperands_data();
  void MarksTheFailingRowAndShowsItsOperands();
  void WritesValuesWithTheDecimalComma();
  void FillsLongExpressionsLaterButExactly();
  void FindsTheRowOfACursor();
  void FollowsTheExtendedLanguage_data();
  void FollowsTheExtendedLanguage();
  void ShowsEachOperationWithItsOperands_data();
  void ShowsEachOperationWithItsOperands();
  void TellsEveryValueToTheLastBit();
};

// The texts of a row: token, depth, then the values from the top down (the
// operation apart).
QStringList Row(const TStepModel& model, int row) {
  // Empty cells at the end are dropped, so a row that never ran is a list of one text, its token.
  // A short expected list therefore also states that nothing more is shown.
  QStringList out;
  for (int c = 0; c < TStepModel::ColumnCount; ++c)
    if (c != TStepModel::OperationColumn) out << model.index(row, c).data().toString();
  while (!out.isEmpty() && out.back().isEmpty()) out.removeLast();
  return out;
}

// The model is given the address of the calculation, so the two are kept together. Members are
// destroyed in reverse order, and the calculation, declared first, outlives the model that points
// to it.
struct Shown {
  TCalculation calculation;
  TStepModel model;
  Shown(const QString& expression, const QString& names, const QString& values, bool comma = false,
        bool extended = true) {
    TOptions options;
    options.DecimalComma = comma;
    options.Extended = extended;
    // Calculated first and handed to the model afterwards. The comma is passed to both: once for
    // reading the values, once for writing the cells.
    calculation.Calculate(expression, names, values, options);
    model.SetCalculation(expression, &calculation, comma);
  }
};

void StepModelTest::ShowsEachStepOfTheWorkedExample() {
  // With y = 24 the steps are 2 + 24 = 26, 312 / 26 = 12, 12 - 6 = 6 and 12 + 6 = 18. The value
  // pushed last is the first operand of each.
  Shown s(QStringLiteral("6 y 2 + 312 / - 12 +"), QStringLiteral("x y"), QStringLiteral("2 24"));
  const QStringList rows[] = {
      {"6", "1", "6"},       {"y", "2", "24", "6"},          {"2", "3", "2", "24", "6"},
      {"+", "2", "26", "6"}, {"312", "3", "312", "26", "6"}, {"/", "2", "12", "6"},
      {"-", "1", "6"},       {"12", "2", "12", "6"},         {"+", "1", "18"},
  };
  QCOMPARE(s.model.rowCount(), 9);
  for (int r = 0; r < 9; ++r) QCOMPARE(Row(s.model, r), rows[r]);
  QCOMPARE(s.model.FailingRow(), -1);
  QCOMPARE(s.model.headerData(5, Qt::Vertical).toInt(), 6); // the token's number, as errors name it
  // Four values at most, the top first.
  Shown deep(QStringLiteral("1 2 3 4 5 + + + +"), QString(), QString());
  // At row 4 the stack holds five values, so the depth says 5 while the 1 at the bottom is left
  // out.
  QCOMPARE(Row(deep.model, 4), (QStringList{"5", "5", "5", "4", "3", "2"}));
}

void StepModelTest::MarksTheFailingRowAndShowsItsOperands_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("values");
  // The row's index, from 0, whereas the tip counts tokens from 1: row 2 is "jeton 3".
  QTest::addColumn<int>("failing");
  QTest::addColumn<QStringList>("failingRow");
  QTest::addColumn<QStringList>("rowBefore");
  QTest::addColumn<QString>("tip");
  // A run error: the operands it failed on; nothing after it ran.
  QTest::newRow("division by zero") << "0 x / 2 +"
                                    << "1" << 2 << QStringList{"/", "—", "1", "0"} << QStringList{"x", "2", "1", "0"}
                                    << "Domaine : / : x = 0 ! (jeton 3 : /)";
  // The product would be 1E6000, beyond the largest long double of about 1.19E4932, so the
  // multiplication overflows. The row keeps the two operands and shows a dash for the depth.
  QTest::newRow("processor fault") << "x x * 2 +"
                                   << "1e3000" << 2 << QStringList{"*", "—", "1E3000", "1E3000"}
                                   << QStringList{"x", "2", "1E3000", "1E3000"}
                                   << "Processeur : Débordement en virgule flottante ! (jeton 3 : *)";
  // Compile errors: the depth from the tokens, no values.
  QTest::newRow("unknown token") << "1 z + 2 *"
                                 << "1" << 1 << QStringList{"z", "—"} << QStringList{"1", "1"}
                                 << "Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 2 : z)";
  // The plus needs two values and only x is there. Since the expression does not compile, even the
  // row before the error has a depth but no value.
  QTest::newRow("stack runs short") << "x + 2"
                                    << "1" << 1 << QStringList{"+", "—"} << QStringList{"x", "1"}
                                    << "Compilation : Dépilage excessif ! (jeton 2 : +)";
  // No single token is wrong here: 2 and 3 are added, x is still below, and two values remain
  // where one should. The last row is marked, and its depth of 2 is shown instead of a dash.
  QTest::newRow("values left at the end") << "x 2 3 +"
                                          << "1" << 3 << QStringList{"+", "2"} << QStringList{"3", "3"}
                                          << "Compilation : Dépilage insuffisant ! (fin de l'expression)";
}

void StepModelTest::MarksTheFailingRowAndShowsItsOperands() {
  QFETCH(QString, expression);
  QFETCH(QString, values);
  QFETCH(int, failing);
  QFETCH(QStringList, failingRow);
  QFETCH(QStringList, rowBefore);
  QFETCH(QString, tip);
  Shown s(expression, QStringLiteral("x"), values);
  QCOMPARE(s.model.FailingRow(), failing);
  QCOMPARE(Row(s.model, failing), failingRow);
  // Reads the row above the failing one, so every case has to fail at row 1 or later.
  QCOMPARE(Row(s.model, failing - 1), rowBefore);
  QVERIFY(s.model.index(failing, 0).data(TStepModel::FailingRole).toBool());
  QVERIFY(!s.model.index(failing - 1, 0).data(TStepModel::FailingRole).toBool());
  QVERIFY(s.model.index(failing, 2).data(Qt::BackgroundRole).isValid());
  // Only the start is compared; the tip may say more after the error.
  QVERIFY(s.model.index(failing, 1).data(Qt::ToolTipRole).toString().startsWith(tip));
  // Rows behind the failure keep their token alone and are not flagged as run. When the last row
  // is the one that fails, there is nothing to loop over.
  for (int r = failing + 1; r < s.model.rowCount(); ++r) {
    QCOMPARE(Row(s.model, r).size(), 1); // the token only
    QVERIFY(!s.model.index(r, 0).data(TStepModel::RanRole).toBool());
  }
}

void StepModelTest::WritesValuesWithTheDecimalComma() {
  // 2 / 1,5 is written with fifteen digits and with the same comma that the value was typed with.
  Shown s(QStringLiteral("x 2 /"), QStringLiteral("x"), QStringLiteral("1,5"), true);
  QCOMPARE(Row(s.model, 0), (QStringList{"x", "1", "1,5"}));
  QCOMPARE(Row(s.model, 2), (QStringList{"/", "1", "1,33333333333333"}));
  // A values error: the depths only, nothing marked.
  Shown bad(QStringLiteral("x 2 /"), QStringLiteral("x"), QStringLiteral("1;5"), true);
  // "1;5" cannot be read as a number, but the expression itself compiles. Depths are therefore
  // still counted from the tokens, 1, 2, then 1 after the division, and no row is blamed.
  QCOMPARE(bad.model.FailingRow(), -1);
  QCOMPARE(Row(bad.model, 1), (QStringList{"2", "2"}));
  QCOMPARE(Row(bad.model, 2), (QStringList{"/", "1"}));
}

// "1 1 + 1 + ...": after token 2k ("+", k > 0) the stack holds k + 1; after
// token 2k - 1 it holds k and 1.
QStringList Expected(int r) {
  // Row 2 gives "+", depth 1 and 2 / 2 + 1 = 2; row 257 gives "1", depth 2, then 1 over (257 + 1)
  // / 2 = 129.
  if (r == 0) return {"1", "1", "1"};
  if (r % 2 == 1) return {"1", "2", "1", QString::number((r + 1) / 2)};
  return {"+", "1", QString::number(r / 2 + 1)};
}

void StepModelTest::FillsLongExpressionsLaterButExactly() {
  // The text below is one token plus two for each turn of the loop, which makes exactly this many
  // only if the number is odd. EagerTokens must therefore stay even.
  const int tokens = 3 * TStepModel::EagerTokens + 1;
  QString text = QStringLiteral("1");
  for (int i = 0; i < tokens / 2; ++i) text += QStringLiteral(" 1 +");
  // Four more tokens: the division is row tokens + 2 and the product behind it never runs.
  text += QStringLiteral(" x 0 / *"); // and a division by zero at the very end
  Shown s(text, QStringLiteral("x"), QStringLiteral("0"));
  QCOMPARE(s.model.rowCount(), tokens + 4);
  // Attached after the calculation was handed over, so it counts only the rows filled later.
  QSignalSpy filled(&s.model, &QAbstractItemModel::dataChanged);
  // Chosen at the very start, far inside and at the last sum. All must lie below the number of
  // tokens, and 12345 is read directly as well.
  const int rows[] = {0, 1, 2, 257, 12345, tokens - 1};
  // Asked for, a row far in is not worked out there and then...
  QCOMPARE(s.model.index(12345, TStepModel::DepthColumn).data().toString(), QStringLiteral("…"));
  QCOMPARE(s.model.index(12345, TStepModel::TokenColumn).data().toString(), QStringLiteral("1"));
  // ...but once the events have run.
  QTRY_VERIFY(filled.count() > 0);
  QCOMPARE(Row(s.model, 12345), Expected(12345));
  // Each reading asks for its row, and its text is ignored. FillPending then does the waiting work
  // at once, so that the comparison needs no event loop.
  for (int r : rows) {
    s.model.index(r, TStepModel::DepthColumn).data();
  }
  s.model.FillPending();
  for (int r : rows) QCOMPARE(Row(s.model, r), Expected(r));
  QCOMPARE(s.model.FailingRow(), tokens + 2);
  s.model.index(tokens + 2, TStepModel::DepthColumn).data();
  s.model.FillPending();
  // Both zeros, the typed one and x, are on top of the finished sum. The sum is tokens / 2 + 1:
  // the first 1 and one more for each plus.
  QCOMPARE(Row(s.model, tokens + 2), (QStringList{"/", "—", "0", "0", QString::number(tokens / 2 + 1)}));
}

void StepModelTest::FindsTheRowOfACursor() {
  Shown s(QStringLiteral("12 y  +"), QStringLiteral("y"), QStringLiteral("1"));
  // The tokens start at 0, 3 and 6. A cursor right behind a token, or in the spaces after it,
  // belongs to that token: 2 is still row 0 and 5 still row 1, while 3 is already row 1.
  QCOMPARE(s.model.RowAt(0), 0);
  QCOMPARE(s.model.RowAt(2), 0);
  QCOMPARE(s.model.RowAt(3), 1);
  QCOMPARE(s.model.RowAt(5), 1);
  QCOMPARE(s.model.RowAt(7), 2);
}

// The words of the extended language take and leave their own numbers of
// values: run, and counted from the tokens when the values cannot be bound.
void StepModelTest::FollowsTheExtendedLanguage_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("names");
  QTest::addColumn<QString>("values");
  QTest::addColumn<bool>("extended");
  QTest::addColumn<int>("failing");
  QTest::addColumn<QList<QStringList>>("rows");
  const QString pi = QStringLiteral("3.14159265358979");
  // With x = 2, dup and the product leave 4. After pi is pushed, swap brings the 4 to the top and
  // drop removes it, leaving pi.
  QTest::newRow("run") << "x dup * pi swap drop"
                       << "x"
                       << "2" << true << -1
                       << QList<QStringList>{{"x", "1", "2"},      {"dup", "2", "2", "2"}, {"*", "1", "4"},
                                             {"pi", "2", pi, "4"}, {"swap", "2", "4", pi}, {"drop", "1", pi}};
  // The value "a" cannot be read, so nothing runs and only the depths appear. The last word takes
  // three values and leaves one, hence 3 then 1.
  QTest::newRow("from the tokens") << "x dup * pi swap drop 1 2 si"
                                   << "x"
                                   << "a" << true << -1 << QList<QStringList>{{"x", "1"},  {"dup", "2"},  {"*", "1"},
                                                                              {"pi", "2"}, {"swap", "2"}, {"drop", "1"},
                                                                              {"1", "2"},  {"2", "3"},    {"si", "1"}};
  // A name wins: "si" pushes its value, and four values are left.
  QTest::newRow("a name si") << "x 1 2 si"
                             << "x si"
                             << "1 2" << true << 3
                             << QList<QStringList>{{"x", "1"}, {"1", "2"}, {"2", "3"}, {"si", "4"}};
  // With the extended language off, dup is an unknown token: its row is marked with a dash and the
  // product after it has no depth.
  QTest::newRow("not read") << "x dup *"
                            << "x"
                            << "2" << false << 1 << QList<QStringList>{{"x", "1"}, {"dup", "—"}, {"*"}};
}

void StepModelTest::FollowsTheExtendedLanguage() {
  QFETCH(QString, expression);
  QFETCH(QString, names);
  QFETCH(QString, values);
  QFETCH(bool, extended);
  QFETCH(int, failing);
  QFETCH(QList<QStringList>, rows);
  Shown s(expression, names, values, false, extended);
  QCOMPARE(s.model.FailingRow(), failing);
  QCOMPARE(s.model.rowCount(), rows.size());
  for (int r = 0; r < rows.size(); ++r) QCOMPARE(Row(s.model, r), rows[r]);
}

// Each operator's row shows the operation with the values it took, the one
// pushed last first, as the infix reading writes it.
void StepModelTest::ShowsEachOperationWithItsOperands_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("values");
  QTest::addColumn<bool>("comma");
  QTest::addColumn<QStringList>("operations"); // per row
  // Rows that only push a value have an empty operation, so each list has one entry per token,
  // empty or not.
  QTest::newRow("worked example") << "6 y 2 + 312 / - 12 +"
                                  << "2 24" << false
                                  << QStringList{"",           "", "",           "2 + 24 = 26", "", "312 / 26 = 12",
                                                 "12 - 6 = 6", "", "12 + 6 = 18"};
  // The names are "x y" in every case, so two values are given even where the expression uses one.
  QTest::newRow("x a / is a / x") << "x 312 /"
                                  << "26 0" << false << QStringList{"", "", "312 / 26 = 12"};
  // y was pushed last and comes first: -2 - (-3) = 1. The negative operand behind the sign is put
  // in brackets; the leading one is not.
  QTest::newRow("negative operands") << "x y -"
                                     << "-3 -2" << false << QStringList{"", "", "-2 - (-3) = 1"};
  // With x = -2 the sign gives 2, then 2^2 = 4 and 3! = 6. The factorial was computed last, so the
  // sum reads 6 + 4 and not 4 + 6.
  QTest::newRow("sign, power, factorial")
      << "x ± 2 ^ 3 ! +"
      << "-2 0" << false << QStringList{"", "-(-2) = 2", "", "2^2 = 4", "", "3! = 6", "6 + 4 = 10"};
  // The root is written as a power: the -8 on top is the base and the 3 below it the order of the
  // root.
  QTest::newRow("root and base") << "3 x /^"
                                 << "-8 0" << false << QStringList{"", "", "(-8)^(1/3) = -2"};
  QTest::newRow("function, comparison") << "x sin y <"
                                        << "0 1" << false << QStringList{"", "sin(0) = 0", "", "(1 < 0) = 0"};
  QTest::newRow("decimal comma") << "x 2 /"
                                 << "1,5 0" << true << QStringList{"", "", "2 / 1,5 = 1,33333333333333"};
  // dup and nul show no operation of their own. The product of -4 and its copy is 16, which the
  // last word takes as its third value, below 2 and 1.
  QTest::newRow("extended words") << "x y min dup * nul 1 2 si"
                                  << "3 -4" << false << QStringList{"", "", "min(-4, 3) = -4", "", "-4 × (-4) = 16", "",
                                                                    "", "", "si(2, 1, 16) = 1"};
  QTest::newRow("the failing operator") << "x 0 / 2 +"
                                        << "1 0" << false << QStringList{"", "", "0 / 1 = 0", "", "2 + 0 = 2"};
  // An operator that failed while running still shows its operands, with the kind of error in
  // place of a result. In the case after this one the expression does not compile, so no row has
  // anything to show.
  QTest::newRow("a division by zero") << "0 x /"
                                      << "0 0" << false << QStringList{"", "", "0 / 0 : Domaine"};
  QTest::newRow("nothing to show unrun") << "x +"
                                         << "1 0" << false << QStringList{"", ""};
}

void StepModelTest::ShowsEachOperationWithItsOperands() {
  QFETCH(QString, expression);
  QFETCH(QString, values);
  QFETCH(bool, comma);
  QFETCH(QStringList, operations);
  Shown s(expression, QStringLiteral("x y"), values, comma);
  QCOMPARE(s.model.rowCount(), operations.size());
  for (int r = 0; r < operations.size(); ++r)
    QCOMPARE(s.model.index(r, TStepModel::OperationColumn).data().toString(), operations[r]);
}

// The cells show 15 digits; their tips the 21 that read back the same value.
void StepModelTest::TellsEveryValueToTheLastBit() {
  Shown s(QStringLiteral("3 x /"), QStringLiteral("x"), QStringLiteral("1e25"));
  QCOMPARE(s.model.index(1, TStepModel::TopColumn).data().toString(), QStringLiteral("1E25"));
  QCOMPARE(s.model.index(2, TStepModel::TopColumn).data().toString(), QStringLiteral("3.33333333333333E24"));
  // The tip ends in 325 and not 333 because long doubles near 3.3E24 lie 2^18 = 262144 apart, and
  // this is the nearest one to a third of 1E25. The cell's fifteen digits hide that.
  QCOMPARE(s.model.index(2, TStepModel::TopColumn).data(Qt::ToolTipRole).toString(),
           QStringLiteral("3.33333333333333333325E24"));
  QCOMPARE(s.model.index(2, TStepModel::OperationColumn).data(Qt::ToolTipRole).toString(),
           QStringLiteral("1E25 / 3 = 3.33333333333333333325E24"));
  // After the division only one value is on the stack, so the cell for a second has no tip.
  // Likewise the row of x, which only pushes, has none for an operation.
  QVERIFY(!s.model.index(2, TStepModel::TopColumn + 1).data(Qt::ToolTipRole).isValid());
  QVERIFY(!s.model.index(1, TStepModel::OperationColumn).data(Qt::ToolTipRole).isValid());
}

QTEST_MAIN(StepModelTest)
#include "StepModel_test.moc"
