// `polonaise-atelier --export` run as a script runs it: without a display
// (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset), the SVG read back
// (its size, title, tick labels, the curve and its gap), the PNG loaded at
// the size asked, and each failure with its status and French message.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <sys/resource.h>

#include <csignal>

#include "PlotRenderer.h"
#include "frontend/Diagnostics.h"
#include "trace/TraceTestSupport.h"

namespace {

// Runs the program as a child process without display settings and judges it from outside, by exit
// status, output streams and the file it leaves. Run hands back the first two in a TRun; ReadSvg
// turns a drawing back into data that can be compared. The slots with rows feed these helpers
// argument lists and the results expected. Some tests share the folder FDir and so must mind files
// left there by an earlier row; the ones about obstacles and failed writes use folders of their
// own.
struct TRun {
  // No real exit code is negative, so -1 marks a child that did not start, was stopped by a signal
  // or ran out of time. It can never pass for the 0, 1 or 2 the tests expect.
  int Status = -1;
  QString Out, Err;
};

// Run with files limited to FileLimit bytes (0: no limit), the signal that
// limit sends ignored: a write beyond it fails as on a full disk.
TRun Run(const QStringList& arguments, rlim_t fileLimit = 0) {
  QProcess process;
  // The modifier runs in the child between fork and exec, so the limit and the ignored signal
  // touch the program under test and not the test itself.
  if (fileLimit > 0)
    process.setChildProcessModifier([fileLimit] {
      // An ignored signal stays ignored across exec. With its default action the first write too
      // many would kill the child, and Run would return -1 in place of the program's own error.
      std::signal(SIGXFSZ, SIG_IGN);
      // The soft and the hard limit are both set, so an ordinary process cannot raise the limit
      // again.
      const rlimit limit{fileLimit, fileLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
  // The rest of the environment is kept, since the program may need it to find its libraries,
  // folders and locale.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // QT_QPA_PLATFORM goes too: a value such as offscreen, set for running the tests, would reach
  // the child and hide a need for a display.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(ATELIER_PROGRAM), arguments);
  // This is false for a failed start as well as after 60 seconds. A child still running is killed
  // when process is destroyed on return.
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return {};
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

// What an SVG file says: its view box, title, texts, and the points of each
// line by its stroke.
struct TSvg {
  QString ViewBox, Title;
  QStringList Texts;
  // A multimap, because a curve broken by gaps gives several polylines of one stroke; each keeps
  // its own list of points.
  QMultiMap<QString, QList<QPointF>> Lines;
};

// Reads the file in one forward pass. A polyline's colour is taken from the groups around it, so
// the strokes of the open groups are kept on a stack.
TSvg ReadSvg(const QString& file) {
  QFile in(file);
  // QVERIFY returns without a value and cannot be used in a function that returns one, so an
  // unreadable file ends the whole test program.
  if (!in.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(file));
  QXmlStreamReader xml(&in);
  TSvg svg;
  // The empty string at the bottom stands for being outside any group and keeps last() valid
  // there.
  QStringList strokes{QString()};
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const auto a = xml.attributes();
      if (xml.name() == QLatin1String("svg")) svg.ViewBox = a.value("viewBox").toString();
      // readElementText moves on to the closing tag and raises an error if it meets a child
      // element; that error is caught after the loop.
      if (xml.name() == QLatin1String("title")) svg.Title = xml.readElementText();
      if (xml.name() == QLatin1String("text")) svg.Texts << xml.readElementText().trimmed();
      // A group without a stroke pushes its parent's again, so that one closing tag always takes
      // off one entry. A plain group inside one stroked #ff0000 gives: empty, #ff0000, #ff0000.
      if (xml.name() == QLatin1String("g"))
        strokes << (a.hasAttribute("stroke") ? a.value("stroke").toString() : strokes.last());
      if (xml.name() == QLatin1String("polyline")) {
        QList<QPointF> points;
        for (const QString& pair : a.value("points").toString().split(' ', Qt::SkipEmptyParts))
          points << QPointF(pair.section(',', 0, 0).toDouble(), pair.section(',', 1, 1).toDouble());
        // Filed under the innermost group's stroke; a stroke set on the polyline itself would not
        // be seen.
        svg.Lines.insert(strokes.last(), points);
      }
    } else if (xml.isEndElement() && xml.name() == QLatin1String("g")) {
      strokes.removeLast();
    }
  }
  // atEnd is also true after an error, so a file cut short leaves the loop like a whole one. Only
  // this check tells them apart.
  if (xml.hasError()) qFatal("%s: %s", qPrintable(file), qPrintable(xml.errorString()));
  return svg;
}

} // namespace

class ExportCommandTest : public QObject {
  Q_OBJECT

private slots:
  void DrawsAnSvgWithoutADisplay_data();
  void DrawsAnSvgWithoutADisplay();
  void DrawsAPngOfTheSizeAsked();
  void FailsWithAStatusAndAFrenchMessage_data();
  void FailsWithAStatusAndAFrenchMessage();
  void AnswersHelpAndVersionWithoutADisplay();
  void WritesARegularFileOnly_data();
  void WritesARegularFileOnly();
  void ReportsAWriteThatFails_data();
  void ReportsAWriteThatFails();

private:
  // One folder for the life of the test object, removed with it.
  QTemporaryDir FDir;
};

// Labels are compared as whole texts, so their decimals count: "-2.0" does not match "-2". The row
// with --var Y expects y to be found whatever its case, and the range 0,5 and the labels to use
// the comma. The value 0 given there for y does not keep the curve from running over the range.
void ExportCommandTest::DrawsAnSvgWithoutADisplay_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QStringList>("labels");
  // For x / sin x the poles lie at about ±3.14, ±6.28 and ±9.42, which cut the range into seven
  // pieces.
  QTest::addColumn<int>("runs"); // the curve's lines, apart where it has no value
  // x / sin x: a pole at each multiple of π but 0, six of them within -10..10.
  QTest::newRow("x sin x / over -10..10") << QStringList{"x sin x /", "x", "--var", "x", "--range", "-10:10"}
                                          << "Tracé : x sin x /" << QStringList{"-10", "0", "10"} << 7;
  QTest::newRow("1/x over -2..2: a gap at 0") << QStringList{"x 1 /", "x", "--var", "x", "--range", "-2:2"}
                                              << "Tracé : x 1 /" << QStringList{"-2.0", "0.0", "2.0"} << 2;
  // ln y is not defined below 0: the curve starts there.
  QTest::newRow("x ln y over y, with the comma")
      << QStringList{"y ln x *", "x y", "2 0", "--var", "Y", "--range", "-1:0,5", "--decimal-comma"}
      << "Tracé : y ln x *" << QStringList{"-1,0", "0,0", "0,4"} << 1;
  // The extended language by default, as in the window: √x from 0 on.
  QTest::newRow("x racine, extended by default") << QStringList{"x racine", "x", "--var", "x", "--range", "-1:1"}
                                                 << "Tracé : x racine" << QStringList{"-1.0", "0.0", "1.0"} << 1;
  // --etendu comes after --standard, with the expression between them, and the row expects what
  // the default gives: the later option wins.
  QTest::newRow("x racine, --standard then --etendu")
      << QStringList{"--standard", "x racine", "x", "--var", "x", "--range", "-1:1", "--etendu"} << "Tracé : x racine"
      << QStringList{"-1.0", "0.0", "1.0"} << 1;
}

void ExportCommandTest::DrawsAnSvgWithoutADisplay() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, title);
  QFETCH(QStringList, labels);
  QFETCH(int, runs);
  const QString file = FDir.filePath(QStringLiteral("plot.svg"));
  // The rows write the same name. Without this, a run that wrote nothing would be judged on the
  // drawing of the row before.
  QFile::remove(file);
  const TRun run = Run(QStringList{"--export", file} + arguments);
  // Compared before the status, so that a failing run shows its message in the test's report.
  QCOMPARE(run.Err, QString());
  QCOMPARE(run.Out, QString());
  QCOMPARE(run.Status, 0);
  const TSvg svg = ReadSvg(file);
  // No row passes --size, so this is the default size.
  QCOMPARE(svg.ViewBox, QStringLiteral("0 0 800 500"));
  QCOMPARE(svg.Title, title);
  for (const QString& label : labels) QVERIFY2(svg.Texts.contains(label), qPrintable(svg.Texts.join(' ')));
  // The curve is recognised by its colour alone, written by name() as #rrggbb; the SVG must spell
  // its strokes the same way.
  const QList<QList<QPointF>> curve = svg.Lines.values(trace::CurveColor(0, false).name());
  QCOMPARE(curve.size(), runs);
  qsizetype points = 0;
  for (const QList<QPointF>& line : curve) {
    points += line.size();
    // The edges count as inside. Near a pole the values grow without bound, so this holds only if
    // the curve is cut to the picture.
    for (const QPointF& p : line) QVERIFY(QRectF(0, 0, 800, 500).contains(p));
  }
  // Counted over all the pieces together: a few long segments would pass the checks above without
  // following the curve.
  QVERIFY(points > 100);
}

