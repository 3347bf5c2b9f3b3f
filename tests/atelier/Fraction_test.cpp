// When the result's fraction is shown: the kind of value an expression's
// words make, and the rule over that kind and the denominator.
#include <QTest>

#include <polonaise/Latin1.h>

#include "Fraction.h"

using namespace atelier;
using polonaise::TPolonaise_inverse;

// Checks in two steps when a fraction is worth showing. KindOf is given a compiled expression and
// must find the kind of value its words make; ShowsFraction must then decide from that kind and
// the denominator. The declaration here lets the kind travel in QtTest's data columns.
Q_DECLARE_METATYPE(atelier::TValueKind)

class FractionTest : public QObject {
  Q_OBJECT

private slots:
  void KnowsWhatTheWordsMake_data();
  void KnowsWhatTheWordsMake();
  void ShowsAFractionOnlyWhenItSaysSomething();
};

void FractionTest::KnowsWhatTheWordsMake_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("names");
  QTest::addColumn<bool>("extended");
  QTest::addColumn<TValueKind>("kind");
  // The expression also names the row, so a failure report shows it.
  const auto row = [](const char* e, const char* names, bool extended, TValueKind kind) {
    QTest::newRow(e) << QString::fromUtf8(e) << QString::fromUtf8(names) << extended << kind;
  };
  row("x y + 2 / ± abs nul", "x y", false, TValueKind::Rational);
  row("x y < x y et ou non", "x y", false, TValueKind::Rational);
  row("x y min ent dup * 1 2 si", "x y", true, TValueKind::Rational);
  row("x 2 ^", "x", false, TValueKind::Algebraic);
  row("3 x /^", "x", false, TValueKind::Algebraic);
  row("x racine 1 +", "x", true, TValueKind::Algebraic);
  // The power alone is Algebraic, and sin makes the whole Transcendental: the kind furthest from
  // Rational wins.
  row("x 2 ^ sin", "x", false, TValueKind::Transcendental);
  row("x !", "x", false, TValueKind::Transcendental);
  row("x LN", "x", false, TValueKind::Transcendental);
  row("pi 2 *", "", true, TValueKind::Transcendental);
  row("x E +", "x", true, TValueKind::Transcendental);
  row("x log", "x", true, TValueKind::Transcendental);
  // A declared name wins over the constant of that name.
  row("pi 2 *", "pi", true, TValueKind::Rational);
}

void FractionTest::KnowsWhatTheWordsMake() {
  QFETCH(QString, expression);
  QFETCH(QString, names);
  QFETCH(bool, extended);
  QFETCH(TValueKind, kind);
  TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  engine.SetLanguage(extended ? TPolonaise_inverse::TLanguage::Extended : TPolonaise_inverse::TLanguage::Standard);
  std::string e, n;
  // The engine takes Latin-1, where ± is the single byte B1; a character without a Latin-1 form
  // would stop the test here.
  QVERIFY(polonaise::Utf8ToLatin1(expression.toStdString(), e) && polonaise::Utf8ToLatin1(names.toStdString(), n));
  QVERIFY(engine.Compile(e, n));
  TTokenClassifier classifier;
  // The classifier gets the same names and language as the engine, or the two could read one word
  // differently.
  classifier.SetNames(names);
  classifier.SetExtended(extended);
  QCOMPARE(KindOf(engine, classifier, expression), kind);
}

void FractionTest::ShowsAFractionOnlyWhenItSaysSomething() {
  const struct {
    TValueKind kind;
    std::int64_t denominator;
    bool shown;
  } rows[] = {
      {TValueKind::Rational, 3, true},
      {TValueKind::Rational, 774923109, true},
      {TValueKind::Algebraic, SmallDenominator, true},
      {TValueKind::Algebraic, SmallDenominator + 1, false},
      {TValueKind::Transcendental, 2, false},
      {TValueKind::Transcendental, 774923109, false},
  };
  // The limit itself is still shown for Algebraic, one more is not; Rational and Transcendental
  // ignore the denominator in these rows.
  for (const auto& r : rows) QCOMPARE(ShowsFraction(r.kind, r.denominator), r.shown);
}

QTEST_GUILESS_MAIN(FractionTest)
#include "Fraction_test.moc"
