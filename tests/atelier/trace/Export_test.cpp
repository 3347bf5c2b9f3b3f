// The plot's exports: the SVG read back, its lines against the sampled
// points (gaps are breaks, never bridged), the PNG, the values as CSV, and
// the plot of an expression drawn offscreen into a file.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cerrno>
#include <cfloat>

#include "Csv.h"
#include "Export.h"
#include "TraceTestSupport.h"

using namespace trace;
using namespace frontend;
using trace::test::Describe;
using trace::test::Input;
using trace::test::MakeObstacle;
using trace::test::Names;
using trace::test::Number;
using trace::test::SampleOf;

namespace {

// Exports plots and reads the files back to compare them with the samples they came from.
// ReadPolylines gives the drawn lines of an SVG and ReadCsv the records of a CSV, while a PNG is
// checked by its size and colours. ExportTo makes any of the three formats by the file's
// extension, so the tests of obstacles, replaced files and failing calls run the same steps for
// each format. Failures of the disk come from ShortWrite, FailingSync and FailingClose, which
// share FailingCall and Written. These have to be set before an export, and the former calls put
// back afterwards.
struct SvgLine {
  QString stroke;
  std::vector<QPointF> points;
};

// matrix(a,b,c,d,e,f) as QTransform; identity for anything else.
QTransform ParseTransform(const QString& text) {
  if (!text.startsWith(QLatin1String("matrix("))) return {};
  // Drops the seven characters of "matrix(" and the closing bracket, then splits at the commas.
  // The six numbers go to QTransform in the order they are written.
  const QStringList v = text.mid(7).chopped(1).split(',');
  if (v.size() != 6) return {};
  return QTransform(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble(), v[4].toDouble(),
                    v[5].toDouble());
}

// Every polyline of an SVG file, in user coordinates, with its stroke.
std::vector<SvgLine> ReadPolylines(const QString& file) {
  QFile in(file);
  // The function returns a value, so the QtTest checks, which leave with a bare return, cannot be
  // used here. A file that cannot be read ends the whole run instead.
  if (!in.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(file));
  QXmlStreamReader xml(&in);
  struct Group {
    QString stroke;
    QTransform transform;
  };
  // Starts with one group of no stroke and no transform, so that back() is valid for lines outside
  // any group.
  std::vector<Group> groups{{}};
  std::vector<SvgLine> lines;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("g")) {
      // A copy of the enclosing group, since an SVG group inherits whatever stroke it does not set
      // itself.
      Group g = groups.back();
      const auto a = xml.attributes();
      if (a.hasAttribute("stroke")) g.stroke = a.value("stroke").toString();
      // QTransform applies the left factor first: a point goes through the group's own matrix and
      // then through those of the groups around it. The other order would misplace every line in
      // nested groups.
      if (a.hasAttribute("transform")) g.transform = ParseTransform(a.value("transform").toString()) * g.transform;
      groups.push_back(g);
    } else if (xml.isEndElement() && xml.name() == QLatin1String("g")) {
      groups.pop_back();
    } else if (xml.isStartElement() && xml.name() == QLatin1String("polyline")) {
      // The stroke is taken from the enclosing group only; one set on the polyline itself would
      // not be seen.
      SvgLine line{groups.back().stroke, {}};
      const QStringList pairs = xml.attributes().value("points").toString().split(' ', Qt::SkipEmptyParts);
      for (const QString& pair : pairs) {
        const QStringList xy = pair.split(',');
        line.points.push_back(groups.back().transform.map(QPointF(xy[0].toDouble(), xy[1].toDouble())));
      }
      lines.push_back(std::move(line));
    }
  }
  // Checked after the loop because atEnd() is also true once the reader has met an error. A file
  // cut short would otherwise pass as one with fewer lines.
  if (xml.hasError()) qFatal("bad SVG: %s", qPrintable(xml.errorString()));
  return lines;
}

// A minimal RFC 4180 reader: records of fields.
std::vector<QStringList> ReadCsv(const QByteArray& bytes, QChar separator) {
  const QString text = QString::fromUtf8(bytes);
  std::vector<QStringList> records;
  QStringList record;
  QString field;
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      // Inside quotes, two quotes in a row stand for one: "a""b" reads as a"b. The doubled quote
      // has to be tested before the closing one, or the field would end in its middle.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      record << field;
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      record << field;
      field.clear();
      records.push_back(record);
      record.clear();
      ++i;
    } else {
      field += c;
    }
  }
  // Every record, the last one too, must end with CR LF. Anything left over here means that the
  // file stops in the middle of a record.
  if (!field.isEmpty() || !record.isEmpty()) qFatal("CSV not ended by CR LF");
  return records;
}

