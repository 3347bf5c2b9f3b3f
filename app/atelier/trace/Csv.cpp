#include "Csv.h"

#include <QSaveFile>
#include <QString>

namespace trace {

char CsvSeparator(bool decimalComma) { return decimalComma ? ';' : ','; }

void AppendCsvField(std::string& line, std::string_view field, char separator) {
  const bool quoted = field.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string_view::npos ||
                      (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quoted) {
    line.append(field);
    return;
  }
  line.push_back('"');
  for (const char c : field) {
    if (c == '"') line.push_back('"');
    line.push_back(c);
  }
  line.push_back('"');
}

void AppendCsvRecord(std::string& out, std::span<const std::string> fields, char separator) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(separator);
    AppendCsvField(out, fields[i], separator);
  }
  out.append("\r\n");
}

bool WriteTextFile(const QString& path, const std::function<bool(std::string&)>& fill, QString& error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    error = QStringLiteral("impossible d'écrire %1 : %2").arg(path, file.errorString());
    return false;
  }
  std::string chunk;
  bool more = true;
  while (more) {
    chunk.clear();
    more = fill(chunk);
    if (!chunk.empty() &&
        file.write(chunk.data(), static_cast<qint64>(chunk.size())) != static_cast<qint64>(chunk.size())) {
      error = QStringLiteral("impossible d'écrire %1 : %2").arg(path, file.errorString());
      file.cancelWriting();
      return false;
    }
  }
  if (!file.commit()) {
    error = QStringLiteral("impossible d'écrire %1 : %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

} // namespace trace