void ExportCommandTest::DrawsAPngOfTheSizeAsked() {
  const QString file = FDir.filePath(QStringLiteral("plot.png"));
  const TRun run = Run({"--export", file, "x sin", "x", "--var", "x", "--range", "-10:10", "--size", "640x400"});
  QCOMPARE(run.Err, QString());
  QCOMPARE(run.Status, 0);
  QImage image;
  QVERIFY(image.load(file, "PNG"));
  QCOMPARE(image.size(), QSize(640, 400));
  // The curve is drawn: pixels in its colour.
  const QRgb curve = trace::CurveColor(0, false).rgb();
  // Only exact matches count, each adding 1; a pixel blended with the background at the curve's
  // edge adds nothing.
  int drawn = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) drawn += image.pixel(x, y) == curve;
  // The picture is 640 pixels wide, so the threshold asks for less than one pure pixel per column.
  QVERIFY2(drawn > 300, qPrintable(QString::number(drawn)));
}

// Status 1 is for a well-formed command that cannot be carried out, 2 for a command line that is
// itself wrong.
void ExportCommandTest::FailsWithAStatusAndAFrenchMessage_data() {
  QTest::addColumn<QStringList>("arguments"); // FILE: the file to write
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("message"); // DIR: the test's folder
  // Joined to the rows that are not about the range; the last two give their own.
  const QStringList range = {"--range", "-1:1"};
  QTest::newRow("an unknown variable") << QStringList{"--export", "FILE", "x 2 *", "x", "--var", "z"} + range << 1
                                       << "la variable z n'est pas parmi les noms « x »";
  // The messages count words from 1: in "x +" the + is word 2.
  QTest::newRow("an expression that does not compile")
      << QStringList{"--export", "FILE", "x +", "x", "--var", "x"} + range << 1
      << "Compilation : Dépilage excessif ! (jeton 2 : +)";
  QTest::newRow("an extended word with --standard")
      << QStringList{"--export", "FILE", "x racine", "x", "--var", "x", "--standard"} + range << 1
      << "Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 2 : racine)";
  QTest::newRow("a value that is not a number")
      << QStringList{"--export", "FILE", "x y *", "x y", "0 deux", "--var", "x"} + range << 1
      << "Convertion : Représentation ASCII corrompue pour une variable ! "
         "(valeur 2 : deux)";
  // The diagnostics of the front-end core, as they are.
  using frontend::Diagnostic;
  using frontend::Place;
  // The text is built by the same class that words it, so a change of wording there does not break
  // this row. Place::Token counts from 0: index 1 is the second word.
  QTest::newRow("a constant beyond the range")
      << QStringList{"--export", "FILE", "x 1e99999 +", "x", "--var", "x"} + range << 1
      << QString::fromStdString(
             Diagnostic::Fault(polonaise::FloatingPointFault::Kind::Overflow, Place::Token(1, "1e99999")).Text());
  // U+20AC is the three bytes E2 82 AC in UTF-8, the form in which the diagnostic is given it.
  QTest::newRow("a character beyond Latin-1")
      << QStringList{"--export", "FILE", "x \u20AC *", "x", "--var", "x"} + range << 1
      << QString::fromStdString(Diagnostic::NotLatin1("\xE2\x82\xAC", Place::Token(1, "\xE2\x82\xAC")).Text());
  QTest::newRow("a folder that does not exist")
      << QStringList{"--export", "DIR/none/plot.svg", "x", "x", "--var", "x"} + range << 1
      << "impossible d'écrire DIR/none/plot.svg : le dossier DIR/none n'existe pas";
  QTest::newRow("a wrong use") << QStringList{"--export", "FILE", "x", "x", "--var", "x", "--range", "1:-1"} << 2
                               << "--range 1:-1 : valeur incorrecte ; attendu : A:B, deux nombres, A plus petit que B "
                                  "(--help pour l'aide)";
  // B - A is 1E-17 here, far below the 1.01E-15 the message asks for. A is still written smaller
  // than B, so the refusal differs from that of the row above.
  QTest::newRow("a range too narrow to draw")
      << QStringList{"--export", "FILE", "x", "x", "--var", "x", "--range", "1:1.00000000000000001"} << 2
      << "--range 1:1.00000000000000001 : intervalle trop étroit pour être tracé ; attendu : B - A d'au moins "
         "1.01E-15 autour de 1 (--help pour l'aide)";
}