// A disk that fails: the call named fails with its errno, a write once 3000
// bytes went through (a thousand at most each time, as a pipe or a signal
// may cut a write short).
QString FailingCall;
// Counts the bytes that really reached the file. It is never reset in these functions, so a test
// sets it to zero before each export.
std::size_t Written = 0;

ssize_t ShortWrite(int fd, const void* data, size_t size) {
  // The test comes before the write, so the call that reaches the limit still succeeds. With full
  // pieces of 1000 bytes, three go through and the fourth fails, leaving the output partly
  // written.
  if (FailingCall == QLatin1String("write") && Written >= 3000) {
    errno = ENOSPC;
    return -1;
  }
  // At most 1000 bytes are taken although more were offered, so the caller has to go on with the
  // rest from where this write stopped.
  const ssize_t n = ::write(fd, data, std::min<size_t>(size, 1000));
  if (n > 0) Written += static_cast<std::size_t>(n);
  return n;
}
int FailingSync(int fd) {
  if (FailingCall != QLatin1String("sync")) return ::fsync(fd);
  errno = EDQUOT;
  return -1;
}
int FailingClose(int fd) {
  // The descriptor is really closed even when a failure is to be reported, so the test leaks none
  // and the caller has nothing to close again.
  const int closed = ::close(fd); // closed whatever it says, as Linux does
  if (FailingCall != QLatin1String("close")) return closed;
  errno = EIO;
  return -1;
}

// The three exports of a plot into File by its extension: the picture (PNG
// or SVG) or the points (CSV).
bool ExportTo(const QString& file, QString& error) {
  // 5000 points of a fast oscillation make each format larger than 3000 bytes, which the simulated
  // write failure needs in order to happen at all.
  auto samples = std::make_shared<Samples>(SampleOf(Input("x 50 * sin"), -10, 10, 5000));
  if (file.endsWith(QLatin1String(".csv"))) return ExportSamplesCsv(file, *samples, "x", "x 50 * sin", false, error);
  PlotScene scene;
  scene.x = {-10, 10};
  scene.y = samples->yRange;
  // The 0 is the colour's index, the one that CurveColor(0, ...) is asked for when the line is
  // looked for in a picture.
  scene.curves = {{"x 50 * sin", 0, samples}};
  return ExportPlotImage(file, scene, QSize(800, 500), QPalette(), error);
}

// Fixed colours, so that the pictures do not depend on the theme of the desktop the test runs on.
QPalette Light() {
  QPalette p;
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::Text, Qt::black);
  return p;
}

} // namespace

class ExportTest : public QObject {
  Q_OBJECT

private slots:
  void svgLinesAreTheSamples_data();
  void svgLinesAreTheSamples();
  void pngShowsTheCurve();
  void samplesAsCsv_data();
  void samplesAsCsv();
  void plotToFile_data();
  void plotToFile();
  void refusesWhatIsNotARegularFile_data();
  void refusesWhatIsNotARegularFile();
  void replacesARegularFileOrMakesOne();
  void reportsEveryFailedCall_data();
  void reportsEveryFailedCall();
  void refusesARangeItCannotShow_data();
  void refusesARangeItCannotShow();

private:
  // One folder for the whole run, so a row finds the files of the rows before it. Tests that check
  // that a refusal leaves no file therefore remove the old one first.
  QTemporaryDir FDir;
};

