#include "Csv.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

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

// A column name as the lookup of columns knows it: blanks around it ignored,
// letters in any case (a name beyond Latin-1 as it is).
std::string ColumnKey(std::string_view name) {
  const std::string trimmed = Trim(name);
  std::string key;
  if (!polonaise::Utf8ToLatin1(trimmed, key)) return "\x01" + trimmed; // (no Latin-1 key starts so)
  for (char& c : key) c = static_cast<char>(polonaise::FoldCase(static_cast<unsigned char>(c)));
  return key;
}

// The columns of a header by name, looked up in constant time.
class Columns {
public:
  explicit Columns(const Record& header) : FCount(header.Count()) {
    for (std::size_t i = 0; i < header.Count(); ++i)
      if (!Trim(header[i]).empty()) FIndex[ColumnKey(header[i])].push_back(i);
  }
  // Every column of that name, in order.
  const std::vector<std::size_t>& All(std::string_view utf8) const {
    static const std::vector<std::size_t> kNone;
    const auto found = FIndex.find(ColumnKey(utf8));
    return found == FIndex.end() ? kNone : found->second;
  }
  // The column of that name, or the header's count.
  std::size_t Find(std::string_view utf8) const {
    const std::vector<std::size_t>& all = All(utf8);
    return all.empty() ? FCount : all.front();
  }
  std::size_t Count() const noexcept { return FCount; }

private:
  std::size_t FCount;
  std::unordered_map<std::string, std::vector<std::size_t>> FIndex;
};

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

// The line ends (LF, CR LF or CR) from p to end; a CR at the end is counted,
// and `pendingCr` then skips the LF that may start the next text.
std::size_t LineEnds(const char* p, const char* end, bool& pendingCr) {
  std::size_t count = 0;
  if (pendingCr && p < end && *p == '\n') ++p;
  pendingCr = false;
  for (; p < end; ++p) {
    if (*p == '\n') {
      ++count;
    } else if (*p == '\r') {
      ++count;
      if (p + 1 == end)
        pendingCr = true;
      else if (p[1] == '\n')
        ++p;
    }
  }
  return count;
}

class CsvMode : public Mode {
public:
  CsvMode(const Job& job, unsigned threads, char separator, std::string lineEnd, std::size_t headerFields,
          std::vector<std::size_t> columns, std::vector<std::string> positions, std::size_t headerLines)
      : FJob(job), FThreads(threads), FSeparator(separator), FLineEnd(std::move(lineEnd)), FHeaderFields(headerFields),
        FColumns(std::move(columns)), FPositions(std::move(positions)), FLinesBefore(headerLines) {}

