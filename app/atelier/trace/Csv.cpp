#include "Csv.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <cerrno>

namespace trace {

bool WriteTextFile(const QString& path, const std::function<bool(std::string&)>& fill, QString& error) {
  QSaveFile file(path);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly)) {
    error = CannotWrite(path, errno);
    return false;
  }
  std::string chunk;
  bool more = true;
  while (more) {
    chunk.clear();
    more = fill(chunk);
    if (!chunk.empty() &&
        file.write(chunk.data(), static_cast<qint64>(chunk.size())) != static_cast<qint64>(chunk.size())) {
      error = CannotWrite(path, errno);
      file.cancelWriting();
      return false;
    }
  }
  if (!file.commit()) {
    error = CannotWrite(path, errno);
    return false;
  }
  return true;
}

QString CannotWrite(const QString& path, int error) {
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
    default:
      why = error ? QStringLiteral("erreur système %1").arg(error) : QStringLiteral("erreur d'écriture");
    }
  }
  return QStringLiteral("impossible d'écrire %1 : %2").arg(path, why);
}

} // namespace trace