void ExportTest::svgLinesAreTheSamples_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("from");
  QTest::addColumn<QString>("to");
  QTest::addColumn<int>("count");

  // 1001 points from -10 to 10 lie 0.02 apart, so point 500 is exactly 0 and the division fails
  // there.
  QTest::newRow("x 1 /, a failed point at 0") << "x 1 /"
                                              << "-10"
                                              << "10" << 1001;
  // From -9 with 1000 points, 0 falls between points 473 and 474. Neither fails, and the break
  // must come from the jump between them.
  QTest::newRow("x 1 /, a pole between points") << "x 1 /"
                                                << "-9"
                                                << "10" << 1000;
  QTest::newRow("x ln, undefined below 0") << "x ln"
                                           << "-10"
                                           << "10" << 1000;
  // Undefined beyond -1 and 1, so the curve has a gap at both ends of the range and a drawn part
  // in the middle.
  QTest::newRow("x asin, both edges") << "x asin"
                                      << "-2"
                                      << "2" << 1000;
  // The poles are at odd multiples of pi / 2. Three on each side lie within 10, the farthest at
  // 7.85; the next would be at 11.
  QTest::newRow("x tan, six poles") << "x tan"
                                    << "-10"
                                    << "10" << 1000;
  // At the ends the square is 9E4932, above the largest long double of about 1.19E4932. The points
  // fail outside roughly 1.09E2466 on either side.
  QTest::newRow("x x *, overflowing on both sides") << "x x *"
                                                    << "-3e2466"
                                                    << "3e2466" << 1000;
  // 50000 points on a picture 800 pixels wide are more than 60 for each column, so a drawn line
  // may go from one sample to another well beyond the next. The test has to accept that and still
  // find the gaps.
  QTest::newRow("x 50 * sin, thinned to pixel columns") << "x 50 * sin"
                                                        << "-10"
                                                        << "10" << 50000;
}

// Each point of the SVG's curves maps back, through the plot's transform, to
// a sampled point, or lies on the frame where a line leaves it; a line never
// bridges a failed point or a cut, and every visible joined pair is drawn.
void ExportTest::svgLinesAreTheSamples() {
  QFETCH(QString, expression);
  QFETCH(QString, from);
  QFETCH(QString, to);
  QFETCH(int, count);
  auto samples = std::make_shared<Samples>(SampleOf(Input(expression), Number(from), Number(to), count));
  // A pinned curve beside it, in its own colour, must not be mistaken for it.
  auto pinned = std::make_shared<Samples>(SampleOf(Input("x 2 /"), Number(from), Number(to)));
  PlotScene scene;
  scene.x = {Number(from), Number(to)};
  // The height follows the tested curve alone, so the pinned one may run out of the frame.
  scene.y = samples->yRange;
  scene.title = expression;
  scene.variable = "x";
  scene.curves = {{"x 2 /", 1, pinned}, {expression, 0, samples}};
  const QString file = FDir.filePath("plot.svg");
  QString error;
  // Filled by the export with the mapping it drew with. The test goes back from pixels to values
  // through that same mapping instead of working out the frame itself.
  Transform t;
  QVERIFY2(ExportPlotImage(file, scene, QSize(800, 500), Light(), error, &t), qPrintable(error));

  std::vector<SvgLine> lines;
  for (SvgLine& l : ReadPolylines(file))
    if (l.stroke.compare(CurveColor(0, false).name(), Qt::CaseInsensitive) == 0) lines.push_back(std::move(l));
  QVERIFY(!lines.empty());

  const Samples& s = *samples;
  const double margin = 2, slack = 0.01; // the SVG's numbers have six digits
  // The value that one pixel stands for on each axis. It turns the slack, a hundredth of a pixel,
  // into a distance between values.
  const long double xUnit = t.x.Width() / t.width, yUnit = t.y.Width() / t.height;
  // Pairs of sample indices between which a line was found, collected here for the check that none
  // is missing.
  std::vector<std::pair<std::size_t, std::size_t>> spans; // drawn between these samples
  for (const SvgLine& line : lines) {
    // Each point's place among the samples: a sample's index twice, or the
    // two samples around a point where the line meets the frame.
    std::size_t previous = 0;
    for (std::size_t n = 0; n < line.points.size(); ++n) {
      const QPointF p = line.points[n];
      QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
      // Lines that leave the frame are cut two pixels outside it, so points up to that margin are
      // right and any farther out are not.
      QVERIFY(p.x() >= t.left - margin - slack && p.x() <= t.left + t.width + margin + slack);
      QVERIFY(p.y() >= t.top - margin - slack && p.y() <= t.top + t.height + margin + slack);
      const long double x = t.ValueX(p.x()), y = t.ValueY(p.y());
      const auto at = std::lower_bound(s.xs.begin(), s.xs.end(), x);
      std::size_t i = static_cast<std::size_t>(at - s.xs.begin());
      // lower_bound gives the first sample at or after x, and the one before may be nearer. The
      // test for the end of the list comes before xs[i] is read, so a point past the last sample
      // steps back without reading outside.
      if (i > 0 && (i == s.Size() || x - s.xs[i - 1] < s.xs[i] - x)) --i;
      // Both coordinates must agree. A point where the line was cut at the frame can share its x
      // with a sample and still have another y.
      const bool sample = std::fabs(s.xs[i] - x) < slack * xUnit && std::fabs(s.ys[i] - y) < slack * yUnit;
      const bool onFrame =
          std::fabs(p.y() - (t.top - margin)) < slack || std::fabs(p.y() - (t.top + t.height + margin)) < slack ||
          std::fabs(p.x() - (t.left - margin)) < slack || std::fabs(p.x() - (t.left + t.width + margin)) < slack;
      QVERIFY2(sample || onFrame, qPrintable(QStringLiteral("(%1, %2) is no sampled point").arg(p.x()).arg(p.y())));
      QVERIFY2(!sample || s.Ok(i), "a failed point drawn");
      std::size_t before = i, after = i;
      if (!sample) {
        // The samples around it, as far as the SVG's six digits allow to tell.
        const long double d = slack * xUnit;
        // Takes the first sample at least d to the right and, in the next line, the last one at
        // least d to the left. A sample closer than d cannot be told from the point itself, given
        // the rounding in the file.
        after = static_cast<std::size_t>(std::lower_bound(s.xs.begin(), s.xs.end(), x + d) - s.xs.begin());
        before = static_cast<std::size_t>(std::upper_bound(s.xs.begin(), s.xs.end(), x - d) - s.xs.begin());
        // A cut point needs a sample on both sides. The test comes before the decrement, which
        // would wrap round at zero.
        QVERIFY(before > 0 && after < s.Size());
        --before;
      }
      if (n > 0) {
        // Joined(k) tells whether point k is linked to the one before it. A thinned line from
        // sample 10 to 14 is accepted only if 11, 12, 13 and 14 are all joined, so it cannot jump
        // over a gap.
        for (std::size_t k = previous + 1; k <= after; ++k)
          QVERIFY2(s.Joined(k), qPrintable(QStringLiteral("a line across the gap before point %1").arg(k)));
        spans.emplace_back(previous, after);
      }
      // From a cut point the next piece starts at the sample on its left, so that the pair the
      // frame cuts through is checked as well.
      previous = before;
    }
  }
  // Every joined pair inside the frame is drawn.
  std::sort(spans.begin(), spans.end());
  // Uses the frame without the margin, so pairs in the narrow strip outside it are not required to
  // be drawn.
  const auto inside = [&](std::size_t i) {
    const long double px = t.PixelX(s.xs[i]), py = t.PixelY(s.ys[i]);
    return px >= t.left && px <= t.left + t.width && py >= t.top && py <= t.top + t.height;
  };
  for (std::size_t k = 1; k < s.Size(); ++k) {
    if (!s.Joined(k) || !inside(k - 1) || !inside(k)) continue;
    // One span may cover many pairs after thinning, so it is enough that some span starts at or
    // before k - 1 and ends at or after k.
    const bool drawn = std::any_of(spans.begin(), spans.end(),
                                   [&](const auto& span) { return span.first <= k - 1 && k <= span.second; });
    QVERIFY2(drawn, qPrintable(QStringLiteral("the line from point %1 to %2 is missing").arg(k - 1).arg(k)));
  }
}

