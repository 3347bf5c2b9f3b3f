// Rows read from an input, evaluated in blocks on every thread and written in
// input order; every answer is written before the next wait for input.
#pragma once

#include <chrono>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "Io.h"
#include "Workers.h"

namespace cli {

// What one part of a block gave. Each thread's own, on cache lines of its own.
struct alignas(64) PartResult {
  std::string out;
  std::size_t rows = 0;
  std::size_t failed = 0;
  std::vector<std::size_t> failedRows; // the first few, counted from 0 in the part

  void Fail() {
    if (failedRows.size() < 10) failedRows.push_back(rows);
    ++failed;
  }
  // Empty again, with room for the answers to a text of that many bytes
  // (about twice as many: the buffer is then never moved while it grows).
  void Clear(std::size_t textBytes) {
    out.clear();
    try {
      out.reserve(2 * textBytes + 64);
    } catch (const std::bad_alloc&) {
      // (only room saved: the answers are written as they come)
    }
    rows = failed = 0;
    failedRows.clear();
  }
};

// The rows that failed, for the closing message.
struct Summary {
  std::size_t rows = 0, failed = 0;
  std::vector<std::size_t> listed; // numbers from 1
  bool interrupted = false;        // ended by SIGINT after `rows` rows

  void Add(const PartResult& part);
  // "N lignes en échec sur M : a, b, c…", or nothing when none failed.
  std::string Text(const char* what, const char* whats) const;
  // Writes the closing lines on standard error (the failures, the
  // interruption) and returns the exit status.
  int Close(const char* what, const char* whats) const;
};

// A progress line on standard error when it is a terminal (and standard
// output is not), after about a second, erased at the end.
class Progress {
public:
  Progress();
  ~Progress() { Finish(); }
  void Update(std::size_t rows, std::size_t position, std::size_t size);
  void Finish();

private:
  bool FEnabled;
  bool FShown = false;
  std::chrono::steady_clock::time_point FStart, FLast;
};

// How a kind of input is cut into rows and evaluated.
class Mode {
public:
  virtual ~Mode() = default;
  // The length of the complete rows at the front of the bytes held (all of
  // them at the end of the input).
  virtual std::size_t Ready(const char* data, std::size_t size, bool eof) = 0;
  // The first row boundary after start and at or after target, within a
  // ready text whose rows before start (a row boundary, at most target) are
  // taken already; asked before the text is consumed.
  virtual std::size_t Split(const char* data, std::size_t size, std::size_t start, std::size_t target) = 0;
  // The first `bytes` bytes are gone.
  virtual void Consumed(std::size_t /*bytes*/) {}
  // Evaluates the rows of a text on thread k.
  virtual void Process(unsigned k, std::string_view text, PartResult& result) = 0;
  // The output line of a row too long for memory (its line end included).
  virtual std::string LongRow(std::size_t bytes) = 0;
  // The row at the front, whose bytes so far were all given to Ready, is too
  // long for memory: the bytes held are dropped, and RowEnd is given the
  // bytes that follow, as they come.
  virtual void StartSkip() {}
  // The length of the rest of the row being skipped up to its end included,
  // or npos when it goes on past these bytes.
  virtual std::size_t RowEnd(const char* data, std::size_t size) = 0;
  // Words for the rows in messages: "ligne", "lignes".
  virtual const char* RowWord(bool plural) const { return plural ? "lignes" : "ligne"; }
};

// Reads the whole input through the mode and writes its output; an
// interruption (SIGINT, see Interrupted) ends it after the rows written.
Summary RunStream(Input& input, Output& output, Mode& mode, Workers& workers, Progress& progress);

// Skips a UTF-8 byte-order mark at the start of an input (reading as few
// bytes as it takes); whether there was one.
bool SkipByteOrderMark(Input& input);

} // namespace cli
