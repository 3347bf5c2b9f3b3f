#include "Csv.h"

#include <algorithm>
#include <memory>

#include <polonaise/Latin1.h>
#include <polonaise/NumberText.h>
#include <polonaise/Polonaise_inverse.h>
#include <polonaise/StringListUtil.h>

#include "Evaluator.h"
#include "Stream.h"
#include "frontend/Csv.h"

namespace cli {
namespace {

using frontend::AppendCsvField;
using frontend::CsvState;
using frontend::FinishCsv;
using frontend::ScanCsv;
using Record = frontend::CsvRecord;
using frontend::CsvRecordSink;

// A line of blanks alone, skipped like an empty line (a record of one empty
// field, "", is a record).
bool Blank(const Record& record) noexcept {
  return record.Count() == 1 && !record.text.empty() && record.text.find_first_not_of(" \t") == std::string::npos;
}

// Finds the end of the first record.
struct FirstRecordSink {
  const char* base;
  std::size_t end = 0; // 0 until found
  void Chars(const char*, std::size_t) {}
  void FieldEnd() {}
  bool RecordEnd(const char* after) {
    end = static_cast<std::size_t>(after - base);
    return false;
  }
};

std::string Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Whether two column names are one for the lookup of columns: blanks around
// them ignored, letters in any case.
bool SameColumn(std::string_view a, std::string_view b) {
  const std::string x = Trim(a), y = Trim(b);
  std::string x1, y1;
  if (polonaise::Utf8ToLatin1(x, x1) && polonaise::Utf8ToLatin1(y, y1)) return polonaise::SameText(x1, y1);
  return x == y;
}

std::string FieldCountText(std::size_t fields, std::size_t columns) {
  return std::to_string(fields) + (fields > 1 ? " champs" : " champ") + " pour " + std::to_string(columns) +
         (columns > 1 ? " colonnes" : " colonne");
}

// A token that the compiler reads as a number, or that is meant as one: it is
// left to the compiler, never taken for a column.
bool NumberLike(std::string_view token) {
  polonaise::TExtended value;
  try {
    if (polonaise::TextToExtended(token, value) == 0) return true;
  } catch (const polonaise::FloatingPointFault&) {
    return true;
  }
  std::size_t i = token[0] == '+' || token[0] == '-' ? 1 : 0;
  if (i < token.size() && token[i] == '.') ++i;
  return i < token.size() && token[i] >= '0' && token[i] <= '9';
}

class CsvMode : public Mode {
public:
  CsvMode(const Job& job, unsigned threads, char separator, std::string lineEnd, std::size_t headerFields,
          std::vector<std::size_t> columns, std::vector<std::string> positions)
      : FJob(job), FThreads(threads), FSeparator(separator), FLineEnd(std::move(lineEnd)), FHeaderFields(headerFields),
        FColumns(std::move(columns)), FPositions(std::move(positions)) {}

  // The records ready are those the scan has seen end; on the way it notes a
  // record end every kCutSpacing bytes or so, where blocks may be cut.
  std::size_t Ready(const char* data, std::size_t size, bool eof) override {
    struct CutSink {
      const char* base;
      CsvMode& mode;
      void Chars(const char*, std::size_t) {}
      void FieldEnd() {}
      bool RecordEnd(const char* after) {
        const std::size_t at = static_cast<std::size_t>(after - base);
        mode.FBoundary = at;
        if (at - (mode.FCuts.empty() ? 0 : mode.FCuts.back()) >= kCutSpacing) mode.FCuts.push_back(at);
        return true;
      }
    } sink{data, *this};
    const char* p = data + FScanned;
    FState = ScanCsv(FState, p, data + size, FSeparator, sink);
    FScanned = size;
    return eof ? size : FBoundary;
  }

  std::size_t Split(const char*, std::size_t size, std::size_t start, std::size_t target) override {
    const auto cut = std::lower_bound(FCuts.begin(), FCuts.end(), std::max(target, start + 1));
    return cut != FCuts.end() && *cut <= size ? *cut : size;
  }

