// The function of one variable over the engine's row run, and its sampling:
// failed points are gaps, never joined to anything; refinement finds domain
// edges and follows sharp bends; huge values are kept as they are.
#include <QTest>

#include <polonaise/Polonaise_inverse.h>

#include <cfloat>
#include <functional>
#include <map>

#include "CurveSampling.h"
#include "TraceTestSupport.h"

using namespace trace;
using namespace frontend;
using trace::test::Input;
using trace::test::Number;
using trace::test::SampleOf;

namespace {

// Where each table's expression has no value.
const std::map<QString, std::function<bool(long double)>>& Domains() {
  // A predicate returns true where the expression must fail. The gaps table refers to these by key
  // and looks them up with at(), so a misspelt key throws instead of passing unnoticed.
  static const std::map<QString, std::function<bool(long double)>> domains = {
      {"none", [](long double) { return false; }},
      {"x = 0", [](long double x) { return x == 0; }},
      {"x <= 0", [](long double x) { return x <= 0; }},
      {"x > 11356", [](long double x) { return x > 11356; }}, // the engine's limit for exp
      {"|x| > sqrt max", [](long double x) { return std::fabs(x) > std::sqrt(LDBL_MAX); }},
      {"|x| > 1", [](long double x) { return std::fabs(x) > 1; }},
      {"all", [](long double) { return true; }},
  };
  return domains;
}

// Whether X lies so close to an edge of the domain that rounding may put it on either side.
bool NearEdge(long double x, const std::function<bool(long double)>& fails) {
  // The margin is relative, about 1.1e-11 at 11356, and never below LDBL_MIN, so at x = 0 the two
  // probes still lie on either side. For "x <= 0" they disagree at 0 and the point is exempt; for
  // "x = 0" both sides succeed, so the failure at exactly 0 is still checked.
  const long double d = std::max(std::fabs(x) * 1e-15L, LDBL_MIN);
  return fails(x - d) != fails(x + d);
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot ending in _data with the one of the
// same name without it: the first fills the table, the second runs once per row. Renaming one of a
// pair means renaming the other.
class SamplerTest : public QObject {
  Q_OBJECT

private slots:
  void gaps_data();
  void gaps();
  void refinement_data();
  void refinement();
  void cancelled();
  void evaluateGoesOnAfterFailures_data();
  void evaluateGoesOnAfterFailures();
  void otherVariables_data();
  void otherVariables();
  void preparationErrors_data();
  void preparationErrors();
  void readsTheExtendedLanguageWhenAsked();
};

void SamplerTest::gaps_data() {
  QTest::addColumn<QString>("expression");
  // Numbers travel as text because limits such as 1e2467 lie far beyond a double; Number() turns
  // them into long double in the test.
  QTest::addColumn<QString>("names");
  QTest::addColumn<QString>("values");
  QTest::addColumn<QString>("from");
  QTest::addColumn<QString>("to");
  QTest::addColumn<int>("count");
  QTest::addColumn<QString>("domain");      // where it fails
  QTest::addColumn<QList<double>>("poles"); // never a line across
  QTest::addColumn<QString>("message");     // the first failure's

  const QString x = QStringLiteral("x");
  // Division takes the top of the stack over the value beneath it: "x 1 /" is 1/x, and 4 gives
  // 0.25. The quotient at the end of this expression is therefore (x² + y²) / (x + 1), which is
  // where the pole at x = -1 comes from, and its ln is taken of y + 3.
  const QString w2 = QStringLiteral("3 y + ln 10 y ± / exp x sin * x 1 + y y * x x * + / - +");
  const double halfPi = 1.5707963267948966;
  // 1001 points over 20 units are 0.02 apart, so point 500 falls on 0 and fails there with the
  // engine's message.
  QTest::newRow("x 1 / with 0 on the grid")
      << "x 1 /" << x << ""
      << "-10"
      << "10" << 1001 << "x = 0" << QList<double>{0} << "Domaine : / : x = 0 ! (jeton 3 : /)";
  // The spacing is 19/999 and 0 falls between points 473 and 474. No point fails, so the break at
  // the pole has to be found from the values alone; the domain "none" also demands that refinement
  // adds no failing point.
  QTest::newRow("x 1 / with 0 between points") << "x 1 /" << x << ""
                                               << "-9"
                                               << "10" << 1000 << "none" << QList<double>{0} << "";
  QTest::newRow("x 2 - 1 /, a pole off the grid") << "x 2 - 1 /" << x << ""
                                                  << "-10"
                                                  << "10" << 1000 << "none" << QList<double>{2} << "";
  // The poles are the odd multiples of π/2 within the range. The next one, 7π/2 or about 10.99, is
  // already past 10.
  QTest::newRow("x tan") << "x tan" << x << ""
                         << "-10"
                         << "10" << 1000 << "none"
                         << QList<double>{-5 * halfPi, -3 * halfPi, -halfPi, halfPi, 3 * halfPi, 5 * halfPi} << "";
  QTest::newRow("x ln below 0") << "x ln" << x << ""
                                << "-10"
                                << "10" << 1000 << "x <= 0" << QList<double>{}
                                << "Domaine : Ln : x <= 0 ! (jeton 2 : ln)";
  QTest::newRow("x asin beyond 1") << "x asin" << x << ""
                                   << "-2"
                                   << "2" << 1000 << "|x| > 1" << QList<double>{}
                                   << "Domaine : ASin : |x| > 1 ! (jeton 2 : asin)";
  QTest::newRow("x exp overflows past 11356")
      << "x exp" << x << ""
      << "11000"
      << "12000" << 1000 << "x > 11356" << QList<double>{} << "Débordement : Exp : x trop élévé ! (jeton 2 : exp)";
  // The square overflows once |x| passes the root of LDBL_MAX, about 1.09e2466, which lies between
  // the two limits. The expected message begins with "Processeur", unlike the "Domaine" ones
  // above.
  QTest::newRow("x x * overflows near 1e2466, a fault")
      << "x x *" << x << ""
      << "1e2465"
      << "1e2467" << 1000 << "|x| > sqrt max" << QList<double>{}
      << "Processeur : Débordement en virgule flottante ! (jeton 3 : *)";
  // Both ends fail and the middle has values, so there are two edges to find, and the first
  // failure comes from the negative side.
  QTest::newRow("x x * both sides") << "x x *" << x << ""
                                    << "-3e2466"
                                    << "3e2466" << 1000 << "|x| > sqrt max" << QList<double>{}
                                    << "Processeur : Débordement en virgule flottante ! (jeton 3 : *)";
  // With y = -4, ln receives -1 whatever x is. Every point fails, and there is neither an edge to
  // refine nor a line to join.
  QTest::newRow("W2, y out of ln's domain")
      << w2 << "x y"
      << "0 -4"
      << "-10"
      << "10" << 1000 << "all" << QList<double>{} << "Domaine : Ln : x <= 0 ! (jeton 4 : ln)";
  // At x = -1 the numerator is 1 + 6.25 = 7.25, not 0, so this is a true pole. With 2000 points it
  // falls between two of the even ones.
  QTest::newRow("W2 over x, y = 2.5") << w2 << "x y"
                                      << "0 2.5"
                                      << "-10"
                                      << "10" << 2000 << "none" << QList<double>{-1} << "";
}

void SamplerTest::gaps() {
  QFETCH(QString, expression);
  QFETCH(QString, names);
  QFETCH(QString, values);
  QFETCH(QString, from);
  QFETCH(QString, to);
  QFETCH(int, count);
  QFETCH(QString, domain);
  QFETCH(QList<double>, poles);
  QFETCH(QString, message);

  const long double a = Number(from), b = Number(to);
  const Samples s = SampleOf(Input(expression, names, values), a, b, count);
  const auto& fails = Domains().at(domain);

  // Both ends must be the very limits asked for, not values reached by adding up steps.
  QCOMPARE(s.xs.front(), a);
  QCOMPARE(s.xs.back(), b);
  // Strict order rules out duplicate abscissae left by refinement, and the binary search below
  // relies on it.
  for (std::size_t i = 1; i < s.Size(); ++i) QVERIFY2(s.xs[i - 1] < s.xs[i], "abscissae not increasing");
  // The evenly spaced points are all there.
  for (const long double x : EvenGrid(a, b, static_cast<std::size_t>(count)))
    QVERIFY(std::binary_search(s.xs.begin(), s.xs.end(), x));

  // Failures are counted again from the point states, those near an edge included, to be held
  // against the total the sampler keeps itself.
  std::size_t failed = 0;
  for (std::size_t i = 0; i < s.Size(); ++i) {
    if (!s.Ok(i)) ++failed;
    // A point within rounding of an edge may go either way; elsewhere success and failure must
    // match the predicate exactly, in both directions.
    if (!NearEdge(s.xs[i], fails))
      QVERIFY2(s.Ok(i) == !fails(s.xs[i]), qPrintable(QStringLiteral("point %1 at %2").arg(i).arg(double(s.xs[i]))));
  }
  QCOMPARE(s.failed, failed);
  // The tables expect an empty text wherever no point fails, so this also checks that no message
  // is left behind without a failure.
  QCOMPARE(QString::fromStdString(s.FirstError()), message);

  // The distance between even points: 1000 of them from -10 to 10 give 20/999, about 0.02, so an
  // edge must be closed in to less than 0.00008.
  const long double spacing = (b - a) / (count - 1);
  for (std::size_t i = 1; i < s.Size(); ++i) {
    // Three kinds of neighbours matter here. Joined ones must not straddle a pole; a good one
    // beside a failed one must be very close together; two good points left unjoined, as around a
    // pole, or two failed ones need no check.
    if (s.Joined(i)) {
      // Never a line across a pole or a failed point.
      for (const double p : poles)
        QVERIFY2(!(s.xs[i - 1] < p && p < s.xs[i]), qPrintable(QStringLiteral("line across the pole at %1, %2 to %3")
                                                                   .arg(p)
                                                                   .arg(double(s.ys[i - 1]))
                                                                   .arg(double(s.ys[i]))));
    } else if (s.Ok(i) != s.Ok(i - 1)) {
      // A domain's edge is found far more closely than the even spacing.
      QVERIFY2(
          s.xs[i] - s.xs[i - 1] < spacing / 256,
          qPrintable(
              QStringLiteral("edge near %1 left %2 wide").arg(double(s.xs[i])).arg(double(s.xs[i] - s.xs[i - 1]))));
    }
  }
  // A failed point's value is never drawn: it holds no infinity nor NaN either.
  for (std::size_t i = 0; i < s.Size(); ++i) QVERIFY(std::isfinite(s.ys[i]));
}

void SamplerTest::refinement_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<bool>("refined"); // points beyond the even ones expected

  // The chord of a straight line has no error, so the count must stay at the even points. This
  // catches refinement that adds points for nothing.
  QTest::newRow("a straight line needs no more points") << "x 3 * 1 +" << false;
  // The slope at 0 is 1000, so the rise takes place within a few thousandths, less than the even
  // spacing of 0.02.
  QTest::newRow("a step of atan, steep at 0") << "x 1000 * atan" << true;
  // A period is 2π/20, about 0.314, and the spacing about 0.02: enough points to show the wave,
  // too few to follow its crests to a quarter of a pixel.
  QTest::newRow("x 20 * sin, sixteen points a period") << "x 20 * sin" << true;
  QTest::newRow("x 1 + ln: a domain edge and a steep start") << "x 1 + ln" << true;
}

// Where two points are joined, the curve between them lies within about a
// pixel of the line drawn.
void SamplerTest::refinement() {
  QFETCH(QString, expression);
  QFETCH(bool, refined);
  Function f;
  QVERIFY(f.Prepare(Input(expression)));
  SamplingOptions options;
  // Sampling works to a quarter of a pixel while the check below allows a whole one. The margin is
  // there because the curve is probed at places the sampler need not have looked at.
  options.count = 1000;
  options.widthPx = 800;
  options.heightPx = 500;
  options.tolerancePx = 0.25;
  const Samples s = Sample(f, -10, 10, options);
  QCOMPARE(s.Size() > 1000, refined);
  // The height of one pixel in units of y comes from the range the sampler settled on, so the
  // error is judged at the scale of that range.
  const long double yUnit = s.yRange.Width() / options.heightPx;
  // A pixel is 20/800 = 0.025 wide, slightly more than the even spacing.
  const long double xUnit = 20.0L / options.widthPx;
  for (std::size_t i = 1; i < s.Size(); ++i) {
    if (!s.Joined(i)) continue;
    // The quarter points are probed as well as the middle: a curve that crosses its chord halfway
    // shows no error at the middle but does on either side.
    for (const long double t : {0.25L, 0.5L, 0.75L}) {
      const long double x = s.xs[i - 1] + t * (s.xs[i] - s.xs[i - 1]);
      long double y;
      std::string message;
      // The function must have a value anywhere inside a joined stretch; a failure here means a
      // line was drawn over a hole.
      QVERIFY(f.At(x, y, message));
      const long double line = s.ys[i - 1] + t * (s.ys[i] - s.ys[i - 1]);
      // Below a tenth of a pixel across, the line is vertical anyway.
      if (s.xs[i] - s.xs[i - 1] > xUnit / 10)
        QVERIFY2(std::fabs(y - line) / yUnit < 1, qPrintable(QStringLiteral("at x = %1 the line passes %2 pixels away")
                                                                 .arg(double(x))
                                                                 .arg(double(std::fabs(y - line) / yUnit))));
    }
  }
}

void SamplerTest::cancelled() {
  Function f;
  QVERIFY(f.Prepare(Input("x tan")));
  // The callback answers no the first time and yes from then on, so the run must ask again after
  // it has started.
  int asked = 0;
  const Samples s = Sample(f, -10, 10, SamplingOptions{}, [&] { return ++asked > 1; });
  QVERIFY(s.cancelled);
  QVERIFY(asked >= 2);
  // The same curve with the same options, never cancelled, gives the size to compare with: the
  // interrupted run must hold fewer points.
  const Samples whole = Sample(f, -10, 10, SamplingOptions{}, [] { return false; });
  QVERIFY(!whole.cancelled);
  QVERIFY(whole.Size() > s.Size());
}

void SamplerTest::evaluateGoesOnAfterFailures_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QStringList>("xs");
  QTest::addColumn<QStringList>("expected"); // a value, or "!" and the message

