// Helpers shared by the plot's and the table's tests.
#pragma once

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QString>
#include <QTest>
#include <QWidget>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "Sampler.h"
#include "frontend/Function.h"
#include "frontend/Numbers.h"

namespace trace::test {

// A number written in a test table ("1e2466", "-inf"), read in extended
// precision whatever the locale.
inline long double Number(const QString& text) {
  if (text == QLatin1String("inf")) return INFINITY;
  if (text == QLatin1String("-inf")) return -INFINITY;
  long double v = 0;
  if (!frontend::TryReadValue(text.toStdString(), false, v))
    qFatal("unreadable number in a test table: %s", qPrintable(text));
  return v;
}

inline frontend::FunctionInput Input(const QString& expression, const QString& names = QStringLiteral("x"),
                                     const QString& values = QString(), int variable = 0, bool comma = false) {
  return {expression.toStdString(), names.toStdString(), values.toStdString(), variable, comma};
}

inline Samples SampleOf(const frontend::FunctionInput& input, long double from, long double to, int count = 1000) {
  frontend::Function f;
  if (!f.Prepare(input)) qFatal("cannot prepare %s: %s", input.expression.c_str(), f.Error().c_str());
  SamplingOptions options;
  options.count = count;
  return Sample(f, from, to, options);
}

// The letters after "&" in the labels and buttons of Panel, each with the
// texts that use it: Alt and a letter must reach one control.
inline QMap<QChar, QStringList> Mnemonics(const QWidget& panel) {
  QMap<QChar, QStringList> letters;
  const auto add = [&](const QString& text) {
    const qsizetype at = text.indexOf('&');
    if (at >= 0 && at + 1 < text.size()) letters[text[at + 1].toLower()] << text;
  };
  for (const QLabel* l : panel.findChildren<QLabel*>()) add(l->text());
  for (const QAbstractButton* b : panel.findChildren<QAbstractButton*>()) add(b->text());
  return letters;
}

// What a test puts where a file is to be written, to see it refused and
// left as it was: "a named pipe", "a folder", "a link to a named pipe", "a
// link to a folder", "a link to a device" (the null device's numbers, made
// in the test's folder: root only), "a link to nothing". False when it
// cannot be made.
inline bool MakeObstacle(const QString& path, const QString& kind) {
  const QByteArray name = QFile::encodeName(path);
  const QByteArray target = name + ".target";
  if (kind == QLatin1String("a named pipe")) return ::mkfifo(name.constData(), 0644) == 0;
  if (kind == QLatin1String("a folder")) return QDir().mkdir(path);
  bool made = true;
  if (kind == QLatin1String("a link to a named pipe")) {
    made = ::mkfifo(target.constData(), 0644) == 0;
  } else if (kind == QLatin1String("a link to a folder")) {
    made = QDir().mkdir(QFile::decodeName(target));
  } else if (kind == QLatin1String("a link to a device")) {
    made = ::geteuid() == 0 && ::mknod(target.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  } else if (kind != QLatin1String("a link to nothing")) {
    qFatal("no such obstacle: %s", qPrintable(kind));
  }
  return made && ::symlink(target.constData(), name.constData()) == 0;
}

// What stands at Path, and where a link leads: "pipe", "folder", "device",
// "file 12 bytes", "link -> pipe", "" for nothing.
inline QString Describe(const QString& path) {
  struct stat st {};
  const QByteArray name = QFile::encodeName(path);
  if (::lstat(name.constData(), &st) != 0) return {};
  if (S_ISLNK(st.st_mode)) {
    char target[4096];
    const ssize_t size = ::readlink(name.constData(), target, sizeof target);
    const QString to = QFile::decodeName(QByteArray(target, size < 0 ? 0 : int(size)));
    return QStringLiteral("link -> ") + Describe(QFileInfo(path).dir().filePath(to));
  }
  if (S_ISFIFO(st.st_mode)) return QStringLiteral("pipe");
  if (S_ISDIR(st.st_mode)) return QStringLiteral("folder");
  if (S_ISCHR(st.st_mode)) return QStringLiteral("device");
  if (S_ISREG(st.st_mode)) return QStringLiteral("file %1 bytes").arg(st.st_size);
  return QStringLiteral("other");
}

// The names in Folder, hidden ones too.
inline QStringList Names(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace trace::test
