// The axes' ticks and labels in the window's number format, the automatic
// vertical range that a pole's huge values must not flatten, and the ranges
// the plot shows as they are.
#include <QTest>

#include <cfloat>

#include "PlotGeometry.h"
#include "TraceTestSupport.h"

using namespace trace;
using namespace frontend;
using trace::test::Input;
using trace::test::Number;
using trace::test::SampleOf;

// Runs three table-driven checks on the plot's geometry: where ticks fall and how they read, which
// vertical range a sampled curve gets, and which ranges can be shown at all. Each slot whose name
// ends in _data fills a table, and Qt Test then runs the slot of the same name once per row.
// Bounds travel as text and become long double through Number, because several lie far outside
// double. The class has no fields, so rows share nothing and may run alone or in any order.
class PlotGeometryTest : public QObject {
  Q_OBJECT

private slots:
  void ticks_data();
  void ticks();
  void automaticRange_data();
  void automaticRange();
  void fitsOrIsChanged_data();
  void fitsOrIsChanged();
};

void PlotGeometryTest::ticks_data() {
  QTest::addColumn<QString>("from");
  QTest::addColumn<QString>("to");
  QTest::addColumn<int>("target");
  QTest::addColumn<bool>("comma");
  QTest::addColumn<QStringList>("labels");

  // The target guides the step and is no cap on the count: 20 / 8 = 2.5 gives a step of 2, hence
  // 11 labels.
  QTest::newRow("-10 to 10") << "-10"
                             << "10" << 8 << false
                             << QStringList{"-10", "-8", "-6", "-4", "-2", "0", "2", "4", "6", "8", "10"};
  // All labels share the decimals the step needs, so 0 and 1 read 0.0 and 1.0 beside 0.2.
  QTest::newRow("tenths share their decimals")
      << "0"
      << "1" << 5 << false << QStringList{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"};
  QTest::newRow("decimal comma") << "-0.3"
                                 << "0.3" << 6 << true
                                 << QStringList{"-0,3", "-0,2", "-0,1", "0,0", "0,1", "0,2", "0,3"};
  // Ticks are multiples of the step, not of the range's ends: 2.2 / 4 = 0.55 gives 0.5, and the
  // last tick is 1.0, short of 1.2.
  QTest::newRow("fives") << "-1"
                         << "1.2" << 4 << false << QStringList{"-1.0", "-0.5", "0.0", "0.5", "1.0"};
  // The step is 1e-8, so eight decimals are needed to tell neighbouring labels apart.
  QTest::newRow("zoomed in near 1") << "1.00000001"
                                    << "1.00000005" << 4 << false
                                    << QStringList{"1.00000001", "1.00000002", "1.00000003", "1.00000004",
                                                   "1.00000005"};
  QTest::newRow("millions in E notation") << "1e6"
                                          << "5e6" << 4 << false << QStringList{"1E6", "2E6", "3E6", "4E6", "5E6"};
  // The step of 20000 is 0.02E6, so each mantissa keeps two decimals, even in 1,20E6.
  QTest::newRow("a mantissa as precise as the step")
      << "1.2e6"
      << "1.3e6" << 5 << true << QStringList{"1,20E6", "1,22E6", "1,24E6", "1,26E6", "1,28E6", "1,30E6"};
  // Zero stays a bare 0 among labels in E notation.
  QTest::newRow("small values") << "0"
                                << "4e-5" << 4 << false << QStringList{"0", "1E-5", "2E-5", "3E-5", "4E-5"};
  // Double ends near 1.8e308, so any step of the tick computation done in double would turn these
  // bounds into infinities.
  QTest::newRow("beyond double's range") << "-2e4000"
                                         << "2e4000" << 4 << false
                                         << QStringList{"-2E4000", "-1E4000", "0", "1E4000", "2E4000"};
}

// Numbers keep their full stop whatever the locale (the suite runs again
// under comma locales), and take a comma only when asked.
void PlotGeometryTest::ticks() {
  QFETCH(QString, from);
  QFETCH(QString, to);
  QFETCH(int, target);
  QFETCH(bool, comma);
  QFETCH(QStringList, labels);
  const Ticks ticks = NiceTicks({Number(from), Number(to)}, target);
  QStringList texts;
  for (const std::string& s : TickTexts(ticks, comma)) texts << QString::fromStdString(s);
  // Comparing whole lists also catches a missing or an extra tick at either end.
  QCOMPARE(texts, labels);
}

void PlotGeometryTest::automaticRange_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("from");
  QTest::addColumn<QString>("to");
  QTest::addColumn<QString>("low");   // the range must reach below this
  QTest::addColumn<QString>("high");  // and above this
  QTest::addColumn<QString>("limit"); // but stay within ± this

  QTest::newRow("x sin") << "x sin"
                         << "-10"
                         << "10"
                         << "-1"
                         << "1"
                         << "1.5";
  // The steep ends are not a pole: the range must pass 100, so the top of the curve may not be cut
  // off as an outlier.
  QTest::newRow("x x *: the whole parabola") << "x x *"
                                             << "-10"
                                             << "10"
                                             << "0"
                                             << "100"
                                             << "120";
  // Close to 0 the values grow without bound, as 1 / 0.00001 = 1e5, yet the range must stay within
  // 20 and still pass 5 on both sides.
  QTest::newRow("x 1 /: the pole's 1e5 set aside") << "x 1 /"
                                                   << "-9"
                                                   << "10"
                                                   << "-5"
                                                   << "5"
                                                   << "20";
  QTest::newRow("x tan") << "x tan"
                         << "-10"
                         << "10"
                         << "-5"
                         << "5"
                         << "100";
  // The curve has no height, and both bounds are strict, so the range must be widened until 7 lies
  // inside it.
  QTest::newRow("a constant") << "x 0 * 7 +"
                              << "-1"
                              << "1"
                              << "7"
                              << "7"
                              << "10";
  // Widening by a share of the value would give nothing here, since any share of 0 is 0.
  QTest::newRow("a constant zero") << "x 0 *"
                                   << "-1"
                                   << "1"
                                   << "0"
                                   << "0"
                                   << "2";
  // The logarithm has no real value on this interval, so there are no values to measure and a
  // usable range around 0 is still required.
  QTest::newRow("nothing defined") << "x ln"
                                   << "-2"
                                   << "-1"
                                   << "0"
                                   << "0"
                                   << "2";
  // The square reaches 1e4932, close to the largest long double, so the range has to stop short of
  // the curve: above 2e4931 but below 3e4931, an end that Fit calls TooWide.
  QTest::newRow("huge values") << "x x *"
                               << "-1e2466"
                               << "1e2466"
                               << "0"
                               << "2e4931"
                               << "3e4931";
}