  // The records ready are those the scan has seen end; on the way it notes a
  // record end every kCutSpacing bytes or so, where blocks may be cut, and
  // where the last quoted field opened.
  std::size_t Ready(const char* data, std::size_t size, bool eof) override {
    struct CutSink {
      const char* base;
      CsvMode& mode;
      void Chars(const char*, std::size_t) {}
      void FieldEnd() {}
      void QuoteOpen(const char* quote) { mode.FQuoteAt = static_cast<std::size_t>(quote - base); }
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
    if (FBoundary > FCounted) {
      FLinesCounted += LineEnds(data + FCounted, data + FBoundary, FPendingCr);
      FCounted = FBoundary;
    }
    if (eof && FState == CsvState::Quoted && FQuoteAt >= FCounted && FQuoteAt < size) {
      bool pendingCr = FPendingCr;
      FUnclosedLine = 1 + FLinesBefore + FLinesCounted + LineEnds(data + FCounted, data + FQuoteAt, pendingCr);
    }
    return eof ? size : FBoundary;
  }

  std::size_t Split(const char*, std::size_t size, std::size_t start, std::size_t target) override {
    const auto cut = std::lower_bound(FCuts.begin(), FCuts.end(), std::max(target, start + 1));
    return cut != FCuts.end() && *cut <= size ? *cut : size;
  }

  void Consumed(std::size_t bytes) override {
    if (bytes > 0) FLinesBefore += FLinesCounted;
    FLinesCounted = FCounted = 0;
    if (bytes == 0 || bytes >= FScanned) {
      FScanned = FBoundary = 0;
      FState = CsvState::RecordStart;
      FCuts.clear();
      FQuoteAt = std::string::npos;
      return;
    }
    FScanned -= bytes;
    FBoundary = FBoundary > bytes ? FBoundary - bytes : 0;
    FCuts.erase(FCuts.begin(), std::upper_bound(FCuts.begin(), FCuts.end(), bytes));
    for (std::size_t& cut : FCuts) cut -= bytes;
    FQuoteAt = FQuoteAt != std::string::npos && FQuoteAt >= bytes ? FQuoteAt - bytes : std::string::npos;
  }

  // Every text given starts where a record starts and ends where one ends
  // (or at the end of the input).
  void Process(unsigned k, std::string_view text, PartResult& result) override {
    Thread& t = FThreads[k];
    if (!t.evaluator) t.evaluator = std::make_unique<Evaluator>(FJob);
    t.record.Clear();
    t.unclosed = t.tooLong = false;
    t.bytes = 0;
    // No record is longer than the text: room reserved once, never moved,
    // its pages touched only as the fields fill them.
    try {
      t.record.text.reserve(text.size());
    } catch (const std::bad_alloc&) {
      // (the record grows as it is read)
    }
    struct RecordSink {
      CsvMode& mode;
      Thread& t;
      PartResult& result;
      void Chars(const char* p, std::size_t n) {
        t.bytes += n;
        if (t.tooLong) return;
        try {
          t.record.text.append(p, n);
        } catch (const std::bad_alloc&) {
          t.tooLong = true; // the record is answered with its memory error
          std::string().swap(t.record.text);
        }
      }
      void FieldEnd() {
        if (!t.tooLong) t.record.ends.push_back(t.record.text.size());
      }
      bool RecordEnd(const char*) {
        mode.Answer(t, result);
        t.record.Clear();
        t.tooLong = false;
        t.bytes = 0;
        return true;
      }
    } sink{*this, t, result};
    const char* p = text.data();
    const char* const end = p + text.size();
    const CsvState last = ScanCsv(CsvState::RecordStart, p, end, FSeparator, sink);
    t.unclosed = last == CsvState::Quoted;
    FinishCsv(last, end, sink);
  }

  std::string LongRow(std::size_t bytes) override {
    std::string line(FHeaderFields > 0 ? FHeaderFields - 1 : 0, FSeparator);
    const std::string error = MemoryErrorText(bytes, true);
    for (std::size_t i = 0; i < FJob.ExpressionCount(); ++i) {
      line += FSeparator;
      AppendCsvField(line, error, FSeparator);
    }
    return line + FLineEnd;
  }

  void StartSkip() override { FSkipState = FState; }

  std::size_t RowEnd(const char* data, std::size_t size) override {
    struct EndSink {
      const char* base;
      std::size_t end = std::string::npos;
      void Chars(const char*, std::size_t) {}
      void FieldEnd() {}
      bool RecordEnd(const char* after) {
        end = static_cast<std::size_t>(after - base);
        return false;
      }
    } sink{data};
    const char* p = data;
    FSkipState = ScanCsv(FSkipState, p, data + size, FSeparator, sink);
    if (sink.end != std::string::npos) FSkipState = CsvState::RecordStart;
    return sink.end;
  }

  const char* RowWord(bool plural) const override { return plural ? "enregistrements" : "enregistrement"; }

private:
  static constexpr std::size_t kCutSpacing = 1024;

  // What a thread works with, on cache lines of its own; its engines are
  // made by the thread itself, in its own memory.
  struct alignas(64) Thread {
    std::unique_ptr<Evaluator> evaluator;
    Record record;
    std::string cell, error;
    bool unclosed = false; // the last record of the text ends inside quotes, at the end of the input
    bool tooLong = false;  // the record being read is beyond the memory available
    std::size_t bytes = 0; // the record's bytes so far
  };

  // A record's output line, or its memory error when memory is short.
  void Answer(Thread& t, PartResult& result) {
    const std::size_t before = result.out.size();
    if (!t.tooLong) {
      try {
        Evaluate(t, result);
        return;
      } catch (const std::bad_alloc&) {
        result.out.resize(before);
        result.out.shrink_to_fit();
      }
    }
    result.out += LongRow(t.bytes);
    result.Fail();
    ++result.rows;
  }

  // One output line: the record's fields under the header's columns (a short
  // record filled with empty fields), the result columns, then the fields a
  // long record has beyond the header, which make it an error.
  void Evaluate(Thread& t, PartResult& result) {
    const Record& record = t.record;
    std::string& out = result.out;
    const std::size_t count = record.Count();
    for (std::size_t i = 0; i < FHeaderFields; ++i) {
      if (i) out += FSeparator;
      if (i < count) AppendCsvField(out, record[i], FSeparator);
    }
    Evaluator& evaluator = *t.evaluator;
    bool bound = count <= FHeaderFields && !t.unclosed;
    if (t.unclosed)
      t.error = frontend::UnclosedQuote(FUnclosedLine).Text();
    else if (!bound)
      t.error = ValueErrorText(frontend::Place::Other(FieldCountText(count, FHeaderFields)));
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
  CsvState FState = CsvState::RecordStart, FSkipState = CsvState::RecordStart;
  std::vector<std::size_t> FCuts;
  // Lines: those of the input consumed, those from the data's start to
  // FCounted (a record end), the start of the last quoted field, and the
  // line where the quote left open at the end of the input opened.
  std::size_t FLinesBefore, FLinesCounted = 0, FCounted = 0;
  bool FPendingCr = false;
  std::size_t FQuoteAt = std::string::npos, FUnclosedLine = 0;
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
bool ReadHeader(Input& input, const Options& options, char& separator, Record& header, const char*& lineEnd,
                std::size_t& lines, bool& utf16) {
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
  bool pendingCr = false;
  lines = LineEnds(input.Data(), input.Data() + end, pendingCr);
  utf16 = frontend::LooksLikeUtf16(std::string_view(input.Data(), end));
  input.Consume(end);
  return true;
}

// The header as split, for a message where a separator seems wrong: when a
// column's name holds another of the separators; otherwise "".
std::string SplitHeaderText(const Record& header, char separator) {
  const std::string others = std::string(",;\t").erase(std::string(",;\t").find(separator), 1);
  bool suspect = false;
  for (std::size_t i = 0; i < header.Count() && !suspect; ++i)
    suspect = header[i].find_first_of(others) != std::string_view::npos;
  if (!suspect) return {};
  std::string text = " (s\xC3\xA9parateur " + std::string(separator == '\t' ? "tab" : std::string(1, separator)) +
                     " : " + std::to_string(header.Count()) + (header.Count() > 1 ? " colonnes" : " colonne");
  for (std::size_t i = 0; i < header.Count() && i < 10; ++i)
    text += (i ? ", \xC2\xAB " : " \xC2\xAB ") + Escape(frontend::Excerpt(header[i])) + " \xC2\xBB";
  if (header.Count() > 10) text += "\xE2\x80\xA6";
  return text + ")";
}

// The variables (Latin-1) and the column of each: those bound by --column,
// then the names given, or else every other name the expressions use, each
// the column of its name. Returns -1, or the exit status once the reason is
// written.
int FindVariables(const Options& options, const std::vector<std::string>& expressions,
                  const std::vector<std::string>& labels, const Record& header, const Columns& index, char separator,
                  std::vector<std::string>& names, std::vector<std::size_t>& columns) {
  std::unordered_set<std::string> folded; // the names so far, their letters folded
  auto fold = [](std::string_view latin1) {
    std::string key(latin1);
    for (char& c : key) c = static_cast<char>(polonaise::FoldCase(static_cast<unsigned char>(c)));
    return key;
  };
  auto known = [&](std::string_view latin1) { return folded.count(fold(latin1)) > 0; };
  auto noColumn = [&](const std::string& prefix, std::string_view utf8) {
    Complain(prefix + "pas de colonne " + Escape(std::string(utf8)) + " dans l'en-t\xC3\xAAte" +
             SplitHeaderText(header, separator));
    return kFailed;
  };
  // A column that two or more of the header's columns name: which one is meant is unknown.
  auto doubled = [&](const std::string& prefix, std::string_view utf8) {
    const std::vector<std::size_t>& all = index.All(utf8);
    if (all.size() < 2) return -1;
    std::string which;
    for (std::size_t k = 0; k < all.size() && k < 10; ++k) which += (k ? ", " : "") + std::to_string(all[k] + 1);
    Complain(prefix + "l'en-t\xC3\xAAte a " + std::to_string(all.size()) + " colonnes " + Escape(std::string(utf8)) +
             " (colonnes " + which + (all.size() > 10 ? "\xE2\x80\xA6" : "") + ")");
    return kFailed;
  };
  for (const auto& [name, columnName] : options.columns) {
    std::string latin1;
    if (const auto error = frontend::ToLatin1(name, frontend::PlaceKind::Name, latin1)) {
      Complain(error->Text());
      return kFailed;
    }
    const std::size_t column = index.Find(columnName);
    if (column == header.Count()) return noColumn("", columnName);
    if (const int status = doubled("", columnName); status >= 0) return status;
    if (known(latin1)) {
      Complain("--column lie deux fois la variable " + Escape(name));
      return kUsage;
    }
    folded.insert(fold(latin1));
    names.push_back(std::move(latin1));
    columns.push_back(column);
  }
  // A name of NAMES, or of an expression (its messages start with prefix).
  auto named = [&](std::string_view latin1, const std::string& prefix) {
    if (known(latin1)) return -1;
    const std::string utf8 = polonaise::Latin1ToUtf8(latin1);
    const std::size_t column = index.Find(utf8);
    if (column == header.Count()) return noColumn(prefix, utf8);
    if (const int status = doubled(prefix, utf8); status >= 0) return status;
    folded.insert(fold(latin1));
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
          !known(token) && index.Find(polonaise::Latin1ToUtf8(token)) == header.Count())
        continue;
      if (const int status = named(token, prefix); status >= 0) return status;
    }
  }
  return -1;
}

// The names of the result columns, none already a column; empty after
// writing why not.
std::vector<std::string> ResultNames(const Options& options, std::size_t count, const Columns& index) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = i < options.outputNames.size() ? options.outputNames[i]
                       : count == 1                   ? std::string("r\xC3\xA9sultat")
                                                      : "r\xC3\xA9sultat " + std::to_string(i + 1);
    if (index.Find(name) < index.Count() || std::any_of(names.begin(), names.end(), [&](const std::string& n) {
          return ColumnKey(n) == ColumnKey(name);
        })) {
      Complain("la colonne " + Escape(name) +
               " existe d\xC3\xA9j\xC3\xA0 : --output-name donne un autre nom \xC3\xA0 la colonne de r\xC3\xA9sultat");
      return {};
    }
    names.push_back(std::move(name));
  }
  return names;
}

