// The Atelier's command line read as a table: the window with Qt's own
// options, --help and --version anywhere, --export and its options in any
// order, and every wrong use named with its value.
#include <QTest>

#include <polonaise/NumberText.h>

#include "CommandLine.h"

using namespace atelier;
using TMode = TCommandLine::TMode;

// Passes argument lists to ParseCommandLine and compares the fields of the TCommandLine it
// returns. One table holds accepted lines, one the language flags, and one refused lines with the
// exact message expected. Each _data slot feeds the slot of the same name, one call per row, and
// TMode is registered as a metatype to be a table cell. Many rows start from one valid export and
// append arguments, so that only the addition can change the outcome.
Q_DECLARE_METATYPE(TMode)

class CommandLineTest : public QObject {
  Q_OBJECT

private slots:
  void ReadsTheModeAndTheExport_data();
  void ReadsTheModeAndTheExport();
  void ReadsTheLanguageTheLastFlagWins_data();
  void ReadsTheLanguageTheLastFlagWins();
  void NamesWhatIsWrong_data();
  void NamesWhatIsWrong();
};

namespace {

// A complete, valid export with the values left out. It must stay valid, because rows expecting an
// error append to it and would otherwise report a different one.
const QStringList Sinc = {"--export", "sinc.svg", "x sin x /", "x", "--var", "x", "--range", "-10:10"};

// Takes the list by value, so appending leaves Sinc unchanged for the next row.
QStringList With(QStringList arguments, const QStringList& more) { return arguments << more; }

// Turns the expected bounds into numbers for the comparison, which lets a table write 0.001 where
// the argument says 1e-3. Unreadable text is a mistake in the table itself, so it aborts the run
// instead of failing one row.
long double Extended(const QString& text) {
  long double value = 0;
  if (polonaise::TextToExtended(text.toStdString(), value) != 0) qFatal("not a number: %s", qPrintable(text));
  return value;
}

} // namespace

void CommandLineTest::ReadsTheModeAndTheExport_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<TMode>("mode");
  // For an export: the file, the three inputs, the variable, the range, the size, the comma.
  QTest::addColumn<QStringList>("texts");
  QTest::addColumn<QString>("range");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<bool>("comma");

  const QStringList none;
  QTest::newRow("nothing: the window") << QStringList{} << TMode::Window << none << "" << QSize() << false;
  QTest::newRow("Qt's options: the window")
      << QStringList{"-platform", "xcb", "-style", "Fusion"} << TMode::Window << none << "" << QSize() << false;
  // Help wins even behind a complete export.
  QTest::newRow("--help anywhere") << With(Sinc, {"--help"}) << TMode::Help << none << "" << QSize() << false;
  QTest::newRow("-h") << QStringList{"-h"} << TMode::Help << none << "" << QSize() << false;
  // Alone, --var would be an error, for want of a value and of --export; --version takes
  // precedence and no error is left.
  QTest::newRow("--version, wrong options beside")
      << QStringList{"--var", "--version"} << TMode::Version << none << "" << QSize() << false;
  // Without values the fourth text is empty, and without --size the picture is 800 by 500.
  QTest::newRow("an export") << Sinc << TMode::Export << QStringList{"sinc.svg", "x sin x /", "x", "", "x"} << "-10:10"
                             << QSize(800, 500) << false;
  // The range and the values begin with a minus sign and must not be taken for options. The file
  // extension is accepted in capitals.
  QTest::newRow("options first, negative values, a size")
      << QStringList{"--var",    "y",      "--range",      "-1e3:2.5", "--size", "640x480",
                     "--export", "w2.PNG", "3 y + ln x *", "x y",      "-2 0"}
      << TMode::Export << QStringList{"w2.PNG", "3 y + ln x *", "x y", "-2 0", "y"} << "-1000:2.5" << QSize(640, 480)
      << false;
  QTest::newRow("with =, the values omitted")
      << QStringList{"--export=a.png", "--var=x", "--range=0:1e-3", "--size=100x80", "x x *", "x"} << TMode::Export
      << QStringList{"a.png", "x x *", "x", "", "x"} << "0:0.001" << QSize(100, 80) << false;
  // Everything after -- is positional, so --help becomes the expression here instead of selecting
  // the help mode.
  QTest::newRow("-- before an expression like an option")
      << QStringList{"--export", "a.svg", "--var", "x", "--range", "0:1", "--", "--help", "x"} << TMode::Export
      << QStringList{"a.svg", "--help", "x", "", "x"} << "0:1" << QSize(800, 500) << false;
  // The option comes after the range it affects, so the bounds can only be read once all arguments
  // are known. The values keep their comma, as they are passed on as text.
  QTest::newRow("the decimal comma") << With(QStringList{"--export", "a.svg", "x y *", "x y", "0 1,5", "--var", "x",
                                                         "--range", "-0,5:2,5"},
                                             {"--decimal-comma"})
                                     << TMode::Export << QStringList{"a.svg", "x y *", "x y", "0 1,5", "x"}
                                     << "-0.5:2.5" << QSize(800, 500) << true;
}