void ExportTest::pngShowsTheCurve() {
  // Run with a light and a dark background, since the curve's colour depends on which it is.
  for (const bool dark : {false, true}) {
    QPalette palette = Light();
    if (dark) {
      palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
      palette.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    }
    PlotScene scene;
    auto samples = std::make_shared<Samples>(SampleOf(Input("x sin"), -10, 10));
    scene.y = samples->yRange;
    scene.curves = {{"x sin", 0, samples}};
    const QString file = FDir.filePath(dark ? "dark.png" : "light.png");
    QString error;
    QVERIFY2(ExportPlotImage(file, scene, QSize(640, 400), palette, error), qPrintable(error));
    const QImage image(file);
    QCOMPARE(image.size(), QSize(640, 400));
    // A pixel near the corner, outside the plot's frame, where only the background shows.
    QCOMPARE(image.pixelColor(2, 2), palette.color(QPalette::Base));
    // The curve in its colour for the theme.
    const QColor wanted = CurveColor(0, dark);
    int close = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        // Counts pixels whose red, green and blue differ from the wanted colour by less than 30 in
        // all. Smoothing blends the edges of the line with the background, so an exact match would
        // miss many of them.
        if (std::abs(c.red() - wanted.red()) + std::abs(c.green() - wanted.green()) +
                std::abs(c.blue() - wanted.blue()) <
            30)
          ++close;
      }
    QVERIFY2(close > 500, qPrintable(QStringLiteral("%1 pixels of the curve's colour").arg(close)));
  }
}