  const QString div = QStringLiteral("!Domaine : / : x = 0 ! (jeton 3 : /)");
  const QString fault = QStringLiteral("!Processeur : Débordement en virgule flottante ! (jeton 3 : *)");
  QTest::newRow("one failure inside") << "x 1 /" << QStringList{"-2", "-1", "0", "1", "2"}
                                      << QStringList{"-0.5", "-1", div, "1", "0.5"};
  QTest::newRow("first and last fail") << "x 1 /" << QStringList{"0", "4", "0"} << QStringList{div, "0.25", div};
  QTest::newRow("failures side by side") << "x 1 /" << QStringList{"0", "0", "0", "8"}
                                         << QStringList{div, div, div, "0.125"};
  // 2e2466 squared is 4e4932, beyond LDBL_MAX at about 1.19e4932, with either sign. The last row
  // must give 9 again, so nothing of the fault may carry over to the rows after it.
  QTest::newRow("a fault then a value") << "x x *" << QStringList{"3", "2e2466", "-2e2466", "-3"}
                                        << QStringList{"9", fault, fault, "9"};
  // Each row stops at a different place: 0 passes the product and fails in the division at token
  // 5, 2e2466 already fails in the product at token 3, and 0.5 gives 1/0.25 = 4.
  QTest::newRow("an error and a fault mixed") << "x x * 1 /" << QStringList{"0", "2e2466", "0.5"}
                                              << QStringList{"!Domaine : / : x = 0 ! (jeton 5 : /)", fault, "4"};
  // "x 1 +" has no domain of its own, so these failures concern the abscissa and carry a message
  // without a token.
  QTest::newRow("abscissae beyond the extended range")
      << "x 1 +" << QStringList{"1", "inf", "2", "-inf"}
      << QStringList{"2", "!abscisse hors de l'étendue des réels", "3", "!abscisse hors de l'étendue des réels"};
}

