// polonaise-cli: evaluates reverse Polish expressions once, for every row of
// values read from standard input, or for every record of a CSV file.
// Arguments, input and output are UTF-8; the engine works on Latin-1.
#include <algorithm>
#include <clocale>
#include <new>
#include <string>
#include <vector>

#include "Csv.h"
#include "Evaluator.h"
#include "Io.h"
#include "Options.h"
#include "Plain.h"
#include "Stream.h"

namespace cli {
namespace {

const char* const kStandardInput = "l'entr\xC3\xA9"
                                   "e standard";

// The lines of a file of expressions (a final line feed adds no line).
std::vector<std::string> ReadLines(const std::string& path) {
  Input input(Input::Open(path), path == "-" ? kStandardInput : path);
  while (input.Read() > 0) {
  }
  std::string_view text(input.Data(), input.Size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  }
  return lines;
}

// One evaluation of every expression with the values given; one result per
// column, errors in place, and each error also in `errors`.
bool OneRow(const Job& job, const std::string& values, std::string& line, std::vector<std::string>& errors) {
  Evaluator evaluator(job);
  std::string error, cell;
  line.clear();
  if (!evaluator.BindRow(values, error)) {
    for (std::size_t i = 0; i < job.ExpressionCount(); ++i) line.append(i ? "\t" : "").append(error);
    errors.push_back(error);
    return false;
  }
  for (std::size_t i = 0; i < job.ExpressionCount(); ++i) {
    if (!evaluator.Run(i, cell))
      errors.push_back(job.ExpressionCount() > 1 ? "expression " + std::to_string(i + 1) + " : " + cell : cell);
    line.append(i ? "\t" : "").append(cell);
  }
  return errors.empty();
}

int Run(const Options& options, const std::vector<std::string>& expressions, bool lineEach) {
  const Format format{options.digits, options.decimalComma};
  const std::string names = options.names.value_or("");
  Output output(Standard(1));

  if (lineEach) {
    // A file of expressions: one line each, its result or its error.
    Summary summary;
    for (const std::string& expression : expressions) {
      PartResult row;
      if (!expression.empty()) {
        Job job;
        std::string line = job.Prepare({expression}, names, format);
        std::vector<std::string> errors;
        if (!line.empty() || !OneRow(job, options.values.value_or(""), line, errors)) row.Fail();
        output.Append(line);
      }
      output.Append("\n");
      row.rows = 1;
      summary.Add(row);
      output.MaybeFlush();
    }
    output.Flush();
    if (summary.failed) Complain(summary.Text("expression", "expressions"));
    return summary.failed ? kFailed : kOk;
  }

  Job job;
  if (const std::string error = job.Prepare(expressions, names, format); !error.empty()) {
    Complain(error);
    return kFailed;
  }

  if (options.names && !options.values) {
    // Rows of values on standard input.
    Input input(Standard(0), kStandardInput);
    SkipByteOrderMark(input);
    Workers workers(options.jobs);
    PlainMode mode(job, std::max(1u, workers.Count()));
    Progress progress;
    const Summary summary = RunStream(input, output, mode, workers, progress);
    if (summary.failed) Complain(summary.Text("ligne", "lignes"));
    return summary.failed ? kFailed : kOk;
  }

  // One evaluation: the results on standard output, every error on standard
  // error (and in its column when there are several expressions).
  std::string line;
  std::vector<std::string> errors;
  const bool ok = OneRow(job, options.values.value_or(""), line, errors);
  if (ok || expressions.size() > 1) {
    output.Line(line);
    output.Flush();
  }
  for (const std::string& error : errors) Complain(error);
  return ok ? kOk : kFailed;
}

int Main(int argc, char** argv) {
  GuardStandardDescriptors();
  Options options;
  if (const int status = ParseOptions(argc, argv, options); status >= 0) return status;
  // The system's reasons for failures, in the user's language.
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
  try {
    std::vector<std::string> expressions = options.expressions;
    bool lineEach = false;
    if (options.expressionFile) {
      const std::vector<std::string> lines = ReadLines(*options.expressionFile);
      expressions.insert(expressions.end(), lines.begin(), lines.end());
      lineEach = !options.csv && !(options.names && !options.values);
      if (!lineEach) std::erase(expressions, std::string());
    }
    if (expressions.empty()) {
      Complain("aucune expression");
      return kUsage;
    }
    if (options.csv) return RunCsv(options, expressions);
    return Run(options, expressions, lineEach);
  } catch (const SystemError& error) {
    Complain(error.what());
  } catch (const std::bad_alloc&) {
    Complain("m\xC3\xA9moire \xC3\xA9puis\xC3\xA9"
             "e");
  }
  return kFailed;
}

} // namespace
} // namespace cli

int main(int argc, char** argv) { return cli::Main(argc, argv); }
