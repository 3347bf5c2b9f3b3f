// Tables of values written to files: their CSV (frontend/Csv.h: fields
// separated by "," or by ";" with the decimal comma, lines ended by CR LF)
// saved atomically, or the reason it could not be, in French.
#pragma once

#include <functional>
#include <string>

class QString;

namespace trace {

// Writes the file atomically (a failure leaves any file there as it was);
// false with Error (French) when it cannot be written. Fill is called with
// the text to append until it returns false, so that a million rows never
// stand in memory at once.
bool WriteTextFile(const QString& path, const std::function<bool(std::string&)>& fill, QString& error);

// "impossible d'écrire PATH : why", the reason in French whatever the
// locale: what the file system shows (no such folder, a folder in the
// file's place), else the meaning of Error, the errno of the failed call.
QString CannotWrite(const QString& path, int error);

} // namespace trace