void ExportTest::samplesAsCsv_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("names");
  QTest::addColumn<bool>("comma");

  QTest::newRow("full stop, comma-separated") << "x 1 /"
                                              << "x" << false;
  QTest::newRow("decimal comma, semicolon-separated") << "x 1 /"
                                                      << "x" << true;
  // The name holds the separator and a quote, so the header reads back only if the field is quoted
  // and the quote in it doubled.
  QTest::newRow("a name with a quote and a separator") << "t;\"0 1 / 2 +"
                                                       << "t;\"0" << true;
}

// The header names the variable and the expression; each row reads back as
// the sampled point, or its error in place.
void ExportTest::samplesAsCsv() {
  QFETCH(QString, expression);
  QFETCH(QString, names);
  QFETCH(bool, comma);
  // 1001 points again put one exactly at 0, which gives the single failed row counted at the end.
  const Samples s = SampleOf(Input(expression, names), -10, 10, 1001);
  const QString file = FDir.filePath("values.csv");
  QString error;
  QVERIFY2(ExportSamplesCsv(file, s, names, expression, comma, error), qPrintable(error));
  QFile in(file);
  QVERIFY(in.open(QIODevice::ReadOnly));
  // With the decimal comma the fields are separated by semicolons, as a comma would cut every
  // number in two.
  const std::vector<QStringList> records = ReadCsv(in.readAll(), comma ? ';' : ',');
  QCOMPARE(records.size(), s.Size() + 1);
  QCOMPARE(records[0], (QStringList{names, expression}));
  std::size_t failed = 0;
  for (std::size_t i = 0; i < s.Size(); ++i) {
    const QStringList& r = records[i + 1];
    QCOMPARE(r.size(), 2);
    long double x = 0, y = 0;
    QVERIFY(TryReadValue(r[0].toStdString(), comma, x));
    QCOMPARE(r[0], QString::fromStdString(NumberText(s.xs[i], comma)));
    // The other decimal mark must not appear, not even as a separator of thousands.
    QVERIFY(!r[0].contains(comma ? '.' : ','));
    if (s.Ok(i)) {
      QVERIFY(TryReadValue(r[1].toStdString(), comma, y));
      QCOMPARE(r[1], QString::fromStdString(NumberText(s.ys[i], comma)));
    } else {
      ++failed;
      QCOMPARE(r[1], QStringLiteral("Domaine : / : x = 0 ! (jeton 3 : /)"));
    }
  }
  QCOMPARE(failed, std::size_t{1});
}

void ExportTest::plotToFile_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("names");
  QTest::addColumn<QString>("values");
  QTest::addColumn<QString>("variable");
  QTest::addColumn<QString>("range");
  QTest::addColumn<QString>("error"); // empty: drawn

  const QString w2 = QStringLiteral("3 y + ln 10 y ± / exp x sin * x 1 + y y * x x * + / - +");
  QTest::newRow("W2 as SVG") << "w2.svg" << w2 << "x y"
                             << "0 2.5"
                             << "x"
                             << "-10:10"
                             << "";
  // Both the variable and the extension are in capitals here, and both must be accepted: Y is
  // taken for the name y and .PNG for the PNG format.
  QTest::newRow("W2 as PNG over y, named in capitals") << "w2.PNG" << w2 << "x y"
                                                       << "1 0"
                                                       << "Y"
                                                       << "-2:5"
                                                       << "";
  QTest::newRow("an unknown format") << "w2.jpg" << w2 << "x y"
                                     << "0 2.5"
                                     << "x"
                                     << "-10:10"
                                     << "format d'image inconnu pour %1 : .png ou .svg";
  QTest::newRow("a variable not among the names") << "w2.svg" << w2 << "x y"
                                                  << "0 2.5"
                                                  << "z"
                                                  << "-10:10"
                                                  << "la variable z n'est pas parmi les noms « x y »";
  QTest::newRow("an expression that does not compile") << "bad.svg"
                                                       << "x +"
                                                       << "x"
                                                       << ""
                                                       << "x"
                                                       << "-1:1"
                                                       << "Compilation : Dépilage excessif ! (jeton 2 : +)";
  QTest::newRow("an empty range") << "w2.svg" << w2 << "x y"
                                  << "0 2.5"
                                  << "x"
                                  << "1:1"
                                  << "intervalle vide : il faut A < B";
  // The reasons in French whatever the locale; DIR is the test's folder.
  QTest::newRow("a folder that does not exist") << "none/w2.svg" << w2 << "x y"
                                                << "0 2.5"
                                                << "x"
                                                << "-1:1"
                                                << "impossible d'écrire %1 : le dossier DIR/none n'existe pas";
  // Made while the rows are being listed, which QtTest does before it runs the first of them.
  // Removing a file at the start of the test leaves this folder in place.
  QDir(FDir.path()).mkdir(QStringLiteral("a folder.png"));
  QTest::newRow("a folder in the file's place") << "a folder.png" << w2 << "x y"
                                                << "0 2.5"
                                                << "x"
                                                << "-1:1"
                                                << "impossible d'écrire %1 : c'est un dossier";
}

