/*
 * Keeps the calculation history in a text file that several processes may use at once. Load reads
 * it and may move an unfinished last line to the side file, Append adds one line, and Rewrite
 * replaces the whole file through a temporary one. Append and Rewrite work under the lock taken by
 * OpenLocked, and Load does when it can open the file for writing. Line and Parse are inverse
 * conversions of one entry, while ParseAll keeps the raw bytes of lines Parse refuses so that
 * Rewrite can put them back.
 */
#include "History.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/SystemReason.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace atelier {
namespace {

// The time and six texts. Line and Parse each list the six texts, and the two lists must stay in
// the same order.
constexpr int FieldCount = 7;

// Tabs and line breaks would split an entry, so they are escaped, and the backslash with them.
// Going byte by byte is sound in UTF-8: the bytes of a multi-byte character are all above 127 and
// never look like one of these.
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

// Undoes Escaped from left to right, which matters for a doubled backslash: two backslashes then n
// give one backslash and the letter n, not a line break. An unknown escape, or a backslash at the
// very end, makes the field unreadable.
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

// "écriture de /…/historique.tsv : permission refusée"; Error is the errno
// of the call that failed.
QString SystemError(const QString& what, int error) {
  return QStringLiteral("%1 : %2").arg(what, QString::fromStdString(SystemReason(error)));
}

// One write may take only part of the data, so the loop goes on from where it stopped and retries
// after a signal. On false, errno still holds the cause, and callers read it before any other
// system call.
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
    // Reads at an explicit offset, the number of bytes gathered so far, so the result does not
    // depend on the descriptor's position.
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
    // The permissions 0600 matter only when the flags contain O_CREAT: a new history is readable
    // by its owner alone.
    const int fd = ::open(name.constData(), flags | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX) != 0) {
      // close may change errno, and the caller builds its message from it.
      const int error = errno;
      ::close(fd);
      errno = error;
      return -1;
    }
    struct stat opened {
    }, named{};
    // The lock belongs to the open file, not to its name. If a rename took place during the wait,
    // the inode or device differs, and a line written to this descriptor would go to a file that
    // no longer has the name; so the loop opens again.
    if (::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 && opened.st_ino == named.st_ino &&
        opened.st_dev == named.st_dev)
      return fd;
    ::close(fd);
  }
}

// A created or renamed file survives a power cut only once its directory is flushed too. This is a
// best effort: failures are not reported.
void SyncDirectory(const QString& path) {
  const int fd =
      ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The lines of a file's text, the last one even without its line break.
std::vector<THistoryLine> ParseAll(const QByteArray& text) {
  std::vector<THistoryLine> lines;
  qsizetype start = 0;
  // "a\nb" gives two lines and "a\n" only one, since nothing starts after the final break. An
  // empty line in between is kept as an unreadable line with empty text.
  while (start < text.size()) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    const QByteArrayView line = QByteArrayView(text).sliced(start, end - start);
    THistoryLine parsed;
    parsed.Entry = THistoryFile::Parse(line);
    if (!parsed.Entry) parsed.Text = line.toByteArray();
    lines.push_back(std::move(parsed));
    start = end + 1;
  }
  return lines;
}

// An empty file counts as a history, otherwise a newly created one could never be written. One
// line that begins like an entry is enough for the rest.
bool IsHistory(const std::vector<THistoryLine>& lines) {
  return lines.empty() || std::any_of(lines.begin(), lines.end(), [](const THistoryLine& l) {
           return l.Entry || THistoryFile::LooksLikeEntry(l.Text);
         });
}

// Appends Line and its line break to the side file and flushes it.
bool SetAside(const QString& path, const QByteArray& line) {
  // O_APPEND keeps the lines set aside earlier. The result is true only after the flush, because
  // the caller then removes the line from the history.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const QByteArray text = line + '\n';
  const bool ok = WriteAll(fd, text.constData(), static_cast<std::size_t>(text.size())) && ::fdatasync(fd) == 0;
  ::close(fd);
  if (ok) SyncDirectory(path);
  return ok;
}

QString NotAHistory(const QString& path) {
  return QStringLiteral("%1 n'est pas un historique des calculs : il est laissé tel quel").arg(path);
}

} // namespace

QString THistoryFile::DefaultPath() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  // An unset or relative XDG_DATA_HOME is ignored, so the path does not depend on the current
  // directory.
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
  return base + QStringLiteral("/polonaise/historique.tsv");
}

