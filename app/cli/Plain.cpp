/*
 * Cuts text into rows at line feeds and answers each with one output line. RunStream takes whole
 * rows through Ready, cuts large blocks with Split and has Process evaluate them; RowEnd and
 * LongRow handle a row too long for memory. Thread k uses only slot k of FThreads, so Process
 * needs no lock.
 */
#include "Plain.h"

#include <cstring>
#include <string>

namespace cli {

PlainMode::PlainMode(const Job& job, unsigned threads) : FJob(job), FThreads(threads) {}

// With "1 2\n3" held, returns 4: the unfinished "3" waits for more input, or for the end.
std::size_t PlainMode::Ready(const char* data, std::size_t size, bool eof) {
  if (eof) return size;
  const void* lf = memrchr(data, '\n', size);
  return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1 : 0;
}

std::size_t PlainMode::Split(const char* data, std::size_t size, std::size_t, std::size_t target) {
  // Also keeps size - target below from wrapping around.
  if (target >= size) return size;
  const void* lf = std::memchr(data + target, '\n', size - target);
  return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1 : size;
}

void PlainMode::Process(unsigned k, std::string_view text, PartResult& result) {
  Thread& t = FThreads[k];
  if (!t.evaluator) t.evaluator = std::make_unique<Evaluator>(FJob);
  Evaluator& evaluator = *t.evaluator;
  const std::size_t expressions = evaluator.GetJob().ExpressionCount();
  std::string& out = result.out;
  while (!text.empty()) {
    std::size_t length = text.find('\n');
    std::string_view row = text.substr(0, length);
    text.remove_prefix(length == std::string_view::npos ? text.size() : length + 1);
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    bool ok = true;
    try {
      if (!evaluator.BindRow(row, t.error)) {
        ok = false;
        for (std::size_t i = 0; i < expressions; ++i) out.append(i ? "\t" : "").append(t.error);
      } else {
        for (std::size_t i = 0; i < expressions; ++i) {
          // &= doesn't short-circuit: later expressions still run after a failure, keeping the
          // columns aligned.
          ok &= evaluator.Run(i, t.cell);
          if (i) out += '\t';
          out += t.cell;
        }
      }
    } catch (const std::bad_alloc&) {
      ok = false;
      out.append(MemoryErrorText(row.size()));
    }
    out += '\n';
    // Before ++rows, since Fail records rows as the failed row's index from 0.
    if (!ok) result.Fail();
    ++result.rows;
  }
}

std::string PlainMode::LongRow(std::size_t bytes) { return MemoryErrorText(bytes) + '\n'; }

std::size_t PlainMode::RowEnd(const char* data, std::size_t size) {
  const void* lf = std::memchr(data, '\n', size);
  return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1 : std::string::npos;
}

} // namespace cli