void PlotGeometryTest::automaticRange() {
  QFETCH(QString, expression);
  QFETCH(QString, from);
  QFETCH(QString, to);
  QFETCH(QString, low);
  QFETCH(QString, high);
  QFETCH(QString, limit);
  // The range the plot shows: the one the sampler found on its evenly
  // spaced points, before refinement crowded the pole.
  const Samples s = SampleOf(Input(expression), Number(from), Number(to));
  const Range r = s.yRange;
  const std::string shown = NumberText(r.lo, false) + " to " + NumberText(r.hi, false);
  QVERIFY(!r.Empty());
  // Two finite ends are not enough, because hi - lo can overflow: from -1e4932 to 1e4932 the width
  // is infinite.
  QVERIFY(std::isfinite(r.Width()));
  QVERIFY2(r.lo < Number(low) && r.hi > Number(high), shown.c_str());
  QVERIFY2(r.lo > -Number(limit) && r.hi < Number(limit), shown.c_str());
}

void PlotGeometryTest::fitsOrIsChanged_data() {
  QTest::addColumn<QString>("from");
  QTest::addColumn<QString>("to");
  QTest::addColumn<int>("fit"); // RangeFit
  // Takes the enum, so a row can only name a real RangeFit, and stores it as the int that the
  // column holds.
  const auto row = [](const char* name, const char* from, const char* to, RangeFit fit) {
    QTest::newRow(name) << from << to << static_cast<int>(fit);
  };
  row("-10 to 10", "-10", "10", RangeFit::Shown);
  row("the farthest ends", "-2.9e4931", "2.9e4931", RangeFit::Shown);
  // The width is 2e15 around 1e30, a share of 2e-15, just over the limit of 1e-15.
  row("1e-15 of the middle", "1e30", "1.000000000000002e30", RangeFit::Shown);
  // Around 0 a share of the middle shrinks away with the range, so a fixed floor decides instead.
  row("the floor near 0", "0", "3.37e-4926", RangeFit::Shown);
  row("empty", "1", "1", RangeFit::Empty);
  row("reversed", "2", "1", RangeFit::Empty);
  row("infinite", "-inf", "0", RangeFit::NotFinite);
  // Both ends are finite and only their distance overflows, which makes this TooWide rather than
  // NotFinite.
  row("beyond the mapping", "-1e4932", "1e4932", RangeFit::TooWide);
  // The limit holds for each end and not just for the width: 3e4931 is narrower than the 5.8e4931
  // accepted above.
  row("one end beyond", "0", "3e4931", RangeFit::TooWide);
  // The ends differ by 1e-17, which an 80-bit long double can still tell apart; in double they
  // would be equal and the row would come out Empty.
  row("narrower than 1e-15 of the middle", "1", "1.00000000000000001", RangeFit::TooNarrow);
  row("below the floor near 0", "0", "1e-4940", RangeFit::TooNarrow);
}

// What Fit calls shown, Sane leaves as it is; anything else it changes.
void PlotGeometryTest::fitsOrIsChanged() {
  QFETCH(QString, from);
  QFETCH(QString, to);
  QFETCH(int, fit);
  const Range r{Number(from), Number(to)};
  QCOMPARE(static_cast<int>(Fit(r)), fit);
  QCOMPARE(Sane(r) == r, fit == static_cast<int>(RangeFit::Shown));
}

// Needs no display, as only computations are tested. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(PlotGeometryTest)
#include "PlotGeometry_test.moc"
