/*
 * Keeps the window's inputs, options, layout and plot settings in an INI file through one
 * QSettings object. Getters supply defaults for what is absent, and some also replace or limit
 * unusable values; setters only hand values to QSettings. Sync pushes them to the file and reports
 * an access failure, while Writable asks beforehand. Both build their message with NotSaved, which
 * probes the file system for a likely cause. A getter and its setter must use the same keys.
 */
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/SystemReason.h"

#include "frontend/Numbers.h"

namespace atelier {
namespace {

// Numbers are kept with "." and 21 digits, which read back to the same value.
QString NumberSetting(long double value) { return QString::fromStdString(frontend::NumberText(value, false, 21)); }

// The fallback also covers a stored text that does not read as a number.
long double ReadNumberSetting(const QSettings& settings, const QString& key, long double fallback) {
  const std::string text = settings.value(key).toString().toStdString();
  long double value = 0;
  return frontend::TryReadValue(text, false, value) ? value : fallback;
}

// Why a file cannot be written: the errno of opening it, or of the folder
// nearest to it that exists (where a new file would go).
int WriteError(const QString& path) {
  // Without O_CREAT or O_TRUNC, the attempt neither creates the file nor changes its content.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
  } else if (errno != ENOENT) {
    // The file is there or cannot be reached, and the refusal itself is the answer, such as EACCES
    // for a read-only file.
    return errno;
  }
  // A new file is written beside it (or in its place) and renamed.
  for (QString dir = QFileInfo(path).absolutePath();; dir = QFileInfo(dir).absolutePath()) {
    struct stat st {};
    // For /a/b/c.ini with only /a present, /a/b gives ENOENT and the loop goes on to /a, whose
    // permissions then decide.
    const QByteArray name = QFile::encodeName(dir);
    if (::stat(name.constData(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return ENOTDIR;
      // A folder that accepts writes explains nothing, so the general input/output error stands
      // for a cause not found.
      return ::access(name.constData(), W_OK) == 0 ? EIO : errno;
    }
    // The root is its own parent: without this test the loop would never end there.
    if (errno != ENOENT || dir == QDir::rootPath()) return errno;
  }
}

QString NotSaved(const QString& path) {
  // Both values go in through a single arg call, so a "%1" or "%2" within the path is not taken
  // for a placeholder.
  return QStringLiteral("Les réglages ne peuvent pas être enregistrés (%1 : %2) : les choix de cette session seront "
                        "perdus à la fermeture.")
      .arg(path, QString::fromStdString(SystemReason(WriteError(path))));
}

bool CommaLocale(const QLocale& locale) { return locale.decimalPoint() == QStringLiteral(","); }

const QString CommaKey = QStringLiteral("options/virgule");

} // namespace

TSettings::TSettings()
    : FSettings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("polonaise"),
                                            QStringLiteral("atelier"))),
      FCommaByDefault(CommaLocale(QLocale::system())) {}

TSettings::TSettings(const QString& iniPath, const QLocale& locale)
    : FSettings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)), FCommaByDefault(CommaLocale(locale)) {}

TInputs TSettings::Inputs() const {
  // The default values of TInputs serve as fallbacks for keys not yet stored.
  TInputs inputs;
  inputs.Expression = FSettings->value(QStringLiteral("saisie/expression"), inputs.Expression).toString();
  inputs.Names = FSettings->value(QStringLiteral("saisie/variables"), inputs.Names).toString();
  inputs.Values = FSettings->value(QStringLiteral("saisie/valeurs"), inputs.Values).toString();
  return inputs;
}

void TSettings::SetInputs(const TInputs& inputs) {
  FSettings->setValue(QStringLiteral("saisie/expression"), inputs.Expression);
  FSettings->setValue(QStringLiteral("saisie/variables"), inputs.Names);
  FSettings->setValue(QStringLiteral("saisie/valeurs"), inputs.Values);
}

TOptions TSettings::Options() const {
  TOptions options;
  options.DecimalComma = FSettings->value(CommaKey, FCommaByDefault).toBool();
  bool ok = false;
  // A missing or non-numeric value leaves ok false and gives MinDigits; a number out of range is
  // brought to the nearer limit.
  const int digits = FSettings->value(QStringLiteral("options/chiffres"), TOptions::MinDigits).toInt(&ok);
  options.Digits = ok ? std::clamp(digits, TOptions::MinDigits, TOptions::MaxDigits) : TOptions::MinDigits;
  options.Extended = FSettings->value(QStringLiteral("options/etendu"), options.Extended).toBool();
  return options;
}