QByteArray THistoryFile::Line(const THistoryEntry& e) {
  // Qt::ISODate writes whole seconds: an entry whose time has milliseconds is no longer equal by
  // operator== once read back.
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
    // Tested before storing, so an eighth field ends the parse instead of writing past the array.
    // Too few fields are caught after the loop: an empty line counts as one field and is refused.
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
    // One bad escape rejects the whole line, which is then kept as raw text rather than half read.
    if (!text) return std::nullopt;
    *targets[i] = std::move(*text);
  }
  return e;
}

bool THistoryFile::LooksLikeEntry(QByteArrayView line) {
  const qsizetype tab = line.indexOf('\t');
  return tab > 0 && tab <= 40 && QDateTime::fromString(QString::fromUtf8(line.first(tab)), Qt::ISODate).isValid();
}

THistoryLoad THistoryFile::Load() const {
  THistoryLoad load;
  const QByteArray name = QFile::encodeName(FPath);
  // The lock is needed because a damaged last line may be cut off below. A file that cannot be
  // opened this way is still read, without a lock, and is then left unmodified.
  int fd = OpenLocked(FPath, O_RDWR);
  const bool writable = fd >= 0;
  if (!writable) fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return load; // no history yet (writing says why if it fails)
  struct stat st {};
  // The error number is passed in as a value, so closing the descriptor cannot change what the
  // notice says.
  const auto unreadable = [&](int error) {
    load.Writable = false;
    load.Notice = QStringLiteral("Historique illisible (%1), laissé tel quel").arg(SystemError(FPath, error));
    if (fd >= 0) ::close(fd);
    return load;
  };
  if (fd < 0) return unreadable(errno);
  if (::fstat(fd, &st) != 0) return unreadable(errno);
  if (!S_ISREG(st.st_mode)) { // a device or a pipe would never end
    load.Writable = false;
    load.Notice = QStringLiteral("Historique : ") + NotAHistory(FPath);
    ::close(fd);
    return load;
  }
  QByteArray text;
  if (!ReadAll(fd, text)) return unreadable(errno);
  std::vector<THistoryLine> lines = ParseAll(text);
  if (!IsHistory(lines)) {
    load.Writable = false;
    load.Notice = QStringLiteral("Historique : %1 ; les calculs de cette session ne sont pas enregistrés")
                      .arg(NotAHistory(FPath));
    ::close(fd);
    return load;
  }
  QStringList notices;
  // A last line that lacks only its break but parses is a normal entry and stays. lines.back() is
  // valid here because a text that is not empty gives at least one line.
  if (!text.isEmpty() && !text.endsWith('\n') && !lines.back().Entry) {
    // The last line was being written when a program stopped, or it was
    // edited by hand: kept in the side file, then removed, so that the next
    // entry starts a line of its own and the line is not reported again.
    const qsizetype keep = text.lastIndexOf('\n') + 1;
    // The order protects the line: it is copied and flushed before the history is cut, so a crash
    // in between leaves it in both files, not in neither. For "a\nbc", keep is 2; with no break at
    // all it is 0. If a step fails, the line stays in the list and is counted as unreadable.
    if (writable && SetAside(SideFilePath(), lines.back().Text) && ::ftruncate(fd, static_cast<off_t>(keep)) == 0) {
      ::fdatasync(fd);
      load.SetAside = true;
      lines.pop_back();
      notices << QStringLiteral("la dernière ligne, inachevée, mise de côté dans %1").arg(SideFilePath());
    }
  }
  ::close(fd);
  for (THistoryLine& line : lines) {
    if (line.Entry)
      load.Entries.push_back(std::move(*line.Entry));
    else
      ++load.Unreadable;
  }
  if (load.Unreadable > 0)
    notices.prepend(
        load.Unreadable == 1
            ? QStringLiteral("une ligne illisible ignorée, laissée dans le fichier")
            : QStringLiteral("%1 lignes illisibles ignorées, laissées dans le fichier").arg(load.Unreadable));
  if (!notices.isEmpty()) load.Notice = QStringLiteral("Historique : ") + notices.join(QStringLiteral(" ; "));
  return load;
}