// The row run stops at a failed row; the rows after it are computed all the same.
void SamplerTest::evaluateGoesOnAfterFailures() {
  QFETCH(QString, expression);
  QFETCH(QStringList, xs);
  QFETCH(QStringList, expected);
  Function f;
  QVERIFY(f.Prepare(Input(expression)));
  // Each case again at the end of a long batch and across the engine's
  // batches, after thousands of good rows (the machine code made by then).
  for (const std::size_t before : {std::size_t{0}, std::size_t{4094}, std::size_t{9000}}) {
    // The rows put in front hold x = 1, for which each expression in the table has a value, so the
    // expected failures are those of the case alone. With 4094 of them, a case of five rows takes
    // indexes 4094 to 4098, on both sides of 4096.
    std::vector<long double> x(before, 1.0L);
    for (const QString& t : xs) x.push_back(Number(t));
    std::vector<long double> y(x.size());
    std::vector<std::uint16_t> status(x.size());
    // A new table for each length, so a status can only refer to a message recorded in this run.
    MessageTable messages;
    const std::size_t failed = f.Evaluate(x, y, status, messages);
    std::size_t expectedFailures = 0;
    // The good rows ahead must keep their state when failures follow them.
    for (std::size_t i = 0; i < before; ++i) QCOMPARE(status[i], MessageTable::Ok);
    for (int k = 0; k < expected.size(); ++k) {
      const std::size_t i = before + static_cast<std::size_t>(k);
      if (expected[k].startsWith('!')) {
        ++expectedFailures;
        QVERIFY2(status[i] != MessageTable::Ok, qPrintable(QStringLiteral("row %1").arg(k)));
        // A status other than Ok is a key into the message table; the text is compared, not the
        // number, without its leading "!".
        QCOMPARE(QString::fromStdString(messages.Text(status[i])), expected[k].mid(1));
      } else {
        QCOMPARE(status[i], MessageTable::Ok);
        QCOMPARE(QString::fromStdString(NumberText(y[i], false)), expected[k]);
      }
    }
    // The returned count must agree exactly. A row counted twice when the run is taken up again
    // after a failure would show here.
    QCOMPARE(failed, expectedFailures);
  }
}