// In a comma locale, choosing the comma at first stores nothing. Choosing the point stores false,
// and going back to the comma stores true because the key now exists; from then on a change of
// locale has no effect on it.
void TSettings::SetOptions(const TOptions& options) {
  // Kept once it differs from the locale's: until then it follows the locale.
  if (FSettings->contains(CommaKey) || options.DecimalComma != FCommaByDefault)
    FSettings->setValue(CommaKey, options.DecimalComma);
  FSettings->setValue(QStringLiteral("options/chiffres"),
                      std::clamp(options.Digits, TOptions::MinDigits, TOptions::MaxDigits));
  FSettings->setValue(QStringLiteral("options/etendu"), options.Extended);
}

TTheme TSettings::Theme() const {
  const QString theme = FSettings->value(QStringLiteral("options/theme")).toString();
  // A missing or unknown word means the system's theme, and so does "systeme", the word SetTheme
  // writes for it.
  return theme == QStringLiteral("clair")    ? TTheme::Light
         : theme == QStringLiteral("sombre") ? TTheme::Dark
                                             : TTheme::System;
}

void TSettings::SetTheme(TTheme theme) {
  FSettings->setValue(QStringLiteral("options/theme"), theme == TTheme::Light  ? QStringLiteral("clair")
                                                       : theme == TTheme::Dark ? QStringLiteral("sombre")
                                                                               : QStringLiteral("systeme"));
}

QByteArray TSettings::Geometry() const { return FSettings->value(QStringLiteral("fenetre/geometrie")).toByteArray(); }

void TSettings::SetGeometry(const QByteArray& geometry) {
  FSettings->setValue(QStringLiteral("fenetre/geometrie"), geometry);
}

QByteArray TSettings::WindowState() const { return FSettings->value(QStringLiteral("fenetre/panneaux")).toByteArray(); }

void TSettings::SetWindowState(const QByteArray& state) {
  FSettings->setValue(QStringLiteral("fenetre/panneaux"), state);
}

TTraceState TSettings::TraceState() const {
  TTraceState state;
  // The ok flag tells a stored 0, which is kept, from a missing or unreadable value, which gives
  // the fallback.
  const auto integer = [this](const char* key, qint64 fallback) {
    bool ok = false;
    const qint64 value = FSettings->value(QLatin1String(key)).toLongLong(&ok);
    return ok ? value : fallback;
  };
  state.Variable = FSettings->value(QStringLiteral("trace/variable")).toString();
  state.From = ReadNumberSetting(*FSettings, QStringLiteral("trace/de"), state.From);
  state.To = ReadNumberSetting(*FSettings, QStringLiteral("trace/a"), state.To);
  // Limited while still 64 bits wide: 5000000000 becomes 1073741824 (1 << 30) instead of being cut
  // down to some unrelated int.
  state.Points = static_cast<int>(std::clamp<qint64>(integer("trace/points", state.Points), 0, 1 << 30));
  state.TableVariable = FSettings->value(QStringLiteral("tableau/variable")).toString();
  state.Start = ReadNumberSetting(*FSettings, QStringLiteral("tableau/debut"), state.Start);
  state.Step = ReadNumberSetting(*FSettings, QStringLiteral("tableau/pas"), state.Step);
  state.Count = integer("tableau/nombre", state.Count);
  return state;
}

void TSettings::SetTraceState(const TTraceState& state) {
  FSettings->setValue(QStringLiteral("trace/variable"), state.Variable);
  // Stored as text because QVariant has no long double of its own, and passing through double
  // could lose digits.
  FSettings->setValue(QStringLiteral("trace/de"), NumberSetting(state.From));
  FSettings->setValue(QStringLiteral("trace/a"), NumberSetting(state.To));
  FSettings->setValue(QStringLiteral("trace/points"), state.Points);
  FSettings->setValue(QStringLiteral("tableau/variable"), state.TableVariable);
  FSettings->setValue(QStringLiteral("tableau/debut"), NumberSetting(state.Start));
  FSettings->setValue(QStringLiteral("tableau/pas"), NumberSetting(state.Step));
  FSettings->setValue(QStringLiteral("tableau/nombre"), state.Count);
}

bool TSettings::Sync(QString& reason) {
  FSettings->sync();
  // Only an access error counts as a failure; a format error still returns true. The reason is
  // left untouched on success.
  if (FSettings->status() != QSettings::AccessError) return true;
  // The cause is looked up after the failure, so it describes the file system as it is at this
  // moment.
  reason = NotSaved(FSettings->fileName());
  return false;
}

bool TSettings::Writable(QString& reason) const {
  if (FSettings->isWritable()) return true;
  reason = NotSaved(FSettings->fileName());
  return false;
}

} // namespace atelier
