#include "Csv.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <csv.h>

#include <polonaise/Latin1.h>
#include <polonaise/NumberText.h>
#include <polonaise/Polonaise_inverse.h>
#include <polonaise/StringListUtil.h>

#include "Evaluator.h"
#include "Stream.h"

namespace cli {
namespace {

int NoSpace(unsigned char) { return 0; } // fields keep their blanks

// The fields of one record, in one text.
struct Record {
  std::string text;
  std::vector<std::size_t> ends;
  std::size_t Count() const noexcept { return ends.size(); }
  std::string_view operator[](std::size_t i) const noexcept {
    const std::size_t start = i ? ends[i - 1] : 0;
    return std::string_view(text).substr(start, ends[i] - start);
  }
  void Clear() noexcept {
    text.clear();
    ends.clear();
  }
  bool Blank() const noexcept { return ends.size() == 1 && text.find_first_not_of(" \t") == std::string::npos; }
};

void AddField(void* field, std::size_t length, void* data) {
  Record& record = *static_cast<Record*>(data);
  record.text.append(static_cast<const char*>(field), length);
  record.ends.push_back(record.text.size());
}

// A field written back, quoted when it must be.
void WriteField(std::string& out, std::string_view field, char separator) {
  bool plain = true;
  for (char c : field) plain &= c != separator && c != '"' && c != '\r' && c != '\n';
  if (plain) {
    out.append(field);
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The separator that the header uses most outside quotes.
char DetectSeparator(std::string_view header, bool decimalComma) {
  std::size_t counts[3] = {};
  bool quoted = false;
  for (char c : header) {
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && c == ',')
      ++counts[0];
    else if (!quoted && c == ';')
      ++counts[1];
    else if (!quoted && c == '\t')
      ++counts[2];
  }
  if (decimalComma) counts[0] = 0;
  const char separators[3] = {',', ';', '\t'};
  std::size_t best = decimalComma ? 1 : 0;
  for (std::size_t i = 0; i < 3; ++i)
    if (counts[i] > counts[best]) best = i;
  return separators[best];
}

std::string Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

class CsvMode : public Mode {
public:
  CsvMode(const Job& job, unsigned threads, char separator, std::string lineEnd, std::vector<std::size_t> columns,
          std::vector<std::string> columnNames)
      : FJob(job), FThreads(threads), FSeparator(separator), FLineEnd(std::move(lineEnd)), FColumns(std::move(columns)),
        FPositions(std::move(columnNames)) {
    for (Thread& t : FThreads) {
      csv_init(&t.parser, 0);
      csv_set_delim(&t.parser, static_cast<unsigned char>(separator));
      csv_set_space_func(&t.parser, NoSpace);
    }
  }
  ~CsvMode() override {
    for (Thread& t : FThreads) csv_free(&t.parser);
  }

  std::size_t Ready(const char* data, std::size_t size, bool eof) override {
    if (eof) return size;
    std::size_t i = FScanned;
    while (i < size) {
      const void* q = std::memchr(data + i, '"', size - i);
      const std::size_t next = q ? static_cast<std::size_t>(static_cast<const char*>(q) - data) : size;
      if (!FQuoted) {
        if (const void* lf = memrchr(data + i, '\n', next - i))
          FBoundary = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
      }
      if (!q) break;
      FQuoted = !FQuoted;
      i = next + 1;
    }
    FScanned = size;
    return FBoundary;
  }

  std::size_t Split(const char* data, std::size_t size, std::size_t start, std::size_t target) override {
    bool quoted = std::count(data + start, data + target, '"') % 2 != 0; // none open at a record's start
    for (std::size_t i = target; i < size; ++i) {
      if (data[i] == '"')
        quoted = !quoted;
      else if (data[i] == '\n' && !quoted)
        return i + 1;
    }
    return size;
  }

  void Consumed(std::size_t bytes) override {
    if (bytes == 0 || bytes >= FScanned) {
      FScanned = FBoundary = 0;
      FQuoted = false;
      return;
    }
    FScanned -= bytes;
    FBoundary = FBoundary > bytes ? FBoundary - bytes : 0;
  }

  void Process(unsigned k, std::string_view text, PartResult& result) override {
    Thread& t = FThreads[k];
    if (!t.evaluator) t.evaluator = std::make_unique<Evaluator>(FJob);
    t.mode = this;
    t.result = &result;
    csv_parse(&t.parser, text.data(), text.size(), AddThreadField, EndRecord, &t);
    csv_fini(&t.parser, AddThreadField, EndRecord, &t);
  }

private:
  // What a thread works with, on cache lines of its own; its engines are
  // made by the thread itself, in its own memory.
  struct alignas(64) Thread {
    csv_parser parser;
    std::unique_ptr<Evaluator> evaluator;
    Record record;
    std::string cell, error;
    CsvMode* mode = nullptr;
    PartResult* result = nullptr;
  };

  static void AddThreadField(void* field, std::size_t length, void* data) {
    AddField(field, length, &static_cast<Thread*>(data)->record);
  }
  static void EndRecord(int, void* data) {
    Thread& t = *static_cast<Thread*>(data);
    t.mode->Evaluate(t);
    t.record.Clear();
  }

  void Evaluate(Thread& t) {
    const Record& record = t.record;
    if (record.Count() == 0 || record.Blank()) return;
    PartResult& result = *t.result;
    std::string& out = result.out;
    for (std::size_t i = 0; i < record.Count(); ++i) {
      if (i) out += FSeparator;
      WriteField(out, record[i], FSeparator);
    }
    Evaluator& evaluator = *t.evaluator;
    bool bound = true;
    for (std::size_t v = 0; v < FColumns.size() && bound; ++v) {
      if (FColumns[v] < record.Count()) {
        bound = evaluator.BindValue(v, record[FColumns[v]], FPositions[v], t.error);
      } else {
        t.error = ValueErrorText(FPositions[v] + " : absente");
        bound = false;
      }
    }
    bool ok = bound;
    for (std::size_t i = 0; i < evaluator.GetJob().ExpressionCount(); ++i) {
      if (bound) ok &= evaluator.Run(i, t.cell);
      out += FSeparator;
      WriteField(out, bound ? t.cell : t.error, FSeparator);
    }
    out += FLineEnd;
    if (!ok) result.Fail();
    ++result.rows;
  }

  const Job& FJob;
  std::vector<Thread> FThreads;
  char FSeparator;
  std::string FLineEnd;
  std::vector<std::size_t> FColumns;   // the column of each variable
  std::vector<std::string> FPositions; // "colonne NAME" of each variable
  std::size_t FScanned = 0, FBoundary = 0;
  bool FQuoted = false;
};

// The end of the first record (after its line feed), or 0 when incomplete.
std::size_t FirstRecordEnd(const char* data, std::size_t size, bool eof) {
  bool quoted = false;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '"')
      quoted = !quoted;
    else if (data[i] == '\n' && !quoted)
      return i + 1;
  }
  return eof ? size : 0;
}

} // namespace

