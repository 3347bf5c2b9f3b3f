// What the Atelier remembers: inputs, options and theme come back as they
// were left, and a hand-edited file cannot give digits out of range.
#include <QTemporaryDir>
#include <QTest>

#include "Settings.h"

using namespace atelier;

// Writes values through one TSettings, lets it go out of scope and reads them back through another
// on the same path, so nothing held in the first object can answer for the second. The tests of
// spoilt values put their text in the ini file with a plain QSettings first. Each test makes its
// own temporary directory, so none depends on what another left or on the order they run in.
class SettingsTest : public QObject {
  Q_OBJECT

private slots:
  void StartsWithTheCalculatorsExample();
  void GivesBackWhatWasLeft();
  void KeepsDigitsWithinRange_data();
  void KeepsDigitsWithinRange();
  void ReadsTheDefaultsForPanelsNumbersItCannotRead();
  void TakesTheDecimalCommaFromTheLocaleUntilChanged_data();
  void TakesTheDecimalCommaFromTheLocaleUntilChanged();
};

void SettingsTest::StartsWithTheCalculatorsExample() {
  QTemporaryDir dir;
  // The directory is new, so there is no file yet and the values below are the defaults.
  TSettings settings(dir.filePath(QStringLiteral("atelier.ini")));
  const TInputs inputs = settings.Inputs();
  QCOMPARE(inputs.Expression, QStringLiteral("6 y 2 + 312 / - 12 +"));
  QCOMPARE(inputs.Names, QStringLiteral("x y"));
  QCOMPARE(inputs.Values, QStringLiteral("2 24"));
  QCOMPARE(settings.Options().DecimalComma, false);
  QCOMPARE(settings.Options().Digits, 15);
  QCOMPARE(settings.Options().Extended, true); // the Atelier reads the extended language unless told not to
  QCOMPARE(settings.Theme(), TTheme::System);
  QVERIFY(settings.Geometry().isEmpty());
}

void SettingsTest::GivesBackWhatWasLeft() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("atelier.ini"));
  {
    TSettings settings(path);
    // A tab, an accented letter and a comma each need care in an ini file: QSettings, for one,
    // reads an unquoted comma as a list separator.
    settings.SetInputs({QStringLiteral("x\t2 *"), QStringLiteral("x é"), QStringLiteral("1,5 2")});
    // In order: decimal comma, digits, extended language. Each differs from its default (false,
    // 15, true), so a value that was not saved shows up.
    settings.SetOptions({true, 19, false});
    settings.SetTheme(TTheme::Dark);
    // Two control bytes and eight letters make the 10. The g is no hexadecimal digit, so it ends
    // the \x02 escape.
    settings.SetGeometry(QByteArray("\x01\x02geometry", 10));
    TTraceState trace;
    trace.Variable = QStringLiteral("é");
    trace.From = -0.1L; // not a double: kept to the last bit
    // Far beyond the largest double, about 1.8e308, so a passage through double on the way would
    // lose it.
    trace.To = 1e4000L;
    trace.Points = 100000;
    trace.TableVariable = QStringLiteral("x");
    // A third has no finite form in decimal or binary; the exact comparison below holds only if
    // enough digits are written to find the same long double again.
    trace.Start = 1.0L / 3;
    trace.Step = -0.25L;
    trace.Count = 1000000;
    settings.SetTraceState(trace);
    QString reason;
    QVERIFY(settings.Sync(reason));
  }
  TSettings settings(path);
  QCOMPARE(settings.Inputs().Expression, QStringLiteral("x\t2 *"));
  QCOMPARE(settings.Inputs().Names, QStringLiteral("x é"));
  QCOMPARE(settings.Inputs().Values, QStringLiteral("1,5 2"));
  QCOMPARE(settings.Options().DecimalComma, true);
  QCOMPARE(settings.Options().Digits, 19);
  QCOMPARE(settings.Options().Extended, false);
  QCOMPARE(settings.Theme(), TTheme::Dark);
  QCOMPARE(settings.Geometry(), QByteArray("\x01\x02geometry", 10));
  const TTraceState trace = settings.TraceState();
  QCOMPARE(trace.Variable, QStringLiteral("é"));
  QCOMPARE(trace.From, -0.1L);
  QCOMPARE(trace.To, 1e4000L);
  QCOMPARE(trace.Points, 100000);
  QCOMPARE(trace.TableVariable, QStringLiteral("x"));
  QCOMPARE(trace.Start, 1.0L / 3);
  QCOMPARE(trace.Step, -0.25L);
  QCOMPARE(trace.Count, qint64{1000000});
}