  void Consumed(std::size_t bytes) override {
    if (bytes == 0 || bytes >= FScanned) {
      FScanned = FBoundary = 0;
      FState = CsvState::RecordStart;
      FCuts.clear();
      return;
    }
    FScanned -= bytes;
    FBoundary = FBoundary > bytes ? FBoundary - bytes : 0;
    FCuts.erase(FCuts.begin(), std::upper_bound(FCuts.begin(), FCuts.end(), bytes));
    for (std::size_t& cut : FCuts) cut -= bytes;
  }

  // Every text given starts where a record starts and ends where one ends
  // (or at the end of the input).
  void Process(unsigned k, std::string_view text, PartResult& result) override {
    Thread& t = FThreads[k];
    if (!t.evaluator) t.evaluator = std::make_unique<Evaluator>(FJob);
    t.record.Clear();
    // No record is longer than the text: room reserved once, never moved,
    // its pages touched only as the fields fill them.
    t.record.text.reserve(text.size());
    CsvRecordSink sink{t.record, [&] {
                         Evaluate(t, result);
                         t.record.Clear();
                         return true;
                       }};
    const char* p = text.data();
    const char* const end = p + text.size();
    FinishCsv(ScanCsv(CsvState::RecordStart, p, end, FSeparator, sink), end, sink);
  }

private:
  static constexpr std::size_t kCutSpacing = 1024;

  // What a thread works with, on cache lines of its own; its engines are
  // made by the thread itself, in its own memory.
  struct alignas(64) Thread {
    std::unique_ptr<Evaluator> evaluator;
    Record record;
    std::string cell, error;
  };

  // One output line: the record's fields under the header's columns (a short
  // record filled with empty fields), the result columns, then the fields a
  // long record has beyond the header, which make it an error.
  void Evaluate(Thread& t, PartResult& result) {
    const Record& record = t.record;
    if (Blank(record)) return;
    std::string& out = result.out;
    const std::size_t count = record.Count();
    for (std::size_t i = 0; i < FHeaderFields; ++i) {
      if (i) out += FSeparator;
      if (i < count) AppendCsvField(out, record[i], FSeparator);
    }
    Evaluator& evaluator = *t.evaluator;
    bool bound = count <= FHeaderFields;
    if (!bound) t.error = ValueErrorText(frontend::Place::Other(FieldCountText(count, FHeaderFields)));
    for (std::size_t v = 0; v < FColumns.size() && bound; ++v) {
      if (FColumns[v] < count) {
        bound = evaluator.BindValue(v, record[FColumns[v]], FPositions[v], t.error);
      } else {
        t.error = ValueErrorText(frontend::Place::Other(FPositions[v] + " : absente"));
        bound = false;
      }
    }
    bool ok = bound;
    for (std::size_t i = 0; i < evaluator.GetJob().ExpressionCount(); ++i) {
      if (bound) ok &= evaluator.Run(i, t.cell);
      out += FSeparator;
      AppendCsvField(out, bound ? t.cell : t.error, FSeparator);
    }
    for (std::size_t i = FHeaderFields; i < count; ++i) {
      out += FSeparator;
      AppendCsvField(out, record[i], FSeparator);
    }
    out += FLineEnd;
    if (!ok) result.Fail();
    ++result.rows;
  }

