/*
 * Turns a plot into files: a PNG or SVG drawing, a CSV of one curve's points, or a whole plot made
 * from its texts. RenderPlotToFile runs the longest path: it finds the variable's index, refuses a
 * range that cannot be shown, prepares the function, samples it for the drawing's size in pixels,
 * then hands the scene to ExportPlotImage. A failure at a step ends the path with false and the
 * reason in error. The functions keep no state between calls.
 */
#include "Export.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cerrno>

#include <polonaise/Latin1.h>
#include <polonaise/StringListUtil.h>

#include "Csv.h"
#include "frontend/Csv.h"
#include "frontend/Numbers.h"

namespace trace {

namespace {

enum class ImageKind { Png, Svg, Unknown };

ImageKind KindOf(const QString& file) {
  // The suffix is what follows the last dot, in any letter case: plot.v2.PNG is a Png.
  const QString suffix = QFileInfo(file).suffix().toLower();
  return suffix == QLatin1String("png")   ? ImageKind::Png
         : suffix == QLatin1String("svg") ? ImageKind::Svg
                                          : ImageKind::Unknown;
}

} // namespace

bool ExportPlotImage(const QString& file, const PlotScene& scene, QSize size, const QPalette& palette, QString& error,
                     Transform* used) {
  // Checked before anything is allocated: at 20000×20000 the PNG's image takes 4 bytes a pixel,
  // 1.6 GB.
  if (size.width() < 100 || size.height() < 80 || size.width() > 20000 || size.height() > 20000) {
    error = QStringLiteral("taille d'image hors des limites (100×80 à 20000×20000) : %1×%2")
                .arg(size.width())
                .arg(size.height());
    return false;
  }
  const QRectF area(0, 0, size.width(), size.height());
  const ImageKind kind = KindOf(file);
  if (kind == ImageKind::Unknown) {
    error = QStringLiteral("format d'image inconnu pour %1 : .png ou .svg").arg(file);
    return false;
  }
  // The picture is made whole in memory, then written: every byte of the
  // file goes through one write that is checked.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (kind == ImageKind::Png) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // QImage reports memory it could not get by being null, hence the out-of-memory error.
    if (image.isNull()) {
      error = CannotWrite(file, ENOMEM);
      return false;
    }
    {
      // The inner block ends the painter before the image is encoded; an image should not be saved
      // while a painter is still active on it.
      QPainter painter(&image);
      painter.setFont(QGuiApplication::font());
      const Transform t = DrawPlot(painter, area, scene, palette);
      if (used) *used = t;
    }
    if (!image.save(&buffer, "PNG")) {
      error = CannotWrite(file, ENOMEM);
      return false;
    }
  } else {
    // The generator writes its last part when it goes: it is gone before
    // the bytes are taken.
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    // The view box has the same numbers as the size, so one unit of the drawing is one pixel, as
    // in the PNG branch.
    svg.setViewBox(area);
    svg.setTitle(QStringLiteral("Tracé : %1").arg(scene.title));
    svg.setDescription(QStringLiteral("Polonaise"));
    // Declared after the generator, so destroyed before it: a painter has to end while its device
    // still exists.
    QPainter painter(&svg);
    painter.setFont(QGuiApplication::font());
    const Transform t = DrawPlot(painter, area, scene, palette);
    if (used) *used = t;
  }
  buffer.close();
  return WriteFileBytes(file, bytes, error);
}

// The callback appends one block of rows and returns whether points remain, so the position and
// the header flag live outside it. 10000 points make blocks of 4096, 4096 and 1808 rows, the last
// returning false; a curve without points still gets its header.
bool ExportSamplesCsv(const QString& file, const Samples& samples, const QString& variable, const QString& expression,
                      bool decimalComma, QString& error) {
  const char separator = frontend::CsvSeparator(decimalComma);
  std::size_t next = 0;
  bool header = true;
  std::vector<std::string> fields(2);
  return WriteTextFile(
      file,
      [&](std::string& out) {
        if (header) {
          fields = {variable.toStdString(), expression.toStdString()};
          frontend::AppendCsvRecord(out, fields, separator);
          header = false;
        }
        for (const std::size_t end = std::min(next + 4096, samples.Size()); next < end; ++next) {
          fields[0] = frontend::NumberText(samples.xs[next], decimalComma);
          // A failed point keeps its row and its x, with its message where the value would stand.
          fields[1] = samples.Ok(next) ? frontend::NumberText(samples.ys[next], decimalComma)
                                       : samples.messages.Text(samples.status[next]);
          frontend::AppendCsvRecord(out, fields, separator);
        }
        return next < samples.Size();
      },
      error);
}

