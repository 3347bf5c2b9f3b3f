#include "Table.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string_view>

#include <polonaise/Latin1.h>
#include <polonaise/StringListUtil.h>

#include "Evaluator.h"
#include "Io.h"
#include "Stream.h"
#include "Workers.h"
#include "frontend/Csv.h"
#include "frontend/Numbers.h"
#include "frontend/Tabulation.h"

namespace cli {

namespace {

// Rows given to a thread at a time; parts of a block per thread.
constexpr std::size_t kRowsPerPart = 2048;
constexpr unsigned kPartsPerThread = 4;
// Values handed to the engine at a call.
constexpr std::size_t kValuesPerRun = 1 << 14;

class TableRows {
public:
  // `fixed` holds a value per name, the variable's slot at `variable`
  // ignored; `separator` is 0 for tab-separated text.
  TableRows(const Job& job, unsigned threads, const TableGrid& grid, std::vector<polonaise::TExtended> fixed,
            std::size_t variable, char separator)
      : FJob(job), FThreads(threads), FGrid(grid), FFixed(std::move(fixed)), FVariable(variable),
        FSeparator(separator) {}

  // The lines of rows first to first + count − 1, on thread k.
  void Process(unsigned k, std::uint64_t first, std::size_t count, PartResult& result) {
    Thread& t = FThreads[k];
    if (!t.evaluator) t.evaluator = std::make_unique<Evaluator>(FJob);
    const std::size_t width = FFixed.size();
    const std::size_t chunk = std::max<std::size_t>(1, kValuesPerRun / width);
    for (std::size_t done = 0; done < count;) {
      const std::size_t rows = std::min(chunk, count - done);
      Chunk(t, first + done, rows, result);
      done += rows;
    }
  }

private:
  // A row's error: its expression and text.
  struct Failure {
    std::size_t row, expression;
    std::string text;
  };
  // What a thread works with, on cache lines of its own; its engines are
  // made by the thread itself, in its own memory.
  struct alignas(64) Thread {
    std::unique_ptr<Evaluator> evaluator;
    std::vector<polonaise::TExtended> xs, rows, results;
    std::vector<Failure> failures;
    std::string cell;
  };

  void Chunk(Thread& t, std::uint64_t first, std::size_t count, PartResult& result) {
    const std::size_t expressions = FJob.ExpressionCount();
    t.xs.resize(count);
    for (std::size_t r = 0; r < count; ++r) t.xs[r] = frontend::GridPoint(FGrid.from, FGrid.to, FGrid.count, first + r);
    t.results.resize(count * expressions);
    // Each expression over every row; the rows after one that fails go on.
    t.failures.clear();
    Evaluator& evaluator = *t.evaluator;
    for (std::size_t e = 0; e < expressions; ++e) {
      polonaise::TPolonaise_inverse& engine = evaluator.Engine(e);
      frontend::Tabulate(
          engine, FFixed, FVariable, t.xs, std::span<polonaise::TExtended>(t.results).subspan(e * count, count), t.rows,
          [&](std::size_t row, const frontend::RowFailure&) {
            t.failures.push_back({row, e, frontend::Diagnostic::FailedRow(engine, FJob.Tokens(e)).Text()});
            return true;
          });
    }
    // The lines, errors in place (failures are in expression order, then row order).
    std::string& out = result.out;
    const char separator = FSeparator ? FSeparator : '\t';
    const Format& format = FJob.Formatting();
    std::vector<std::size_t> next(expressions, 0); // each expression's next failure, from the start
    for (std::size_t r = 0; r < count; ++r) {
      FormatResult(t.xs[r], format, t.cell);
      out += t.cell;
      bool ok = true;
      for (std::size_t e = 0; e < expressions; ++e) {
        out += separator;
        std::size_t& f = next[e];
        while (f < t.failures.size() &&
               (t.failures[f].expression < e || (t.failures[f].expression == e && t.failures[f].row < r)))
          ++f;
        std::string_view cell;
        if (f < t.failures.size() && t.failures[f].expression == e && t.failures[f].row == r) {
          cell = t.failures[f].text;
          ok = false;
        } else {
          FormatResult(t.results[e * count + r], format, t.cell);
          cell = t.cell;
        }
        if (FSeparator)
          frontend::AppendCsvField(out, cell, FSeparator);
        else
          out += cell;
      }
      out += '\n';
      if (!ok) result.Fail();
      ++result.rows;
    }
  }

  const Job& FJob;
  std::vector<Thread> FThreads;
  const TableGrid& FGrid;
  std::vector<polonaise::TExtended> FFixed;
  std::size_t FVariable;
  char FSeparator;
};

// Writes the rows of the grid, in order, computed in blocks on every thread.
Summary WriteRows(Output& output, TableRows& rows, Workers& workers, Progress& progress, std::uint64_t total) {
  Summary summary;
  auto write = [&](PartResult& part) {
    if (part.out.size() >= (1 << 14))
      output.Write(part.out);
    else
      output.Append(part.out);
    output.MaybeFlush();
    summary.Add(part);
  };
  if (workers.Count() == 0) {
    PartResult part;
    for (std::uint64_t first = 0; first < total && !(summary.interrupted = Interrupted());) {
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kRowsPerPart, total - first));
      part.Clear(count * 16);
      rows.Process(0, first, count, part);
      write(part);
      first += count;
      progress.Update(summary.rows, summary.rows, total);
    }
    output.Flush();
    return summary;
  }

