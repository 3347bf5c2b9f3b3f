/*
 * Replaces a file by writing the new content under a temporary name in the same folder, then
 * renaming it into place. WriteTextFile has Locate settle which regular file is meant, pulls
 * chunks from the caller, and writes, flushes, closes and renames in that order; a failure on the
 * way removes the temporary file. CannotWrite words the reason from the file system's state and
 * the errno. Writing, flushing and closing go through the table Calls, shared by the whole
 * process, so SetFileCalls belongs before a write starts, not during one.
 */
#include "Csv.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace trace {

namespace {

FileCalls Calls{::write, ::fsync, ::close};

// What stands at a name that is not a regular file.
QString KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("un dossier");
  if (S_ISFIFO(mode)) return QStringLiteral("un tube nommé");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("un périphérique");
  if (S_ISSOCK(mode)) return QStringLiteral("une socket");
  return QStringLiteral("un fichier spécial");
}

QString Refused(const QString& path, const QString& why) {
  return QStringLiteral("impossible d'écrire %1 : %2").arg(path, why);
}

// The regular file to replace: the name itself or, through symbolic links,
// the file they lead to; Exists false for a new name.
struct Destination {
  // In the file system's encoding, as the system calls take it; for a symbolic link, the resolved
  // path.
  QByteArray target;
  bool exists = false;
  mode_t mode = 0; // its permissions, given to the new content
};

bool Locate(const QString& path, Destination& destination, QString& error) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  // lstat describes the name itself, so a symbolic link shows as a link and gets its own checks
  // below.
  if (::lstat(name.constData(), &st) != 0) {
    if (errno != ENOENT) {
      error = CannotWrite(path, errno);
      return false;
    }
    destination = {name, false, 0}; // its folder is checked when the new file is made there
    return true;
  }
  if (S_ISREG(st.st_mode)) {
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits,
    // the part fchmod takes.
    destination = {name, true, st.st_mode & 07777};
    return true;
  }
  if (S_ISDIR(st.st_mode)) {
    error = Refused(path, QStringLiteral("c'est un dossier"));
    return false;
  }
  if (!S_ISLNK(st.st_mode)) {
    error = Refused(path, QStringLiteral("c'est %1, pas un fichier ordinaire").arg(KindOf(st.st_mode)));
    return false;
  }
  // stat follows the link that lstat stopped at; ENOENT here means the link is there but its
  // target is not.
  if (::stat(name.constData(), &st) != 0) {
    error = errno == ENOENT ? Refused(path, QStringLiteral("c'est un lien symbolique vers un fichier qui n'existe pas"))
                            : CannotWrite(path, errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = Refused(
        path,
        QStringLiteral("c'est un lien symbolique vers %1, pas vers un fichier ordinaire").arg(KindOf(st.st_mode)));
    return false;
  }
  char resolved[PATH_MAX];
  // The rename must act on the final file: renaming over the link's own name would replace the
  // link and leave the file it leads to unchanged.
  if (!::realpath(name.constData(), resolved)) {
    error = CannotWrite(path, errno);
    return false;
  }
  destination = {QByteArray(resolved), true, st.st_mode & 07777};
  return true;
}

// A name for the new content beside Target, hidden, not yet taken.
QByteArray TemporaryName(const QByteArray& target) {
  const qsizetype slash = target.lastIndexOf('/');
  // The slash stays with the folder: "/tmp/a.csv" gives "/tmp/" and "a.csv", and a bare name gives
  // an empty folder, hence the current one. Staying in the target's folder matters because rename
  // does not cross file systems.
  const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
  // A 64-bit number takes at most 13 digits in base 36, so the longest name is 1 + 200 + 1 + 13 =
  // 215 bytes, under the usual limit of 255.
  const QByteArray base = target.mid(slash + 1).left(200); // room for the suffix within NAME_MAX
  return folder + '.' + base + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// write may take less than it is offered: if 4 of 10 bytes go, the loop comes back with the 6
// left. On false, errno holds the reason for the caller; a size of 0 succeeds without any call.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = Calls.write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      // A return of 0 sets no errno, so one is chosen here; looping on instead might never end.
      errno = EIO;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

} // namespace

