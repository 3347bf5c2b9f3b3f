/*
 * Appends CSV text to a string the caller owns: a record is its fields in turn, each quoted only
 * if its content requires it, then the line end.
 */
#include "frontend/Csv.h"

#include <algorithm>

namespace frontend {

char CsvSeparator(bool decimalComma) noexcept { return decimalComma ? ';' : ','; }

void AppendCsvField(std::string& out, std::string_view field, char separator) {
  const auto special = std::find_if(field.begin(), field.end(),
                                    [=](char c) { return c == separator || c == '"' || c == '\r' || c == '\n'; });
  if (special == field.end()) {
    out.append(field);
    return;
  }
  // Sized once: a long field costs one pass.
  const std::size_t start = out.size();
  // The 2 is for the enclosing quotes. Counting from special is enough, as no quote lies before
  // it: a"b takes 3 + 1 + 2 = 6 characters, "a""b".
  out.resize(start + field.size() + static_cast<std::size_t>(std::count(special, field.end(), '"')) + 2);
  char* p = out.data() + start;
  *p++ = '"';
  for (char c : field) {
    *p++ = c;
    if (c == '"') *p++ = '"';
  }
  *p = '"';
}

void AppendCsvRecord(std::string& out, std::span<const std::string> fields, char separator, std::string_view lineEnd) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(separator);
    AppendCsvField(out, fields[i], separator);
  }
  out.append(lineEnd);
}

} // namespace frontend