void ExportTest::plotToFile() {
  QFETCH(QString, file);
  QFETCH(QString, expression);
  QFETCH(QString, names);
  QFETCH(QString, values);
  QFETCH(QString, variable);
  QFETCH(QString, range);
  QFETCH(QString, error);
  const QString path = FDir.filePath(file);
  // Several rows write w2.svg, and a picture left by an earlier one would look like output from an
  // export that had to refuse.
  QFile::remove(path);
  PlotFileRequest request;
  request.expression = expression;
  request.names = names;
  request.values = values;
  request.variable = variable;
  request.range = {Number(range.section(':', 0, 0)), Number(range.section(':', 1, 1))};
  request.size = QSize(720, 450);
  QString message;
  const bool drawn = RenderPlotToFile(path, request, message);
  if (!error.isEmpty()) {
    QVERIFY(!drawn);
    // "%1" and "DIR" stand in the table for paths that differ on every run; they are filled in
    // only now.
    const QString expected = QString(error).replace("%1", path).replace("DIR", FDir.path());
    // Only the beginning is compared, so a message may add details after the expected text.
    QCOMPARE(message.left(expected.size()), expected);
    // Asks for a regular file and not for mere existence, because in one row a folder stands at
    // this path and has to stay there.
    QVERIFY(!QFileInfo(path).isFile());
    return;
  }
  QVERIFY2(drawn, qPrintable(message));
  if (file.endsWith(QLatin1String("svg"))) {
    // The curve is there, in the current curve's colour.
    const auto lines = ReadPolylines(path);
    QVERIFY(std::any_of(lines.begin(), lines.end(), [](const SvgLine& l) {
      // More than 100 points tell the curve from a short stroke that happens to have the same
      // colour.
      return l.stroke.compare(CurveColor(0, false).name(), Qt::CaseInsensitive) == 0 && l.points.size() > 100;
    }));
  } else {
    QImage image;
    // The format is named, so the contents must be PNG whatever the case of the file's extension.
    QVERIFY(image.load(path, "PNG"));
    QCOMPARE(image.size(), QSize(720, 450));
  }
}

void ExportTest::refusesWhatIsNotARegularFile_data() {
  QTest::addColumn<QString>("obstacle");
  QTest::addColumn<QString>("why");
  QTest::newRow("a named pipe") << "a named pipe"
                                << "c'est un tube nommé, pas un fichier ordinaire";
  QTest::newRow("a folder") << "a folder"
                            << "c'est un dossier";
  QTest::newRow("a link to a named pipe")
      << "a link to a named pipe"
      << "c'est un lien symbolique vers un tube nommé, pas vers un fichier ordinaire";
  QTest::newRow("a link to a folder") << "a link to a folder"
                                      << "c'est un lien symbolique vers un dossier, pas vers un fichier ordinaire";
  QTest::newRow("a link to a device") << "a link to a device"
                                      << "c'est un lien symbolique vers un périphérique, pas vers un fichier ordinaire";
  QTest::newRow("a link to nothing") << "a link to nothing"
                                     << "c'est un lien symbolique vers un fichier qui n'existe pas";
}