// Numbers a hand-edited file spoils read as the defaults, never as 0 or a
// fault (a number beyond the extended range overflows when read).
void SettingsTest::ReadsTheDefaultsForPanelsNumbersItCannotRead() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("atelier.ini"));
  {
    // The inner scope matters: QSettings writes its pending changes when destroyed, before
    // TSettings opens the file.
    QSettings raw(path, QSettings::IniFormat);
    raw.setValue(QStringLiteral("trace/de"), QStringLiteral("1e99999"));
    raw.setValue(QStringLiteral("trace/a"), QStringLiteral("dix"));
    // A count must be written as a plain whole number; an exponent makes it unreadable.
    raw.setValue(QStringLiteral("trace/points"), QStringLiteral("2e3"));
    // The file's numbers take a decimal point, so a comma spoils this one.
    raw.setValue(QStringLiteral("tableau/debut"), QStringLiteral("1,5"));
    raw.setValue(QStringLiteral("tableau/pas"), QString());
  }
  const TTraceState trace = TSettings(path).TraceState();
  const TTraceState defaults;
  QCOMPARE(trace.From, defaults.From);
  QCOMPARE(trace.To, defaults.To);
  QCOMPARE(trace.Points, defaults.Points);
  QCOMPARE(trace.Start, defaults.Start);
  QCOMPARE(trace.Step, defaults.Step);
  // No key was written for the count: an absent value gives the default just as a spoilt one does.
  QCOMPARE(trace.Count, defaults.Count);
}

void SettingsTest::KeepsDigitsWithinRange_data() {
  QTest::addColumn<QString>("written");
  QTest::addColumn<int>("digits");
  // 40 comes down to the upper limit, 21, and 3 goes up to 15. As 15 is also the default, low and
  // unreadable texts end at the same number.
  QTest::newRow("too many") << "40" << 21;
  QTest::newRow("too few") << "3" << 15;
  // Without its sign 17 would be within range, so this row shows that the sign is read.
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

void SettingsTest::TakesTheDecimalCommaFromTheLocaleUntilChanged_data() {
  QTest::addColumn<QLocale>("locale");
  QTest::addColumn<bool>("comma");
  QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << true;
  QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << true;
  QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << false;
  QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << false;
  QTest::newRow("C") << QLocale::c() << false;
}

// The default follows the locale; saving options unchanged keeps following
// it, and a choice of the user's is kept whatever the locale.
void SettingsTest::TakesTheDecimalCommaFromTheLocaleUntilChanged() {
  QFETCH(QLocale, locale);
  QFETCH(bool, comma);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("atelier.ini"));
  // A locale with the opposite separator: C for the rows that expect a comma, French for those
  // that expect a point.
  const QLocale other = comma ? QLocale::c() : QLocale(QLocale::French, QLocale::France);
  {
    TSettings settings(path, locale);
    QCOMPARE(settings.Options().DecimalComma, comma);
    settings.SetOptions(settings.Options()); // as the window does on closing
    QString reason;
    QVERIFY(settings.Sync(reason));
  }
  // For fr_FR, the comma was saved unchanged, yet opening under C gives a point: saving a value
  // equal to the locale's default must not fix it in the file.
  QCOMPARE(TSettings(path, other).Options().DecimalComma, !comma);
  {
    TSettings settings(path, locale);
    TOptions options = settings.Options();
    options.DecimalComma = !comma; // the user's choice
    settings.SetOptions(options);
    QString reason;
    QVERIFY(settings.Sync(reason));
  }
  // This is the telling check, since the choice goes against the locale. Under the other locale,
  // the same value is also the default.
  QCOMPARE(TSettings(path, locale).Options().DecimalComma, !comma);
  QCOMPARE(TSettings(path, other).Options().DecimalComma, !comma);
  {
    TSettings settings(path, other);
    TOptions options = settings.Options();
    options.DecimalComma = comma; // chosen back: kept too
    settings.SetOptions(options);
    QString reason;
    QVERIFY(settings.Sync(reason));
  }
  // For fr_FR, the comma chosen under C is still there on reopening under C, where the default
  // would be a point.
  QCOMPARE(TSettings(path, other).Options().DecimalComma, comma);
}

// A QCoreApplication is enough, as these tests only read and write files; no display is needed.
QTEST_GUILESS_MAIN(SettingsTest)
#include "Settings_test.moc"
