// Files the panels and --export write (tables of values as CSV, frontend/Csv.h:
// fields separated by "," or by ";" with the decimal comma, lines ended by
// CR LF; pictures): written whole into a regular file or not at all, with the
// reason in French.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

class QByteArray;
class QString;

namespace trace {

// Writes the file atomically: into a new file beside it, renamed over it
// once every write, the flush to the disk and the close succeeded, so that a
// failure leaves any file there as it was. Only a regular file is replaced
// (the one a symbolic link leads to, the link kept) or a new name taken: a
// folder, a named pipe, a device or a socket is refused by name. False with
// Error (French) when it cannot be written. Fill is called with the text to
// append until it returns false, so that a million rows never stand in
// memory at once.
bool WriteTextFile(const QString& path, const std::function<bool(std::string&)>& fill, QString& error);
// The same with the whole content at hand.
bool WriteFileBytes(const QString& path, const QByteArray& bytes, QString& error);

// "impossible d'écrire PATH : why", the reason in French whatever the
// locale: what the file system shows (no such folder, a folder in the
// file's place), else the meaning of Error, the errno of the failed call.
QString CannotWrite(const QString& path, int error);

// The system calls that put the bytes on the disk, ::write, ::fsync and
// ::close unless replaced, so that a test may play a disk that fails.
struct FileCalls {
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*sync)(int fd);
  int (*close)(int fd);
};
// Uses Calls from now on; returns the ones used until now.
FileCalls SetFileCalls(const FileCalls& calls);

} // namespace trace