  const Job& FJob;
  std::vector<Thread> FThreads;
  char FSeparator;
  std::string FLineEnd;
  std::size_t FHeaderFields;
  std::vector<std::size_t> FColumns;   // the column of each variable
  std::vector<std::string> FPositions; // "colonne NAME" of each variable
  // The scan of the input: how far, in what state, the last record end seen,
  // and the record ends noted for cutting blocks (all from the data's start).
  std::size_t FScanned = 0, FBoundary = 0;
  CsvState FState = CsvState::RecordStart;
  std::vector<std::size_t> FCuts;
};

// How often a header uses a separator outside quotes.
std::size_t SeparatorCount(std::string_view header, char separator) {
  std::size_t count = 0;
  bool quoted = false;
  for (char c : header) {
    if (c == '"')
      quoted = !quoted;
    else if (c == separator && !quoted)
      ++count;
  }
  return count;
}

// The first record (the header): the separator given, or the one that it
// uses most outside quotes (ties: , then ; then tab; not , with decimal
// commas). Returns false when the input holds no record at all.
bool ReadHeader(Input& input, const Options& options, char& separator, Record& header, const char*& lineEnd) {
  const char candidates[3] = {',', ';', '\t'};
  const std::size_t count = options.separator ? 1 : 3;
  struct Probe {
    CsvState state = CsvState::RecordStart;
    std::size_t scanned = 0;
    FirstRecordSink sink{nullptr};
    bool atEnd = false; // ended by the end of the input
  } probes[3];
  for (;;) {
    bool done = true;
    for (std::size_t i = 0; i < count; ++i) {
      Probe& probe = probes[i];
      if (probe.sink.end) continue;
      probe.sink.base = input.Data();
      const char* p = input.Data() + probe.scanned;
      probe.state = ScanCsv(probe.state, p, input.Data() + input.Size(),
                            options.separator ? options.separator : candidates[i], probe.sink);
      probe.scanned = static_cast<std::size_t>(p - input.Data());
      if (!probe.sink.end && input.Eof()) {
        FinishCsv(probe.state, input.Data() + input.Size(), probe.sink);
        if (!probe.sink.end) return false; // nothing but empty lines
        probe.atEnd = true;
      }
      done &= probe.sink.end != 0;
    }
    if (done) break;
    input.Read();
  }
  std::size_t best = 0;
  if (options.separator) {
    separator = options.separator;
  } else {
    std::size_t counts[3];
    for (std::size_t i = 0; i < 3; ++i)
      counts[i] = SeparatorCount(std::string_view(input.Data(), probes[i].sink.end), candidates[i]);
    if (options.decimalComma) counts[0] = 0;
    best = options.decimalComma ? 1 : 0;
    for (std::size_t i = 0; i < 3; ++i)
      if (counts[i] > counts[best]) best = i;
    separator = candidates[best];
  }
  std::size_t end = probes[best].sink.end;
  {
    CsvRecordSink sink{header, [] { return false; }};
    const char* p = input.Data();
    FinishCsv(ScanCsv(CsvState::RecordStart, p, input.Data() + end, separator, sink), input.Data() + end, sink);
  }
  // The records are written with the header's line end.
  lineEnd = "\n";
  if (!probes[best].atEnd && input.Data()[end - 1] == '\r') {
    while (end == input.Size() && !input.Eof()) input.Read();
    if (end < input.Size() && input.Data()[end] == '\n') {
      lineEnd = "\r\n";
      ++end;
    } else {
      lineEnd = "\r";
    }
  }
  input.Consume(end);
  return true;
}

// The column of a name in the header, or the header's count.
std::size_t FindColumn(const Record& header, std::string_view utf8) {
  for (std::size_t i = 0; i < header.Count(); ++i)
    if (!Trim(header[i]).empty() && SameColumn(header[i], utf8)) return i;
  return header.Count();
}

// The variables (Latin-1) and the column of each: those bound by --column,
// then the names given, or else every other name the expressions use, each
// the column of its name. Returns -1, or the exit status once the reason is
// written.
int FindVariables(const Options& options, const std::vector<std::string>& expressions,
                  const std::vector<std::string>& labels, const Record& header, std::vector<std::string>& names,
                  std::vector<std::size_t>& columns) {
  auto known = [&](std::string_view latin1) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return polonaise::SameText(n, latin1); });
  };
  auto noColumn = [](const std::string& prefix, std::string_view utf8) {
    Complain(prefix + "pas de colonne " + Escape(std::string(utf8)) + " dans l'en-t\xC3\xAAte");
    return kFailed;
  };
  for (const auto& [name, columnName] : options.columns) {
    std::string latin1;
    if (const auto error = frontend::ToLatin1(name, frontend::PlaceKind::Name, latin1)) {
      Complain(error->Text());
      return kFailed;
    }
    const std::size_t column = FindColumn(header, columnName);
    if (column == header.Count()) return noColumn("", columnName);
    if (known(latin1)) {
      Complain("--column lie deux fois la variable " + Escape(name));
      return kUsage;
    }
    names.push_back(std::move(latin1));
    columns.push_back(column);
  }
  // A name of NAMES, or of an expression (its messages start with prefix).
  auto named = [&](std::string_view latin1, const std::string& prefix) {
    if (known(latin1)) return -1;
    const std::string utf8 = polonaise::Latin1ToUtf8(latin1);
    const std::size_t column = FindColumn(header, utf8);
    if (column == header.Count()) return noColumn(prefix, utf8);
    names.emplace_back(latin1);
    columns.push_back(column);
    return -1;
  };
  if (options.names) {
    std::string latin1;
    if (const auto error = frontend::ToLatin1(*options.names, frontend::PlaceKind::Name, latin1)) {
      Complain(error->Text());
      return kFailed;
    }
    polonaise::TokenReader reader(latin1);
    for (std::string_view name; reader.Next(name);)
      if (const int status = named(name, ""); status >= 0) return status;
    return -1;
  }
  for (std::size_t i = 0; i < expressions.size(); ++i) {
    std::string latin1;
    if (!polonaise::Utf8ToLatin1(expressions[i], latin1)) continue; // reported by the job
    const std::string prefix = ExpressionPrefix(labels, i, expressions.size());
    polonaise::TokenReader reader(latin1);
    for (std::string_view token; reader.Next(token);) {
      if (NumberLike(token) || polonaise::TPolonaise_inverse::KeywordIndex(token) >= 0) continue;
      // A word of the extended language is a variable only when a column has its name.
      if (options.extended &&
          polonaise::TPolonaise_inverse::KeywordIndex(token, polonaise::TPolonaise_inverse::TLanguage::Extended) >= 0 &&
          !known(token) && FindColumn(header, polonaise::Latin1ToUtf8(token)) == header.Count())
        continue;
      if (const int status = named(token, prefix); status >= 0) return status;
    }
  }
  return -1;
}