namespace {

// Value rounded to three significant digits, up or down.
long double ThreeDigits(long double value, bool up) {
  // Value must be above 0, since its logarithm is taken. For 1234567 the decade is 6 and the unit
  // 10000, which gives 1240000 up and 1230000 down.
  const long double unit = std::pow(10.0L, std::floor(std::log10(value)) - 2);
  long double rounded = (up ? std::ceil(value / unit) : std::floor(value / unit)) * unit;
  // Multiplying back by the unit can round past the value; one more unit brings the result back to
  // the side asked for.
  if (up ? rounded < value : rounded > value) rounded += up ? unit : -unit;
  return rounded;
}

} // namespace

QString RangeRefusal(Range range, bool decimalComma) {
  const auto number = [&](long double v) { return QString::fromStdString(frontend::NumberText(v, decimalComma, 3)); };
  switch (Fit(range)) {
  case RangeFit::Shown:
    return {};
  case RangeFit::NotFinite:
  case RangeFit::Empty:
    return QStringLiteral("intervalle vide : il faut A < B");
  case RangeFit::TooWide: {
    // Rounded down, so that the end quoted to the user still lies within kFarthestEnd.
    const QString end = number(ThreeDigits(kFarthestEnd, false));
    return QStringLiteral("intervalle trop grand pour être tracé ; attendu : des bornes entre -%1 et %1").arg(end);
  }
  case RangeFit::TooNarrow:
    break;
  }
  // At least 1e-15 of the middle, or a floor near 0: the middle is told
  // only when it sets the width.
  const long double middle = range.lo / 2 + range.hi / 2;
  const long double width = NarrowestWidth(middle);
  // Rounded up, so that the width quoted is not below the one Fit asks for.
  QString text = QStringLiteral("intervalle trop étroit pour être tracé ; attendu : B - A d'au moins %1")
                     .arg(number(ThreeDigits(width, true)));
  // NarrowestWidth returns the larger of two terms, and this is the first, computed the same way,
  // so exact equality tells which one won. Near 1000 the width is 1e-12 and the middle is told; at
  // 0 the floor wins and it is not.
  if (width == std::fabs(middle) * 1e-15L)
    text += QStringLiteral(" autour de %1").arg(QString::fromStdString(frontend::NumberText(middle, decimalComma)));
  return text;
}

// Walks the names in order and returns the first match: Y among x y z gives 1. Both texts are
// converted to Latin-1 first, and one that cannot be converted gives -1, just as an absent name
// does.
int VariableIndex(const QString& names, const QString& variable) {
  std::string latinNames, latinVariable;
  if (!polonaise::Utf8ToLatin1(names.toStdString(), latinNames) ||
      !polonaise::Utf8ToLatin1(variable.toStdString(), latinVariable))
    return -1;
  polonaise::TokenReader reader(latinNames);
  int index = 0;
  for (std::string_view token; reader.Next(token); ++index)
    if (polonaise::SameText(token, latinVariable)) return index;
  return -1;
}

bool RenderPlotToFile(const QString& file, const PlotFileRequest& request, QString& error) {
  const int variable = VariableIndex(request.names, request.variable);
  if (variable < 0) {
    error = QStringLiteral("la variable %1 n'est pas parmi les noms « %2 »").arg(request.variable, request.names);
    return false;
  }
  if (const QString refusal = RangeRefusal(request.range, request.decimalComma); !refusal.isEmpty()) {
    error = refusal;
    return false;
  }
  frontend::Function f;
  if (!f.Prepare({request.expression.toStdString(), request.names.toStdString(), request.values.toStdString(), variable,
                  request.decimalComma, request.extended})) {
    error = QString::fromStdString(f.Error());
    return false;
  }
  QPalette palette = QGuiApplication::palette();
  // Set whatever the desktop's theme is. IsDark reads Base, so white also selects the curve
  // colours meant for a light background.
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  const QRectF area(0, 0, request.size.width(), request.size.height());
  PlotScene scene;
  scene.x = request.range;
  scene.title = request.expression;
  scene.variable = QString::fromStdString(f.VariableName());
  scene.decimalComma = request.decimalComma;
  // The drawing's size in pixels sets the sampling's tolerance.
  const Transform layout = PlotLayout(area, scene, QFontMetricsF(QGuiApplication::font()));
  SamplingOptions options;
  // A count below 2, negative ones included, becomes 2.
  options.count = std::max(request.count, 2);
  options.widthPx = layout.width;
  options.heightPx = layout.height;
  auto samples = std::make_shared<Samples>(Sample(f, request.range.lo, request.range.hi, options));
  // The vertical range is known only once the curve is sampled, and has to be in the scene before
  // the drawing, which scales and labels by it.
  scene.y = samples->yRange;
  scene.curves.push_back({request.expression, 0, samples});
  return ExportPlotImage(file, scene, request.size, palette, error);
}

} // namespace trace
