#include "History.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace atelier {
namespace {

constexpr int FieldCount = 7;

QByteArray Escaped(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  QByteArray out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
    case '\\':
      out += "\\\\";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    default:
      out += c;
    }
  }
  return out;
}

std::optional<QString> Unescaped(QByteArrayView field) {
  QByteArray out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == field.size()) return std::nullopt;
    switch (field[i]) {
    case '\\':
      out += '\\';
      break;
    case 't':
      out += '\t';
      break;
    case 'n':
      out += '\n';
      break;
    case 'r':
      out += '\r';
      break;
    default:
      return std::nullopt;
    }
  }
  return QString::fromUtf8(out);
}

QString SystemError(const char* what) {
  return QStringLiteral("%1 : %2").arg(QString::fromUtf8(what), QString::fromLocal8Bit(std::strerror(errno)));
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, QByteArray& out) {
  out.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    out.append(buffer, n);
  }
}

// A descriptor of the file at Path, locked for this process alone. Another
// writer may have renamed a new file over it while this one waited for the
// lock: then the new file is opened instead.
int OpenLocked(const QString& path, int flags) {
  const QByteArray name = QFile::encodeName(path);
  for (;;) {
    const int fd = ::open(name.constData(), flags | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX) != 0) {
      ::close(fd);
      return -1;
    }
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 && opened.st_ino == named.st_ino &&
        opened.st_dev == named.st_dev)
      return fd;
    ::close(fd);
  }
}

void SyncDirectory(const QString& path) {
  const int fd =
      ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The entries of a file's text; damaged lines counted, not kept.
void ParseAll(const QByteArray& text, std::vector<THistoryEntry>& entries, int& damaged) {
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    if (const auto entry = THistoryFile::Parse(QByteArrayView(text).sliced(start, end - start)))
      entries.push_back(*entry);
    else
      ++damaged;
    start = end + 1;
  }
}

} // namespace

QString THistoryFile::DefaultPath() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
  return base + QStringLiteral("/polonaise/historique.tsv");
}

QByteArray THistoryFile::Line(const THistoryEntry& e) {
  QByteArray line = e.Time.toString(Qt::ISODate).toUtf8();
  for (const QString* field : {&e.Expression, &e.Names, &e.Values, &e.Result, &e.ErrorType, &e.ErrorMessage}) {
    line += '\t';
    line += Escaped(*field);
  }
  line += '\n';
  return line;
}

std::optional<THistoryEntry> THistoryFile::Parse(QByteArrayView line) {
  QByteArrayView fields[FieldCount];
  int count = 0;
  qsizetype start = 0;
  for (;;) {
    const qsizetype tab = line.indexOf('\t', start);
    if (count == FieldCount) return std::nullopt;
    fields[count++] = line.sliced(start, (tab < 0 ? line.size() : tab) - start);
    if (tab < 0) break;
    start = tab + 1;
  }
  if (count != FieldCount) return std::nullopt;
  THistoryEntry e;
  e.Time = QDateTime::fromString(QString::fromUtf8(fields[0]), Qt::ISODate);
  if (!e.Time.isValid()) return std::nullopt;
  QString* targets[] = {&e.Expression, &e.Names, &e.Values, &e.Result, &e.ErrorType, &e.ErrorMessage};
  for (int i = 0; i < FieldCount - 1; ++i) {
    auto text = Unescaped(fields[i + 1]);
    if (!text) return std::nullopt;
    *targets[i] = std::move(*text);
  }
  return e;
}

THistoryLoad THistoryFile::Load() const {
  THistoryLoad load;
  int fd = OpenLocked(FPath, O_RDWR);
  const bool writable = fd >= 0;
  if (!writable) fd = ::open(QFile::encodeName(FPath).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return load; // no history yet
  QByteArray text;
  const bool read = ReadAll(fd, text);
  if (read && !text.isEmpty() && !text.endsWith('\n')) {
    // The last line was being written when the program stopped: it was
    // never shown. Removed, so that the next entry starts a line of its own.
    load.CutLastLine = true;
    ++load.Damaged;
    const qsizetype keep = text.lastIndexOf('\n') + 1;
    text.truncate(keep);
    if (writable && ::ftruncate(fd, static_cast<off_t>(keep)) == 0) ::fdatasync(fd);
  }
  ::close(fd);
  if (!read) {
    load.Notice = QStringLiteral("Historique illisible (%1)").arg(FPath);
    return load;
  }
  ParseAll(text, load.Entries, load.Damaged);
  if (load.Damaged > 0) {
    load.Notice = load.Damaged == 1 ? QStringLiteral("Historique : une ligne illisible ignorée")
                                    : QStringLiteral("Historique : %1 lignes illisibles ignorées").arg(load.Damaged);
    if (load.CutLastLine) load.Notice += QStringLiteral(" (la dernière, coupée par un arrêt brutal)");
  }
  return load;
}

bool THistoryFile::Append(const THistoryEntry& entry, QString& error) const {
  if (!QDir().mkpath(QFileInfo(FPath).absolutePath())) {
    error = QStringLiteral("Historique : dossier impossible à créer (%1)").arg(QFileInfo(FPath).absolutePath());
    return false;
  }
  const int fd = OpenLocked(FPath, O_RDWR | O_APPEND | O_CREAT); // read too: the last byte
  if (fd < 0) {
    error = SystemError("Historique");
    return false;
  }
  struct stat st {};
  ::fstat(fd, &st);
  QByteArray line = Line(entry);
  if (st.st_size > 0) {
    // A line cut short by another program's crash must not swallow this one.
    char last = '\n';
    if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') line.prepend('\n');
  }
  const bool ok = WriteAll(fd, line.constData(), static_cast<std::size_t>(line.size())) && ::fdatasync(fd) == 0;
  if (!ok) error = SystemError("Historique");
  ::close(fd);
  if (ok && st.st_size == 0) SyncDirectory(FPath); // a new file: its name too
  return ok;
}

bool THistoryFile::Rewrite(const std::function<void(std::vector<THistoryEntry>&)>& change,
                           std::vector<THistoryEntry>& entries, QString& error) const {
  entries.clear();
  if (!QDir().mkpath(QFileInfo(FPath).absolutePath())) {
    error = QStringLiteral("Historique : dossier impossible à créer");
    return false;
  }
  const int fd = OpenLocked(FPath, O_RDWR | O_CREAT);
  if (fd < 0) {
    error = SystemError("Historique");
    return false;
  }
  QByteArray text;
  int damaged = 0;
  if (ReadAll(fd, text)) {
    if (!text.endsWith('\n')) text.truncate(text.lastIndexOf('\n') + 1);
    ParseAll(text, entries, damaged);
  }
  change(entries);
  QByteArray out;
  for (const THistoryEntry& e : entries) out += Line(e);
  QByteArray temporary = QFile::encodeName(FPath) + ".XXXXXX";
  const int tfd = ::mkostemp(temporary.data(), O_CLOEXEC);
  bool ok = tfd >= 0;
  if (ok) {
    ok = WriteAll(tfd, out.constData(), static_cast<std::size_t>(out.size())) && ::fsync(tfd) == 0;
    ok = ::close(tfd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), QFile::encodeName(FPath).constData()) == 0;
    if (!ok) ::unlink(temporary.constData());
  }
  if (ok)
    SyncDirectory(FPath);
  else
    error = SystemError("Historique");
  ::close(fd); // unlocks: writers waiting find the new file
  return ok;
}

} // namespace atelier