// Whatever stands in the file's place that is not a regular file is named
// and left as it was, by each export.
void ExportTest::refusesWhatIsNotARegularFile() {
  QFETCH(QString, obstacle);
  QFETCH(QString, why);
  for (const char* suffix : {".svg", ".png", ".csv"}) {
    // A new folder for each format, so that the listing of names compares only what this one
    // export could have changed.
    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out") + suffix);
    // Not every system lets a test make a pipe or such a link; the row is then skipped and not
    // counted as failed.
    if (!MakeObstacle(file, obstacle)) QSKIP(qPrintable(obstacle + QStringLiteral(" cannot be made here")));
    const QString before = Describe(file);
    // The listing is compared afterwards too, which shows a temporary file left beside the
    // obstacle, something the obstacle's own state would not tell.
    const QStringList names = Names(dir.path());
    QString error;
    QVERIFY(!ExportTo(file, error));
    QCOMPARE(error, QStringLiteral("impossible d'écrire %1 : %2").arg(file, why));
    QCOMPARE(Describe(file), before);
    QCOMPARE(Names(dir.path()), names);
  }
}

// A regular file is replaced, its permissions kept; through a symbolic link,
// the file it leads to, the link kept; a new name is made.
void ExportTest::replacesARegularFileOrMakesOne() {
  for (const char* suffix : {".svg", ".png", ".csv"}) {
    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plot") + suffix);
    const QString link = dir.filePath(QStringLiteral("link") + suffix);
    QString error;
    QVERIFY2(ExportTo(file, error), qPrintable(error));
    // Kept as the measure for the second export, which draws the same plot and must give a file of
    // the same description.
    const QString made = Describe(file);
    QVERIFY2(made.startsWith(QLatin1String("file ")) && made != QLatin1String("file 0 bytes"), qPrintable(made));
    QFile old(file);
    // Cut to three bytes, so that the second export has to bring the full contents back for the
    // comparison to hold.
    QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate) && old.write("old") == 3);
    old.close();
    // Read and write for the owner, read for the group: an unusual enough set that a file made
    // anew with default permissions would normally differ from it.
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    // The link holds the bare file name, relative to its own folder, so the export has to resolve
    // it from there.
    QVERIFY(QFile::link(QFileInfo(file).fileName(), link));
    QVERIFY2(ExportTo(link, error), qPrintable(error));
    QCOMPARE(Describe(link), QStringLiteral("link -> ") + made);
    // Qt also reports what the current user may do, so the two User flags join those that were
    // set.
    QCOMPARE(QFile::permissions(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ReadUser | QFileDevice::WriteUser);
    // Nothing but the link and the file remains. The names come in sorted order, "link" before
    // "plot".
    QCOMPARE(Names(dir.path()), (QStringList{QFileInfo(link).fileName(), QFileInfo(file).fileName()}));
  }
}

void ExportTest::reportsEveryFailedCall_data() {
  QTest::addColumn<QString>("call");
  QTest::addColumn<QString>("why");
  // The reasons answer to the errno values set by the failing calls: ENOSPC for the write, EDQUOT
  // for the flush and EIO for the close.
  QTest::newRow("a write") << "write"
                           << "plus de place sur le périphérique";
  QTest::newRow("the flush to the disk") << "sync"
                                         << "quota de disque dépassé";
  QTest::newRow("the close") << "close"
                             << "erreur d'entrée-sortie";
}

// A write, the flush or the close failing: the export says why, the file
// there before is left whole and nothing is left beside it.
void ExportTest::reportsEveryFailedCall() {
  QFETCH(QString, call);
  QFETCH(QString, why);
  const QTemporaryDir dir;
  // From here the exports write through the three functions above. The former calls are kept and
  // put back at the end, as the setting would otherwise stay for the tests that follow.
  const FileCalls previous = SetFileCalls({ShortWrite, FailingSync, FailingClose});
  for (const char* suffix : {".svg", ".png", ".csv"}) {
    const QString file = dir.filePath(QStringLiteral("plot") + suffix);
    QFile old(file);
    // Written through QFile before the failure is armed, so the file that must survive is there
    // whole.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    FailingCall = call;
    Written = 0;
    QString error;
    const bool written = ExportTo(file, error);
    // Cleared before the first check, because a failing check leaves the function at once and the
    // simulated error would stay on for later exports.
    FailingCall.clear();
    QVERIFY2(!written, suffix);
    QCOMPARE(error, QStringLiteral("impossible d'écrire %1 : %2").arg(file, why));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    old.close();
    // Also rules out a partly written temporary file left beside the old one.
    QCOMPARE(Names(dir.path()), QStringList{QFileInfo(file).fileName()});
    QVERIFY(QFile::remove(file));
    // Short writes that succeed make the whole file.
    Written = 0;
    QVERIFY2(ExportTo(file, error), qPrintable(error));
    // Shows that the export is long enough to have met the limit of 3000 bytes in the failing
    // case.
    QVERIFY(Written > 3000);
    // The bytes counted by the writes equal the size of the file, so no piece was lost or written
    // twice after a short write.
    QCOMPARE(QFileInfo(file).size(), qint64(Written));
    QVERIFY(QFile::remove(file));
  }
  SetFileCalls(previous);
}