void CommandLineTest::ReadsTheModeAndTheExport() {
  QFETCH(QStringList, arguments);
  QFETCH(TMode, mode);
  QFETCH(QStringList, texts);
  QFETCH(QString, range);
  QFETCH(QSize, size);
  QFETCH(bool, comma);
  const TCommandLine line = ParseCommandLine(arguments);
  QCOMPARE(line.Mode, mode);
  QCOMPARE(line.Error, QString());
  // The other modes carry no export, so their remaining columns are only fillers.
  if (mode != TMode::Export) return;
  // The outer parentheses keep the macro from splitting the braced list at its commas.
  QCOMPARE((QStringList{line.File, line.Expression, line.Names, line.Values, line.Variable}), texts);
  QCOMPARE(line.From, Extended(range.section(':', 0, 0)));
  QCOMPARE(line.To, Extended(range.section(':', 1, 1)));
  QCOMPARE(QSize(line.Width, line.Height), size);
  QCOMPARE(line.DecimalComma, comma);
}

void CommandLineTest::ReadsTheLanguageTheLastFlagWins_data() {
  QTest::addColumn<QStringList>("flags");
  QTest::addColumn<bool>("extended");
  QTest::newRow("none: extended, as the window") << QStringList{} << true;
  QTest::newRow("--standard") << QStringList{"--standard"} << false;
  QTest::newRow("--etendu") << QStringList{"--etendu"} << true;
  QTest::newRow("--standard then --etendu") << QStringList{"--standard", "--etendu"} << true;
  QTest::newRow("--etendu then --standard") << QStringList{"--etendu", "--standard"} << false;
}

// The flags go behind a complete export, because alone they are refused. The expression is
// compared as well, to show that a flag does not take a neighbouring argument as its value.
void CommandLineTest::ReadsTheLanguageTheLastFlagWins() {
  QFETCH(QStringList, flags);
  QFETCH(bool, extended);
  const TCommandLine line = ParseCommandLine(With(Sinc, flags));
  QCOMPARE(line.Mode, TMode::Export);
  QCOMPARE(line.Extended, extended);
  QCOMPARE(line.Expression, QStringLiteral("x sin x /"));
}