void SamplerTest::otherVariables_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("names");
  QTest::addColumn<QString>("values");
  QTest::addColumn<int>("variable");
  QTest::addColumn<bool>("comma");

  const QString w2 = QStringLiteral("3 y + ln 10 y ± / exp x sin * x 1 + y y * x x * + / - +");
  QTest::newRow("W2 over x") << w2 << "x y"
                             << "0 2.5" << 0 << false;
  QTest::newRow("W2 over y") << w2 << "x y"
                             << "1.25 0" << 1 << false;
  // Same as the row before but with 77 in the place of y. The results must not depend on it.
  QTest::newRow("W2 over y, the variable's own value ignored") << w2 << "x y"
                                                               << "1.25 77" << 1 << false;
  QTest::newRow("values with a decimal comma") << w2 << "x y"
                                               << "0 2,5" << 0 << true;
  // The variable is the index of a name, counted from 0: here b varies while a and c, on either
  // side of it, keep 4 and -1.5.
  QTest::newRow("three names, the middle one varies") << "a b - c *"
                                                      << "a b c"
                                                      << "4 0 -1,5" << 1 << true;
}

// f(t) is what the engine gives for the values with the variable's replaced by t.
void SamplerTest::otherVariables() {
  QFETCH(QString, expression);
  QFETCH(QString, names);
  QFETCH(QString, values);
  QFETCH(int, variable);
  QFETCH(bool, comma);
  Function f;
  QVERIFY2(f.Prepare(Input(expression, names, values, variable, comma)), f.Error().c_str());
  // A second engine, set up directly and run one value at a time, serves as the reference for what
  // Prepare and At produce.
  polonaise::TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  QVERIFY(engine.Compile(expression.toLatin1().toStdString(), names.toStdString()));
  const QStringList fixed = values.split(' ');
  // The varying variable receives its listed value here too; the loop below overwrites it before
  // each run.
  for (int i = 0; i < fixed.size(); ++i)
    engine.BindValues()[static_cast<std::size_t>(i)] = Number(QString(fixed[i]).replace(',', '.'));
  for (const long double t : {-2.75L, -0.25L, 0.0L, 1.0L / 3, 2.0L, 9.75L}) { // y + 3 > 0 for ln
    engine.BindValues()[static_cast<std::size_t>(variable)] = t;
    const long double expected = engine.Run();
    QVERIFY(!engine.FError);
    long double y;
    std::string message;
    QVERIFY2(f.At(t, y, message), message.c_str());
    // QCOMPARE has a tolerance for float and double but compares long double with ==, so both ways
    // must agree to the last bit.
    QCOMPARE(y, expected);
  }
}