bool WriteTextFile(const QString& path, const std::function<bool(std::string&)>& fill, QString& error) {
  Destination destination;
  if (!Locate(path, destination, error)) return false;
  QByteArray temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryName(destination.target);
    // O_EXCL makes open fail with EEXIST when the name is taken, even by a symbolic link, so no
    // existing file is ever written into. Only that error is worth another name; any other ends
    // the attempts.
    fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = CannotWrite(path, errno);
    return false;
  }
  // The file replaced keeps its permissions; a new one has the umask's.
  if (destination.exists) (void)::fchmod(fd, destination.mode);
  // The errno comes in by value, read before close and unlink can change it. The test on fd keeps
  // a descriptor already closed from being closed twice.
  const auto fail = [&](int why) {
    if (fd >= 0) Calls.close(fd);
    ::unlink(temporary.constData());
    error = CannotWrite(path, why);
    return false;
  };
  std::string chunk;
  for (bool more = true; more;) {
    chunk.clear();
    more = fill(chunk);
    // Written before More is tested: the text appended by the call that returns false still
    // counts.
    if (!WriteAll(fd, chunk.data(), chunk.size())) return fail(errno);
  }
  // What the disk refuses only when the data reach it (a quota, a network
  // file system) is told by the flush or by the close.
  if (Calls.sync(fd) != 0) return fail(errno);
  const int closed = Calls.close(fd);
  // Cleared before the result is looked at: once close was called, the number may already belong
  // to another file, which fail would otherwise close.
  fd = -1;
  if (closed != 0) return fail(errno);
  // Something else may have been put in the file's place meanwhile.
  struct stat st {};
  // A name that has vanished passes, and the rename creates it. A symbolic link put there is
  // refused, and KindOf calls it a special file.
  if (::lstat(destination.target.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
    ::unlink(temporary.constData());
    error = Refused(path, QStringLiteral("c'est %1, pas un fichier ordinaire").arg(KindOf(st.st_mode)));
    return false;
  }
  if (::rename(temporary.constData(), destination.target.constData()) != 0) return fail(errno);
  return true;
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes, QString& error) {
  return WriteTextFile(
      path,
      [&](std::string& out) {
        out.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        // The first call hands over everything and ends the loop; empty bytes give an empty file.
        return false;
      },
      error);
}

QString CannotWrite(const QString& path, int error) {
  // The state of the path is looked at before Error, so a missing folder is named rather than
  // reported as a bare ENOENT. A relative path is checked against the current directory.
  const QFileInfo file(path);
  const QFileInfo folder(file.absolutePath());
  QString why;
  if (file.isDir()) {
    why = QStringLiteral("c'est un dossier");
  } else if (!folder.exists()) {
    why = QStringLiteral("le dossier %1 n'existe pas").arg(folder.filePath());
  } else if (!folder.isDir()) {
    why = QStringLiteral("%1 n'est pas un dossier").arg(folder.filePath());
  } else {
    switch (error) {
    case EACCES:
    case EPERM:
      why = QStringLiteral("permission refusée");
      break;
    case ENOSPC:
      why = QStringLiteral("plus de place sur le périphérique");
      break;
    case EDQUOT:
      why = QStringLiteral("quota de disque dépassé");
      break;
    case EROFS:
      why = QStringLiteral("système de fichiers en lecture seule");
      break;
    case EFBIG:
      why = QStringLiteral("fichier trop grand");
      break;
    case EIO:
      why = QStringLiteral("erreur d'entrée-sortie");
      break;
    case ENAMETOOLONG:
      why = QStringLiteral("nom trop long");
      break;
    case ELOOP:
      why = QStringLiteral("trop de liens symboliques");
      break;
    case ENOTDIR:
      why = QStringLiteral("un élément du chemin n'est pas un dossier");
      break;
    case EMFILE:
    case ENFILE:
      why = QStringLiteral("trop de fichiers ouverts");
      break;
    case ENOMEM:
      why = QStringLiteral("mémoire insuffisante");
      break;
    default:
      // 0 means that no errno is known, and gets the general wording; a code without a case above
      // is shown by its number.
      why = error ? QStringLiteral("erreur système %1").arg(error) : QStringLiteral("erreur d'écriture");
    }
  }
  return Refused(path, why);
}

// Passing the returned table back to this function restores the earlier calls.
FileCalls SetFileCalls(const FileCalls& calls) {
  const FileCalls previous = Calls;
  Calls = calls;
  return previous;
}

} // namespace trace