// For an expression that does not compile: a column named like a keyword
// that the expression uses (as the keyword), bound by --column; "" when
// there is none.
std::string KeywordColumnHint(const std::vector<std::string>& expressions, const Columns& index, bool extended) {
  using polonaise::TPolonaise_inverse;
  const auto language = extended ? TPolonaise_inverse::TLanguage::Extended : TPolonaise_inverse::TLanguage::Standard;
  for (const std::string& expression : expressions) {
    std::string latin1;
    if (!polonaise::Utf8ToLatin1(expression, latin1)) continue;
    polonaise::TokenReader reader(latin1);
    for (std::string_view token; reader.Next(token);) {
      if (TPolonaise_inverse::KeywordIndex(token, language) < 0) continue;
      const std::string utf8 = polonaise::Latin1ToUtf8(token);
      if (index.Find(utf8) == index.Count()) continue;
      const char first = static_cast<char>(polonaise::FoldCase(static_cast<unsigned char>(token[0])));
      const std::string variable = first >= 'a' && first <= 'z' ? std::string(1, first) : std::string("v");
      return " ; " + frontend::Suggestion(utf8, "--column " + variable + "=" + utf8);
    }
  }
  return {};
}

} // namespace

int RunCsv(const Options& options, const std::vector<std::string>& expressions,
           const std::vector<std::string>& labels) {
  Input input(Input::Open(*options.csv), *options.csv == "-" ? "l'entr\xC3\xA9"
                                                               "e standard"
                                                             : *options.csv);
  Output output(Standard(1));
  // A byte-order mark is kept: a spreadsheet reads the output as the input.
  const bool byteOrderMark = SkipByteOrderMark(input);
  char separator;
  Record header;
  const char* lineEnd;
  std::size_t headerLines;
  bool utf16;
  if (!ReadHeader(input, options, separator, header, lineEnd, headerLines, utf16)) return kOk; // nothing at all
  for (std::size_t i = 0; i < header.Count(); ++i)
    if (const std::size_t nul = header[i].find('\0'); nul != std::string_view::npos) {
      Complain(frontend::Diagnostic::NulByte(nul + 1, utf16,
                                             frontend::Place::Other("en-t\xC3\xAAte, colonne " + std::to_string(i + 1)))
                   .Text());
      return kFailed;
    }

  const Columns index(header);
  std::vector<std::string> names; // Latin-1
  std::vector<std::size_t> variableColumns;
  if (const int status = FindVariables(options, expressions, labels, header, index, separator, names, variableColumns);
      status >= 0)
    return status;
  std::vector<std::string> positions;
  std::string nameText;
  for (const std::string& name : names) {
    const std::string utf8 = polonaise::Latin1ToUtf8(name);
    positions.push_back("colonne " + Escape(utf8));
    nameText += (nameText.empty() ? "" : " ") + utf8;
  }
  const std::vector<std::string> resultNames = ResultNames(options, expressions.size(), index);
  if (resultNames.empty()) return kFailed;

  Job job;
  Format format{options.digits, options.decimalComma, options.extended};
  if (const std::string error = job.Prepare(expressions, nameText, format, labels); !error.empty()) {
    Complain(error + KeywordColumnHint(expressions, index, options.extended));
    return kFailed;
  }

  // The header, with the result columns.
  std::string& out = output.Buffer();
  if (byteOrderMark) out += "\xEF\xBB\xBF";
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
  CsvMode mode(job, std::max(1u, workers.Count()), separator, lineEnd, header.Count(), variableColumns, positions,
               headerLines);
  Progress progress;
  return RunStream(input, output, mode, workers, progress).Close("enregistrement", "enregistrements");
}

} // namespace cli