void SamplerTest::preparationErrors_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("names");
  QTest::addColumn<QString>("values");
  QTest::addColumn<int>("variable");
  QTest::addColumn<QString>("error");

  const QString badValue = QStringLiteral("Convertion : Représentation ASCII corrompue pour une variable !");
  QTest::newRow("too few values") << "x y +"
                                  << "x y"
                                  << "1" << 0 << badValue + " (1 valeur pour 2 variables)";
  QTest::newRow("an unreadable value") << "x y +"
                                       << "x y"
                                       << "1 a" << 0 << badValue + " (valeur 2 : a)";
  // The test leaves the decimal comma option at its default, so "2,5" is not a number here; the
  // same kind of text is accepted in otherVariables with the option on.
  QTest::newRow("a comma without the option") << "x y +"
                                              << "x y"
                                              << "1 2,5" << 0 << badValue + " (valeur 2 : 2,5)";
  // The first + leaves one value on the stack and the second needs two, hence token 4.
  QTest::newRow("too many pops") << "x 1 + +"
                                 << "x"
                                 << "" << 0 << "Compilation : Dépilage excessif ! (jeton 4 : +)";
  QTest::newRow("an unknown token")
      << "x foo +"
      << "x"
      << "" << 0 << "Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 2 : foo)";
  // The surplus is known only once the last token has been read, so the message points to the end
  // of the expression and not to a token.
  QTest::newRow("values left on the stack")
      << "x y"
      << "x y"
      << "1 2" << 0 << "Compilation : Dépilage insuffisant ! (fin de l'expression)";
  QTest::newRow("a constant beyond the range")
      << "x 1e5000 +"
      << "x"
      << "" << 0 << "Processeur : Débordement en virgule flottante ! (jeton 2 : 1e5000)";
  // The expression could be computed, but without a name there is nothing to vary. An index past
  // the last name, in the next row, gives the same message.
  QTest::newRow("no names") << "2 3 +"
                            << ""
                            << "" << 0 << "aucune variable à faire varier";
  QTest::newRow("a variable past the names") << "x 1 +"
                                             << "x"
                                             << "" << 1 << "aucune variable à faire varier";
  QTest::newRow("beyond Latin-1") << "x π *"
                                  << "x"
                                  << "" << 0 << "Encodage : caractère hors Latin-1 « π » ! (jeton 2 : π)";
  QTest::newRow("a value beyond the range")
      << "x y +"
      << "x y"
      << "1 1e5000" << 0 << "Processeur : Débordement en virgule flottante ! (valeur 2 : 1e5000)";
}