void CommandLineTest::NamesWhatIsWrong_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("error");

  // In these templates %1 stands for the refused value, which must come back exactly as it was
  // typed.
  const QString range = QStringLiteral("--range %1 : valeur incorrecte ; attendu : A:B, deux nombres, A plus petit "
                                       "que B");
  const QString size = QStringLiteral("--size %1 : valeur incorrecte ; attendu : LxH en pixels, de 100x80 à "
                                      "20000x20000");
  const QString file = QStringLiteral("--export %1 : valeur incorrecte ; attendu : un fichier .svg ou .png");
  const QStringList inputs = {"x sin", "x"};
  QTest::newRow("--var without --export") << QStringList{"--var", "x"} << "--var ne sert qu'avec --export";
  QTest::newRow("--size= without --export") << QStringList{"--size=100x100"} << "--size ne sert qu'avec --export";
  QTest::newRow("--etendu without --export") << QStringList{"--etendu"} << "--etendu ne sert qu'avec --export";
  QTest::newRow("--standard without --export") << QStringList{"--standard"} << "--standard ne sert qu'avec --export";
  // Only the unknown option is named, not the word after it.
  QTest::newRow("an unknown option") << With(Sinc, {"--colour", "red"}) << "option inconnue : --colour";
  QTest::newRow("an option without its value")
      << QStringList{"--export", "a.svg", "x", "x", "--var", "x", "--range"} << "l'option --range attend une valeur";
  // The extension alone decides the format, so a wrong one and a missing one get the same message.
  QTest::newRow("a GIF") << QStringList{"--export", "a.gif", "x", "x", "--var", "x", "--range", "0:1"}
                         << file.arg("a.gif");
  QTest::newRow("no extension") << QStringList{"--export", "plot", "x", "x", "--var", "x", "--range", "0:1"}
                                << file.arg("plot");
  QTest::newRow("no expression") << QStringList{"--export", "a.svg", "--var", "x", "--range", "0:1"}
                                 << "--export attend l'expression et les noms de ses variables (puis leurs valeurs)";
  // The export already has its expression and names, so 1 is taken as the values and 2 is the
  // first argument with no role.
  QTest::newRow("an argument too many") << With(Sinc, {"1", "2"}) << "argument inattendu : 2";
  QTest::newRow("no variable") << QStringList{"--export", "a.svg", "x", "x", "--range", "0:1"}
                               << "--export attend la variable à faire varier : --var NOM";
  QTest::newRow("no range") << QStringList{"--export", "a.svg", "x", "x", "--var", "x"}
                            << "--export attend l'intervalle : --range A:B";
  // Equal and reversed bounds, words, one bound, three bounds, an empty bound, a number beyond the
  // extended range, and decimal commas without --decimal-comma all get the same message.
  for (const char* wrong : {"1:1", "2:1", "a:b", "5", "1:2:3", ":1", "1e99999:1", "-0,5:0,5"})
    QTest::newRow(qPrintable(QStringLiteral("range %1").arg(wrong)))
        << QStringList{"--export", "a.svg", "x", "x", "--var", "x", "--range", wrong} << range.arg(wrong);
#if POLONAISE_ATELIER_TRACE
  // Ranges the plot cannot show are refused, never drawn over another.
  const QString narrow = QStringLiteral("--range %1 : intervalle trop étroit pour être tracé ; attendu : B - A d'au "
                                        "moins %2");
  const QString wide = QStringLiteral("--range %1 : intervalle trop grand pour être tracé ; attendu : des bornes "
                                      "entre -2.97E4931 et 2.97E4931");
  // These bounds are readable and in order, so they pass the checks above and fail only on what
  // can be drawn. Between 1 and 1.00000000000000001 there is 1e-17, far below the 1.01E-15
  // required there. In the last row 1e4931 is within the limit and 1e4932 is not: one bound
  // outside is enough.
  const std::pair<const char*, QString> undrawable[] = {
      {"1:1.00000000000000001", narrow.arg("1:1.00000000000000001", "1.01E-15 autour de 1")},
      {"0:1e-4940", narrow.arg("0:1e-4940", "3.37E-4926")},
      {"-1e4932:1e4932", wide.arg("-1e4932:1e4932")},
      {"1e4931:1e4932", wide.arg("1e4931:1e4932")}};
  for (const auto& [wrong, error] : undrawable)
    QTest::newRow(qPrintable(QStringLiteral("range %1").arg(wrong)))
        << QStringList{"--export", "a.svg", "x", "x", "--var", "x", "--range", wrong} << error;
  // With the option on, the smallest width in the message is written with a comma too.
  QTest::newRow("range 1:1,00000000000000001, with the comma")
      << QStringList{"--export", "a.svg", "x", "x", "--var", "x", "--range", "1:1,00000000000000001", "--decimal-comma"}
      << narrow.arg("1:1,00000000000000001", "1,01E-15 autour de 1");
#endif
  // The first three miss a limit by one pixel: 99 in width, 79 in height, 20001 in width. The
  // others are malformed; -800x500 is still taken as the value of --size and not as an unknown
  // option.
  for (const char* wrong : {"99x80", "100x79", "20001x500", "800x", "axb", "800*500", "-800x500"})
    QTest::newRow(qPrintable(QStringLiteral("size %1").arg(wrong))) << With(Sinc, {"--size", wrong}) << size.arg(wrong);
}

void CommandLineTest::NamesWhatIsWrong() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, error);
  const TCommandLine line = ParseCommandLine(arguments);
  // A refused line always ends in the Usage mode, even when it asked for an export.
  QCOMPARE(line.Mode, TMode::Usage);
  QCOMPARE(line.Error, error);
}

// Reading a command line needs no window, so the tests run without a display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLine_test.moc"