int RunCsv(const Options& options, const std::vector<std::string>& expressions) {
  Input input(Input::Open(*options.csv), *options.csv == "-" ? "l'entr\xC3\xA9"
                                                               "e standard"
                                                             : *options.csv);
  Output output(1);
  SkipByteOrderMark(input);

  // Blank lines before the header, then the header.
  std::size_t headerEnd = 0;
  for (;;) {
    std::size_t blank = 0;
    while (blank < input.Size() && (input.Data()[blank] == '\n' || input.Data()[blank] == '\r')) ++blank;
    input.Consume(blank);
    if (input.Size() > 0 && (headerEnd = FirstRecordEnd(input.Data(), input.Size(), input.Eof())) > 0) break;
    if (input.Eof()) return kOk; // nothing at all
    input.Read();
  }
  const std::string_view headerText(input.Data(), headerEnd);
  const char separator = options.separator ? options.separator : DetectSeparator(headerText, options.decimalComma);
  const std::string lineEnd = headerText.ends_with("\r\n") ? "\r\n" : "\n";
  Record header;
  {
    csv_parser parser;
    csv_init(&parser, 0);
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    csv_set_space_func(&parser, NoSpace);
    auto end = [](int, void*) {};
    csv_parse(&parser, headerText.data(), headerText.size(), AddField, end, &header);
    csv_fini(&parser, AddField, end, &header);
    csv_free(&parser);
  }

  // The variables: the names given, or the columns that the expressions name.
  std::vector<std::string> columns; // Latin-1, trimmed
  for (std::size_t i = 0; i < header.Count(); ++i) {
    std::string latin1;
    columns.push_back(polonaise::Utf8ToLatin1(Trim(header[i]), latin1) ? latin1 : std::string());
  }
  auto findColumn = [&](std::string_view name) -> std::size_t {
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (!columns[i].empty() && polonaise::SameText(columns[i], name)) return i;
    return columns.size();
  };
  std::vector<std::string> names;
  if (options.names) {
    std::string latin1;
    if (!polonaise::Utf8ToLatin1(*options.names, latin1)) {
      Complain("les noms contiennent un caract\xC3\xA8re hors Latin-1 (refus\xC3\xA9)");
      return kFailed;
    }
    polonaise::TokenReader reader(latin1);
    for (std::string_view name; reader.Next(name);) names.emplace_back(name);
  } else {
    for (const std::string& expression : expressions) {
      std::string latin1;
      if (!polonaise::Utf8ToLatin1(expression, latin1)) continue; // reported by the job
      polonaise::TokenReader reader(latin1);
      for (std::string_view token; reader.Next(token);) {
        long double value;
        bool number = false;
        try {
          number = polonaise::TextToExtended(token, value) == 0;
        } catch (const polonaise::FloatingPointFault&) {
          number = true;
        }
        if (number || polonaise::TPolonaise_inverse::KeywordIndex(token) >= 0 || findColumn(token) == columns.size())
          continue;
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& n) { return polonaise::SameText(n, token); }))
          names.emplace_back(token);
      }
    }
  }
  std::vector<std::size_t> variableColumns;
  std::vector<std::string> positions;
  std::string nameText;
  for (const std::string& name : names) {
    const std::size_t column = findColumn(name);
    const std::string utf8 = polonaise::Latin1ToUtf8(name);
    if (column == columns.size()) {
      Complain("pas de colonne " + Escape(utf8) + " dans l'en-t\xC3\xAAte");
      return kFailed;
    }
    variableColumns.push_back(column);
    positions.push_back("colonne " + Escape(utf8));
    nameText += (nameText.empty() ? "" : " ") + utf8;
  }

  Job job;
  Format format{options.digits, options.decimalComma};
  if (const std::string error = job.Prepare(expressions, nameText, format); !error.empty()) {
    Complain(error);
    return kFailed;
  }

  // The header, with the result columns.
  std::string& out = output.Buffer();
  for (std::size_t i = 0; i < header.Count(); ++i) {
    if (i) out += separator;
    WriteField(out, header[i], separator);
  }
  for (std::size_t i = 0; i < expressions.size(); ++i) {
    std::string name = i < options.outputNames.size() ? options.outputNames[i]
                       : expressions.size() == 1      ? std::string("r\xC3\xA9sultat")
                                                      : "r\xC3\xA9sultat " + std::to_string(i + 1);
    out += separator;
    WriteField(out, name, separator);
  }
  out += lineEnd;
  input.Consume(headerEnd);

  Workers workers(options.jobs);
  CsvMode mode(job, std::max(1u, workers.Count()), separator, lineEnd, variableColumns, positions);
  Progress progress;
  Summary summary;
  try {
    summary = RunStream(input, output, mode, workers, progress);
  } catch (const RowTooLong& tooLong) {
    output.Flush();
    progress.Finish();
    Complain("un enregistrement apr\xC3\xA8s l'octet " + std::to_string(tooLong.bytes) +
             " est trop long pour la m\xC3\xA9moire disponible");
    return kFailed;
  }
  if (summary.failed) {
    Complain(summary.Text("enregistrement", "enregistrements"));
    return kFailed;
  }
  return kOk;
}

} // namespace cli