void ExportCommandTest::FailsWithAStatusAndAFrenchMessage() {
  QFETCH(QStringList, arguments);
  QFETCH(int, status);
  QFETCH(QString, message);
  const QString file = FDir.filePath(QStringLiteral("failed.svg"));
  // Both words are replaced in place, in every argument that holds them; message gets the same
  // treatment for DIR below.
  arguments.replaceInStrings(QStringLiteral("FILE"), file).replaceInStrings(QStringLiteral("DIR"), FDir.path());
  const TRun run = Run(arguments);
  QCOMPARE(run.Status, status);
  // The whole stream is compared, so one more line, such as a warning from Qt about the platform,
  // fails the row.
  QCOMPARE(run.Err, QStringLiteral("polonaise-atelier: %1\n").arg(QString(message).replace("DIR", FDir.path())));
  QCOMPARE(run.Out, QString());
  // A refused export must not leave even an empty file. This also keeps the name free for the next
  // row.
  QVERIFY(!QFileInfo::exists(file));
}

// Both answers go to standard output with status 0, so a script can capture them; the version
// expected is the one the build defines.
void ExportCommandTest::AnswersHelpAndVersionWithoutADisplay() {
  const TRun help = Run({"--help"});
  QCOMPARE(help.Status, 0);
  QVERIFY(help.Out.startsWith(QStringLiteral("Usage : polonaise-atelier")));
  QVERIFY(help.Out.contains(QStringLiteral("--export FICHIER")));
  QCOMPARE(help.Err, QString());
  const TRun version = Run({"--version"});
  QCOMPARE(version.Status, 0);
  QCOMPARE(version.Out, QStringLiteral("polonaise-atelier " POLONAISE_VERSION "\n"));
}