// What cannot be drawn says why, and every point of it fails with that.
void SamplerTest::preparationErrors() {
  QFETCH(QString, expression);
  QFETCH(QString, names);
  QFETCH(QString, values);
  QFETCH(int, variable);
  QFETCH(QString, error);
  Function f;
  QVERIFY(!f.Prepare(Input(expression, names, values, variable)));
  QVERIFY(!f.Ready());
  QCOMPARE(QString::fromStdString(f.Error()), error);
  long double y;
  std::string message;
  // At is called although preparation failed: it must refuse and hand back the preparation's own
  // text, so a caller learns the reason from any point.
  QVERIFY(!f.At(1, y, message));
  QCOMPARE(QString::fromStdString(message), error);
}

// The same curve in either language, sampled together: with the extended
// language "x racine" has a gap below 0, without it it does not compile; a
// variable named e keeps its value.
void SamplerTest::readsTheExtendedLanguageWhenAsked() {
  PlotRequest request;
  // The order matters below: curve 0 is the one with the extended language, curve 1 the one
  // without.
  for (const bool extended : {true, false}) {
    FunctionInput input = Input(QStringLiteral("x racine"));
    input.extended = extended;
    request.inputs.push_back(input);
  }
  // With an even count over a range centred on 0, the middle falls between even points 99 and 100,
  // so the curve has both a failed half and a good one.
  request.x = {-1, 1};
  request.options.count = 200;
  CurveSampler sampler;
  const PlotResult result = sampler.Run(request);
  QCOMPARE(result.curves.size(), std::size_t{2});
  const Samples& s = *result.curves[0].samples;
  QVERIFY(result.curves[0].error.empty());
  QVERIFY(s.failed > 0 && s.failed < s.Size());
  for (std::size_t i = 0; i < s.Size(); ++i) {
    // The limit is strict: 0 itself has a root and must succeed, unlike ln, which refuses it.
    if (s.xs[i] < 0) {
      QCOMPARE(s.messages.Text(s.status[i]), std::string("Domaine : Racine : x < 0 ! (jeton 2 : racine)"));
    } else {
      QCOMPARE(s.status[i], MessageTable::Ok);
      QCOMPARE(s.ys[i], std::sqrt(s.xs[i]));
    }
  }
  // An input that does not compile yields no samples but an error text, and does not stop the
  // other curve of the same request.
  QVERIFY(!result.curves[1].samples);
  QCOMPARE(result.curves[1].error,
           std::string("Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 2 : racine)"));

  // The variable is x, so e keeps 3 and x = 2 gives 6. Were e read as the base of the natural
  // logarithm, the result would be about 5.44.
  FunctionInput named = Input(QStringLiteral("e x *"), QStringLiteral("x e"), QStringLiteral("0 3"));
  named.extended = true;
  Function f;
  QVERIFY(f.Prepare(named));
  long double y = 0;
  std::string message;
  QVERIFY(f.At(2, y, message));
  QCOMPARE(y, 6.0L);
}

// No widget is used, so the guiless main is enough: it creates a QCoreApplication and needs no
// display. The moc file is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(SamplerTest)
#include "Sampler_test.moc"