void ExportTest::refusesARangeItCannotShow_data() {
  QTest::addColumn<QString>("range");
  QTest::addColumn<bool>("comma");
  QTest::addColumn<QString>("why"); // empty: drawn as asked
  // The ends are 1E-17 apart, only about 92 steps of a long double near 1. They are two different
  // numbers, but too few lie between them to place a curve's points.
  QTest::newRow("narrow about 1") << "1:1.00000000000000001" << false
                                  << "intervalle trop étroit pour être tracé ; attendu : B - A d'au moins 1.01E-15 "
                                     "autour de 1";
  QTest::newRow("narrow about 1, with the comma")
      << "1:1,00000000000000001" << true
      << "intervalle trop étroit pour être tracé ; attendu : B - A d'au moins 1,01E-15 autour de 1";
  // The least width grows with the size of the ends: 1.01E-15 about 1 becomes 1.01E15 about 1E30.
  // The range asked for is only 1E14 wide.
  QTest::newRow("narrow about 1e30") << "1e30:1.0000000000000001e30" << false
                                     << "intervalle trop étroit pour être tracé ; attendu : B - A d'au moins 1.01E15 "
                                        "autour de 1E30";
  QTest::newRow("narrow near 0") << "0:1e-4940" << false
                                 << "intervalle trop étroit pour être tracé ; attendu : B - A d'au moins 3.37E-4926";
  // Each end is a valid long double, but the width would be 2E4932, above the largest value of
  // about 1.19E4932.
  QTest::newRow("wider than the mapping") << "-1e4932:1e4932" << false
                                          << "intervalle trop grand pour être tracé ; attendu : des bornes entre "
                                             "-2.97E4931 et 2.97E4931";
  QTest::newRow("one end too far") << "0:2.98e4931" << false
                                   << "intervalle trop grand pour être tracé ; attendu : des bornes entre "
                                      "-2.97E4931 et 2.97E4931";
  // Exactly at the limit on both sides. The width of 5.94E4931 still fits in a long double, and
  // the range is drawn.
  QTest::newRow("the farthest ends") << "-2.97e4931:2.97e4931" << false << "";
  // 1.02E-15 wide, just above the least width of 1.01E-15 that the refusal names, so the message
  // can be taken at its word.
  QTest::newRow("just wide enough about 1") << "1:1.00000000000000102" << false << "";
  QTest::newRow("just wide enough near 0") << "0:3.37e-4926" << false << "";
}

// A range is drawn as asked, or refused with what the plot can show.
void ExportTest::refusesARangeItCannotShow() {
  QFETCH(QString, range);
  QFETCH(bool, comma);
  QFETCH(QString, why);
  long double from = 0, to = 0;
  QVERIFY(TryReadValue(range.section(':', 0, 0).toStdString(), comma, from));
  QVERIFY(TryReadValue(range.section(':', 1, 1).toStdString(), comma, to));
  // The refusal is asked for directly here and then again through a whole export, which must give
  // the same text, or draw when it is empty.
  QCOMPARE(RangeRefusal({from, to}, comma), why);
  PlotFileRequest request;
  request.expression = "x";
  request.names = "x";
  request.variable = "x";
  request.range = {from, to};
  request.decimalComma = comma;
  // Ten points are enough, since only the range matters here and not the shape of the curve.
  request.count = 10;
  const QString file = FDir.filePath("range.svg");
  QFile::remove(file);
  QString error;
  QCOMPARE(RenderPlotToFile(file, request, error), why.isEmpty());
  QCOMPARE(error, why);
  // A refusal leaves no file behind, not even an empty one, and a range that is accepted does make
  // one.
  QCOMPARE(QFileInfo::exists(file), why.isEmpty());
}

QTEST_MAIN(ExportTest)
#include "Export_test.moc"