void ExportCommandTest::WritesARegularFileOnly_data() {
  QTest::addColumn<QString>("obstacle");
  QTest::addColumn<QString>("why");
  QTest::newRow("a named pipe") << "a named pipe"
                                << "c'est un tube nommé, pas un fichier ordinaire";
  QTest::newRow("a link to a named pipe")
      << "a link to a named pipe"
      << "c'est un lien symbolique vers un tube nommé, pas vers un fichier ordinaire";
  QTest::newRow("a link to a device") << "a link to a device"
                                      << "c'est un lien symbolique vers un périphérique, pas vers un fichier ordinaire";
}

// Neither a named pipe nor what a link leads to is replaced by a file: each
// is refused by name, status 1, and left as it was.
void ExportCommandTest::WritesARegularFileOnly() {
  QFETCH(QString, obstacle);
  QFETCH(QString, why);
  for (const char* suffix : {".svg", ".png"}) {
    // A new folder for each suffix, so the second obstacle does not meet the first.
    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plot") + suffix);
    // Skipping leaves the whole row, the other suffix included.
    if (!trace::test::MakeObstacle(file, obstacle))
      QSKIP(qPrintable(obstacle + QStringLiteral(" cannot be made here")));
    const QString before = trace::test::Describe(file);
    // Opening a named pipe for writing waits for a reader. If the program tried, Run would give up
    // after 60 seconds and Status would be -1.
    const TRun run = Run({"--export", file, "x sin", "x", "--var", "x", "--range", "-10:10"});
    QCOMPARE(run.Err, QStringLiteral("polonaise-atelier: impossible d'écrire %1 : %2\n").arg(file, why));
    QCOMPARE(run.Status, 1);
    QCOMPARE(trace::test::Describe(file), before);
  }
}

void ExportCommandTest::ReportsAWriteThatFails_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("SVG") << "plot.svg";
  QTest::newRow("PNG") << "plot.png";
}

// Files limited to 20,000 bytes, a plot of some 40,000: the write that fails
// is told, status 1, and the file there before is left whole.
void ExportCommandTest::ReportsAWriteThatFails() {
  QFETCH(QString, name);
  const QTemporaryDir dir;
  const QString file = dir.filePath(name);
  QFile old(file);
  // The old content is three bytes, easily told from a drawing, whole or cut.
  QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
  old.close();
  // The factor 50 makes about 20 * 50 / 2π = 159 periods over the range, hence a long path and a
  // large file.
  const QStringList plot = {"--export", file, "x 50 * sin", "x", "--var", "x", "--range", "-10:10"};
  const TRun run = Run(plot + QStringList{"--size", "2000x1000"}, 20000);
  QCOMPARE(run.Err, QStringLiteral("polonaise-atelier: impossible d'écrire %1 : fichier trop grand\n").arg(file));
  QCOMPARE(run.Status, 1);
  QVERIFY(old.open(QIODevice::ReadOnly));
  QCOMPARE(old.readAll(), QByteArray("old"));
  // The old file is alone in its folder: the failed attempt leaves no temporary file beside it.
  QCOMPARE(trace::test::Names(dir.path()), QStringList{name});
  // Without the limit, the same plot is more than the limit.
  QCOMPARE(Run(plot + QStringList{"--size", "2000x1000"}).Status, 0);
  // If plots became smaller than the limit, the first run would no longer test a failed write;
  // this check would show it.
  QVERIFY2(QFileInfo(file).size() > 20000, qPrintable(QString::number(QFileInfo(file).size())));
}

// The test itself is a GUI application and may need a platform such as offscreen where there is no
// display. Run keeps that setting from the child.
QTEST_MAIN(ExportCommandTest)
#include "ExportCommand_test.moc"