// The names of the result columns, none already a column; empty after
// writing why not.
std::vector<std::string> ResultNames(const Options& options, std::size_t count, const Record& header) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = i < options.outputNames.size() ? options.outputNames[i]
                       : count == 1                   ? std::string("r\xC3\xA9sultat")
                                                      : "r\xC3\xA9sultat " + std::to_string(i + 1);
    if (FindColumn(header, name) < header.Count() ||
        std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameColumn(n, name); })) {
      Complain("la colonne " + Escape(name) +
               " existe d\xC3\xA9j\xC3\xA0 : --output-name donne un autre nom \xC3\xA0 la colonne de r\xC3\xA9sultat");
      return {};
    }
    names.push_back(std::move(name));
  }
  return names;
}

} // namespace

int RunCsv(const Options& options, const std::vector<std::string>& expressions,
           const std::vector<std::string>& labels) {
  Input input(Input::Open(*options.csv), *options.csv == "-" ? "l'entr\xC3\xA9"
                                                               "e standard"
                                                             : *options.csv);
  Output output(Standard(1));
  SkipByteOrderMark(input);
  char separator;
  Record header;
  const char* lineEnd;
  if (!ReadHeader(input, options, separator, header, lineEnd)) return kOk; // nothing at all

  std::vector<std::string> names; // Latin-1
  std::vector<std::size_t> variableColumns;
  if (const int status = FindVariables(options, expressions, labels, header, names, variableColumns); status >= 0)
    return status;
  std::vector<std::string> positions;
  std::string nameText;
  for (const std::string& name : names) {
    const std::string utf8 = polonaise::Latin1ToUtf8(name);
    positions.push_back("colonne " + Escape(utf8));
    nameText += (nameText.empty() ? "" : " ") + utf8;
  }
  const std::vector<std::string> resultNames = ResultNames(options, expressions.size(), header);
  if (resultNames.empty()) return kFailed;

  Job job;
  Format format{options.digits, options.decimalComma, options.extended};
  if (const std::string error = job.Prepare(expressions, nameText, format, labels); !error.empty()) {
    Complain(error);
    return kFailed;
  }

  // The header, with the result columns.
  std::string& out = output.Buffer();
  for (std::size_t i = 0; i < header.Count(); ++i) {
    if (i) out += separator;
    AppendCsvField(out, header[i], separator);
  }
  for (const std::string& name : resultNames) {
    out += separator;
    AppendCsvField(out, name, separator);
  }
  out += lineEnd;

  Workers workers(options.jobs);
  CsvMode mode(job, std::max(1u, workers.Count()), separator, lineEnd, header.Count(), variableColumns, positions);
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