  // Two blocks: the threads compute one while the caller writes the other.
  struct Block {
    std::uint64_t first = 0, count = 0;
    unsigned used = 0;
    std::vector<PartResult> parts;
  } blocks[2];
  const unsigned partsPerBlock = workers.Count() * kPartsPerThread;
  for (Block& b : blocks) b.parts.resize(partsPerBlock);
  struct Drain { // whatever way this ends, the threads are done with the blocks first
    Workers& workers;
    ~Drain() { workers.WaitAll(); }
  } drain{workers};
  Block* pending = nullptr;
  auto finish = [&] {
    if (!pending) return;
    workers.Wait();
    for (unsigned k = 0; k < pending->used; ++k) write(pending->parts[k]);
    pending = nullptr;
    progress.Update(summary.rows, summary.rows, total);
  };
  int next = 0;
  for (std::uint64_t first = 0; first < total;) {
    if (Interrupted()) {
      summary.interrupted = true;
      break;
    }
    Block& block = blocks[next];
    next ^= 1;
    block.first = first;
    block.count = std::min<std::uint64_t>(std::uint64_t{partsPerBlock} * kRowsPerPart, total - first);
    block.used = static_cast<unsigned>((block.count + kRowsPerPart - 1) / kRowsPerPart);
    workers.Start(block.used, [&rows, &block](unsigned thread, unsigned k) {
      const std::uint64_t start = block.first + std::uint64_t{k} * kRowsPerPart;
      const std::size_t count =
          static_cast<std::size_t>(std::min<std::uint64_t>(kRowsPerPart, block.first + block.count - start));
      block.parts[k].Clear(count * 16);
      rows.Process(thread, start, count, block.parts[k]);
    });
    finish();
    pending = &block;
    first += block.count;
  }
  finish();
  output.Flush();
  return summary;
}

// The values of VALUES, one per name but the variable; false after writing
// why not.
bool ReadFixedValues(const std::string& utf8, std::size_t variable, const std::string& name, bool decimalComma,
                     std::vector<polonaise::TExtended>& fixed) {
  std::string latin1;
  if (const auto error = frontend::ToLatin1(utf8, frontend::PlaceKind::Value, latin1, kValueBreaks)) {
    Complain(error->Text());
    return false;
  }
  // Blanks or tabs between values, as in a row of values.
  std::vector<std::string_view> tokens;
  const std::string_view text(utf8);
  for (std::size_t at = 0;;) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
    tokens.push_back(text.substr(at, end - at));
    at = end;
  }
  const std::size_t others = fixed.size() - 1;
  if (tokens.size() != others) {
    Complain(ValueErrorText(frontend::Place::Other(CountText(tokens.size(), others) +
                                                   (others > 1 ? " autres que " : " autre que ") + name)));
    return false;
  }
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const frontend::Place place = frontend::Place::Value(static_cast<int>(k), tokens[k]);
    polonaise::TExtended& value = fixed[k < variable ? k : k + 1];
    try {
      if (frontend::ReadValue(tokens[k], decimalComma, value) == 0) continue;
    } catch (const polonaise::FloatingPointFault& fault) {
      Complain(frontend::Diagnostic::Fault(fault.kind(), place).Text());
      return false;
    }
    Complain(frontend::Diagnostic::Error(5, place)
                 .WithHint(DecimalCommaHint(tokens[k], Format{0, decimalComma, false}))
                 .Text());
    return false;
  }
  return true;
}

} // namespace

int RunTable(const Options& options, const std::vector<std::string>& expressions,
             const std::vector<std::string>& labels) {
  const TableGrid& grid = *options.table;
  const std::string names = options.names.value_or(grid.variable);

  // The variable's place among the names, letters in any case (names that
  // Latin-1 cannot hold are the job's error).
  std::string namesLatin1, variableLatin1;
  std::size_t width = 0, variable = 0;
  if (polonaise::Utf8ToLatin1(names, namesLatin1)) {
    bool found = false;
    const bool latin1 = polonaise::Utf8ToLatin1(grid.variable, variableLatin1);
    polonaise::TokenReader reader(namesLatin1);
    for (std::string_view name; reader.Next(name); ++width)
      if (latin1 && !found && polonaise::SameText(name, variableLatin1)) {
        variable = width;
        found = true;
      }
    if (!found)
      return UsageError("--table " + Escape(grid.variable) + " : la variable n'est pas parmi les noms (" +
                        Escape(names) + ")");
  }

  Job job;
  const Format format{options.digits, options.decimalComma, options.extended};
  if (const std::string error = job.Prepare(expressions, names, format, labels); !error.empty()) {
    Complain(error);
    return kFailed;
  }
  std::vector<polonaise::TExtended> fixed(width);
  if (!ReadFixedValues(options.values.value_or(""), variable, grid.variable, options.decimalComma, fixed))
    return kFailed;

  Output output(Standard(1));
  const char separator = !options.csvOutput  ? 0
                         : options.separator ? options.separator
                                             : frontend::CsvSeparator(options.decimalComma);
  if (separator) {
    // The header: the variable, then each expression (or the name given to it).
    std::string& out = output.Buffer();
    frontend::AppendCsvField(out, grid.variable, separator);
    for (std::size_t i = 0; i < expressions.size(); ++i) {
      out += separator;
      frontend::AppendCsvField(out, i < options.outputNames.size() ? options.outputNames[i] : expressions[i],
                               separator);
    }
    out += '\n';
  }

  Workers workers(options.jobs);
  TableRows rows(job, std::max(1u, workers.Count()), grid, std::move(fixed), variable, separator);
  Progress progress;
  const Summary summary = WriteRows(output, rows, workers, progress, grid.count);
  progress.Finish();
  return summary.Close("ligne", "lignes");
}

} // namespace cli
