// What the Atelier remembers: inputs, options and theme come back as they
// were left, and a hand-edited file cannot give digits out of range.
#include <QTemporaryDir>
#include <QTest>

#include "Settings.h"

using namespace atelier;

class SettingsTest : public QObject {
  Q_OBJECT

private slots:
  void StartsWithTheCalculatorsExample();
  void GivesBackWhatWasLeft();
  void KeepsDigitsWithinRange_data();
  void KeepsDigitsWithinRange();
};

void SettingsTest::StartsWithTheCalculatorsExample() {
  QTemporaryDir dir;
  TSettings settings(dir.filePath(QStringLiteral("atelier.ini")));
  const TInputs inputs = settings.Inputs();
  QCOMPARE(inputs.Expression, QStringLiteral("6 y 2 + 312 / - 12 +"));
  QCOMPARE(inputs.Names, QStringLiteral("x y"));
  QCOMPARE(inputs.Values, QStringLiteral("2 24"));
  QCOMPARE(settings.Options().DecimalComma, false);
  QCOMPARE(settings.Options().Digits, 15);
  QCOMPARE(settings.Theme(), TTheme::System);
  QVERIFY(settings.Geometry().isEmpty());
}

void SettingsTest::GivesBackWhatWasLeft() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("atelier.ini"));
  {
    TSettings settings(path);
    settings.SetInputs({QStringLiteral("x\t2 *"), QStringLiteral("x é"), QStringLiteral("1,5 2")});
    settings.SetOptions({true, 19});
    settings.SetTheme(TTheme::Dark);
    settings.SetGeometry(QByteArray("\x01\x02geometry", 10));
    settings.Sync();
  }
  TSettings settings(path);
  QCOMPARE(settings.Inputs().Expression, QStringLiteral("x\t2 *"));
  QCOMPARE(settings.Inputs().Names, QStringLiteral("x é"));
  QCOMPARE(settings.Inputs().Values, QStringLiteral("1,5 2"));
  QCOMPARE(settings.Options().DecimalComma, true);
  QCOMPARE(settings.Options().Digits, 19);
  QCOMPARE(settings.Theme(), TTheme::Dark);
  QCOMPARE(settings.Geometry(), QByteArray("\x01\x02geometry", 10));
}

void SettingsTest::KeepsDigitsWithinRange_data() {
  QTest::addColumn<QString>("written");
  QTest::addColumn<int>("digits");
  QTest::newRow("too many") << "40" << 21;
  QTest::newRow("too few") << "3" << 15;
  QTest::newRow("negative") << "-17" << 15;
  QTest::newRow("not a number") << "vingt" << 15;
  QTest::newRow("within") << "18" << 18;
}

void SettingsTest::KeepsDigitsWithinRange() {
  QFETCH(QString, written);
  QFETCH(int, digits);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("atelier.ini"));
  {
    QSettings raw(path, QSettings::IniFormat);
    raw.setValue(QStringLiteral("options/chiffres"), written);
  }
  QCOMPARE(TSettings(path).Options().Digits, digits);
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "Settings_test.moc"