bool THistoryFile::Append(const THistoryEntry& entry, QString& error) const {
  QDir().mkpath(QFileInfo(FPath).absolutePath());                // if it fails, open says why
  const int fd = OpenLocked(FPath, O_RDWR | O_APPEND | O_CREAT); // read too: the last byte
  if (fd < 0) {
    error = SystemError(QStringLiteral("écriture de %1").arg(FPath), errno);
    return false;
  }
  struct stat st {};
  ::fstat(fd, &st);
  QByteArray line = Line(entry);
  // The break goes into the same buffer as the entry, so the damaged line and the new one end up
  // separate. As last starts as a line break, a failed read adds nothing.
  if (st.st_size > 0) {
    // A line cut short by another program's crash must not swallow this one.
    char last = '\n';
    if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') line.prepend('\n');
  }
  // A failed flush returns false although the line may already be in the file.
  const bool ok = WriteAll(fd, line.constData(), static_cast<std::size_t>(line.size())) && ::fdatasync(fd) == 0;
  if (!ok) error = SystemError(QStringLiteral("écriture de %1").arg(FPath), errno);
  ::close(fd);
  // st_size was taken before the write, so zero means the file was new or empty.
  if (ok && st.st_size == 0) SyncDirectory(FPath); // a new file: its name too
  return ok;
}

bool THistoryFile::Rewrite(const std::function<void(std::vector<THistoryLine>&)>& change,
                           std::vector<THistoryEntry>& entries, QString& error) const {
  // Cleared first, and again if writing fails later, so a caller that gets false never sees
  // entries that were not saved.
  entries.clear();
  QDir().mkpath(QFileInfo(FPath).absolutePath());
  const int fd = OpenLocked(FPath, O_RDWR | O_CREAT);
  // The error number arrives by value, before close can alter errno. Closing also releases the
  // lock.
  const auto failed = [&](const QString& what, int code) {
    error = SystemError(what, code);
    if (fd >= 0) ::close(fd);
    return false;
  };
  if (fd < 0) return failed(QStringLiteral("écriture de %1").arg(FPath), errno);
  // The new file goes where the old one is, a symbolic link followed.
  const QString target = QFileInfo(FPath).canonicalFilePath();
  struct stat st {};
  QByteArray text;
  if (target.isEmpty() || ::fstat(fd, &st) != 0 || !ReadAll(fd, text))
    return failed(QStringLiteral("lecture de %1").arg(FPath), errno);
  std::vector<THistoryLine> lines = ParseAll(text);
  if (!IsHistory(lines)) {
    error = QStringLiteral("Historique : ") + NotAHistory(FPath);
    ::close(fd);
    return false;
  }
  // The callback gets the unreadable lines as well and may reorder, remove or add lines; what it
  // leaves in the vector becomes the file.
  change(lines);
  QByteArray out;
  for (THistoryLine& line : lines) {
    if (line.Entry) {
      // The line must be built before the entry is moved away in the next statement.
      out += Line(*line.Entry);
      entries.push_back(std::move(*line.Entry));
    } else {
      // Written back byte for byte; a last line that had no line break gains one.
      out += line.Text;
      out += '\n';
    }
  }
  // Created beside the target because rename cannot cross file systems. mkostemp replaces the six
  // X in this buffer, so the later rename and unlink use the real name.
  QByteArray temporary = QFile::encodeName(target) + ".XXXXXX";
  const int tfd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (tfd < 0) return failed(QStringLiteral("écriture dans %1").arg(QFileInfo(target).absolutePath()), errno);
  ::fchmod(tfd, st.st_mode & 07777); // the old file's permissions, when they can be given
  // Flushed before the rename; otherwise a power cut could leave the history's name on a file
  // whose contents never reached the disk.
  bool ok = WriteAll(tfd, out.constData(), static_cast<std::size_t>(out.size())) && ::fsync(tfd) == 0;
  int code = ok ? 0 : errno;
  // close can still report a write error; it counts only if nothing failed earlier, so the first
  // cause is the one reported.
  if (::close(tfd) != 0 && ok) ok = false, code = errno;
  if (ok && ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) ok = false, code = errno;
  if (!ok) {
    ::unlink(temporary.constData());
    entries.clear();
    return failed(QStringLiteral("écriture de %1").arg(FPath), code);
  }
  // Makes the rename itself durable while the lock on the old file is still held.
  SyncDirectory(target);
  ::close(fd); // unlocks: writers waiting find the new file
  return true;
}

} // namespace atelier
