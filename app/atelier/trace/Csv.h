// Tables of values as CSV (RFC 4180): fields separated by "," (by ";" with
// the decimal comma), lines ended by CR LF, a field quoted when it holds the
// separator, a quote, a line break or blanks at its ends, its quotes doubled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

class QString;

namespace trace {

char CsvSeparator(bool decimalComma);
// Appends Field to Line, quoted as needed.
void AppendCsvField(std::string& line, std::string_view field, char separator);
// Appends the record of Fields and its CR LF.
void AppendCsvRecord(std::string& out, std::span<const std::string> fields, char separator);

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
