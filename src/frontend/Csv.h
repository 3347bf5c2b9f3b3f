// CSV text, read and written. The one reading of it decides where fields and
// records end: the command line's reader that cuts the input into blocks for
// the threads and the threads that read the fields of their blocks both go
// through it, so they cannot disagree.
//
// The rules are those spreadsheets write and read (RFC 4180), and exactly
// those of Python's csv module (the "excel" dialect):
// - a field that starts with a quote runs to the quote that closes it; inside,
//   "" stands for one quote, and separators, CR and LF are kept;
// - a character after the closing quote is kept and the field goes on
//   unquoted (`"ab"cd` is abcd); a quote anywhere else is an ordinary
//   character (`5" a`);
// - outside quotes, CR, LF or CR LF ends a record; empty lines hold none;
// - at the end of the input, a record not yet ended ends there, an open
//   quoted field with it.
// Writing follows the same book: a field is quoted when it holds the
// separator, a quote, CR or LF, its quotes doubled; any other is written as
// it is, blanks at its ends included.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

enum class CsvState : unsigned char { RecordStart, FieldStart, Unquoted, Quoted, QuoteInQuoted };

// Reads the text from p to end, from the state given, and returns the state
// at the point where it stopped; p is left there. The sink gets
//   Chars(const char* text, std::size_t length)  the next characters of the field,
//   FieldEnd()                                    the field is complete,
//   RecordEnd(const char* after)                 the record is complete; the next
//                                                 one starts at `after` or later;
//                                                 false stops the reading there;
//   QuoteOpen(const char* quote)                 (when the sink has it) a quoted field
//                                                 opens at `quote`.
// The text may be cut anywhere: reading on from the state returned gives what
// reading it whole gives.
template <class Sink>
CsvState ScanCsv(CsvState state, const char*& p, const char* const end, const char separator, Sink& sink) {
  while (p < end) {
    switch (state) {
    case CsvState::RecordStart:
      if (*p == '\r' || *p == '\n') {
        ++p; // an empty line, or the LF of a CR LF
        continue;
      }
      [[fallthrough]];
    case CsvState::FieldStart:
      if (*p == '"') {
        if constexpr (requires { sink.QuoteOpen(p); }) sink.QuoteOpen(p);
        ++p;
        state = CsvState::Quoted;
        continue;
      }
      [[fallthrough]];
    case CsvState::Unquoted: {
      const char* q = p;
      while (q < end && *q != separator && *q != '\r' && *q != '\n') ++q;
      sink.Chars(p, static_cast<std::size_t>(q - p));
      p = q;
      if (p == end) return CsvState::Unquoted;
      sink.FieldEnd();
      if (*p++ == separator) {
        state = CsvState::FieldStart;
      } else {
        state = CsvState::RecordStart;
        if (!sink.RecordEnd(p)) return state;
      }
      continue;
    }
    case CsvState::Quoted: {
      const char* q = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
      if (!q) {
        sink.Chars(p, static_cast<std::size_t>(end - p));
        p = end;
        return CsvState::Quoted;
      }
      sink.Chars(p, static_cast<std::size_t>(q - p));
      p = q + 1;
      state = CsvState::QuoteInQuoted;
      continue;
    }
    case CsvState::QuoteInQuoted:
      if (*p == '"') {
        sink.Chars(p++, 1); // "" inside quotes
        state = CsvState::Quoted;
      } else {
        state = CsvState::Unquoted; // a separator or line end ends the field, anything else is kept
      }
      continue;
    }
  }
  return state;
}

// The end of the input, reached in the state given: the record not yet ended
// (if any) ends at `end`.
template <class Sink>
void FinishCsv(CsvState state, const char* end, Sink& sink) {
  if (state == CsvState::RecordStart) return;
  sink.FieldEnd();
  sink.RecordEnd(end);
}

// The fields of one record, in one text.
struct CsvRecord {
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
};

// Gathers the fields of records into Record; Done() is called at the end of
// each, and says whether to read on.
template <class Done>
struct CsvRecordSink {
  CsvRecord& record;
  Done done;
  void Chars(const char* p, std::size_t n) { record.text.append(p, n); }
  void FieldEnd() { record.ends.push_back(record.text.size()); }
  bool RecordEnd(const char*) { return done(); }
};
template <class Done>
CsvRecordSink(CsvRecord&, Done) -> CsvRecordSink<Done>;

// The separator of the tables the front ends write: "," or, with the decimal
// comma, ";".
char CsvSeparator(bool decimalComma) noexcept;
// Appends Field, quoted when it holds the separator, a quote, CR or LF.
void AppendCsvField(std::string& out, std::string_view field, char separator);
// Appends the record of Fields and its line end.
void AppendCsvRecord(std::string& out, std::span<const std::string> fields, char separator,
                     std::string_view lineEnd = "\r\n");

} // namespace frontend
