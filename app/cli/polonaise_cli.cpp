// polonaise-cli: evaluates reverse Polish expressions once, for every row of
// values read from standard input, for every record of a CSV file, or over
// a grid of values of one variable.
// Arguments, input and output are UTF-8; the engine works on Latin-1.
#include <algorithm>
#include <csignal>
#include <new>
#include <string>
#include <vector>

#include <polonaise/Infix.h>
#include <polonaise/Latin1.h>

#include "Csv.h"
#include "Evaluator.h"
#include "Io.h"
#include "Options.h"
#include "Plain.h"
#include "Stream.h"
#include "Table.h"

namespace cli {
namespace {

const char* const kStandardInput = "l'entr\xC3\xA9"
                                   "e standard";

// The lines of a file of expressions (a final line feed adds no line); a
// file with a NUL byte, where the engine would stop reading, is refused with
// the line and position of the first (error set).
std::vector<std::string> ReadLines(const std::string& path, const std::string& shownName, std::string& error) {
  Input input(Input::Open(path), path == "-" ? kStandardInput : path);
  while (input.Read() > 0) {
  }
  std::string_view text(input.Data(), input.Size());
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    const std::size_t lineStart = text.rfind('\n', nul) == std::string_view::npos ? 0 : text.rfind('\n', nul) + 1;
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + nul, '\n'));
    error = "ligne " + std::to_string(line) + " de " + shownName + " : " +
            frontend::Diagnostic::NulByte(nul - lineStart + 1, frontend::LooksLikeUtf16(text)).Text();
    return {};
  }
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

// The expressions to compute: those of the arguments, then those of a file.
struct Expressions {
  std::vector<std::string> texts;
  std::vector<std::size_t> lines; // the line in the file, 0 for an argument
  std::string file;               // the file's name in messages

  // How messages name expression i: its line in the file, else nothing.
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (std::size_t line : lines) labels.push_back(line ? "ligne " + std::to_string(line) + " de " + file : "");
    return labels;
  }
  // "expression 1, lignes 4, 9 de calculs.txt": the expressions given, in order.
  std::string List(const std::vector<std::size_t>& which) const {
    std::string text;
    for (std::size_t k = 0; k < which.size(); ++k) {
      const std::size_t i = which[k];
      const bool fromFile = lines[i] != 0;
      const bool sameFileBefore = k > 0 && lines[which[k - 1]] != 0;
      const bool sameFileAfter = k + 1 < which.size() && lines[which[k + 1]] != 0;
      if (!fromFile) {
        text += (k ? ", expression " : "expression ") + std::to_string(i + 1);
      } else {
        if (k) text += ", ";
        if (!sameFileBefore) text += sameFileAfter ? "lignes " : "ligne ";
        text += std::to_string(lines[i]);
        if (!sameFileAfter) text += " de " + file;
      }
    }
    return text;
  }
};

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
    if (!evaluator.Run(i, cell)) errors.push_back(job.Prefix(i) + cell);
    line.append(i ? "\t" : "").append(cell);
  }
  return errors.empty();
}

int Run(const Options& options, const Expressions& expressions, bool lineEach) {
  const Format format{options.digits, options.decimalComma, options.extended};
  const std::string names = options.names.value_or("");
  Output output(Standard(1));

  if (lineEach) {
    // A file of expressions: one line each, its result or its error.
    std::vector<std::size_t> failed; // the first ten
    std::size_t failures = 0;
    std::size_t done = 0;
    for (std::size_t i = 0; i < expressions.texts.size() && !Interrupted(); ++i, ++done) {
      if (!expressions.texts[i].empty()) {
        Job job;
        std::string line = job.Prepare({expressions.texts[i]}, names, format);
        std::vector<std::string> errors;
        if ((!line.empty() || !OneRow(job, options.values.value_or(""), line, errors)) && ++failures <= 10)
          failed.push_back(i);
        output.Append(line);
      }
      output.Append("\n");
      output.MaybeFlush();
    }
    output.Flush();
    const auto interrupted = [&] {
      if (done == expressions.texts.size()) return failures ? kFailed : kOk;
      Complain("interrompu apr\xC3\xA8s " + std::to_string(done) + (done > 1 ? " lignes" : " ligne"));
      return kInterrupted;
    };
    if (failures == 0) return interrupted();
    Complain(std::to_string(failures) + (failures > 1 ? " expressions" : " expression") +
             " en \xC3\xA9"
             "chec sur " +
             std::to_string(expressions.texts.size()) + " : " + expressions.List(failed) +
             (failures > failed.size() ? "\xE2\x80\xA6" : ""));
    return interrupted();
  }

  Job job;
  if (const std::string error = job.Prepare(expressions.texts, names, format, expressions.Labels()); !error.empty()) {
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
    return RunStream(input, output, mode, workers, progress).Close("ligne", "lignes");
  }

  // One evaluation: the results on standard output, every error on standard
  // error (and in its column when there are several expressions).
  std::string line;
  std::vector<std::string> errors;
  const bool ok = OneRow(job, options.values.value_or(""), line, errors);
  if (ok || expressions.texts.size() > 1) {
    output.Line(line);
    output.Flush();
  }
  for (const std::string& error : errors) Complain(error);
  return ok ? kOk : kFailed;
}

// --infixe: the expression read in infix, on one line; an expression that
// does not compile fails as the one evaluation does.
int WriteInfix(const Options& options) {
  const Format format{options.digits, options.decimalComma, options.extended};
  Job job;
  if (const std::string error = job.Prepare(options.expressions, options.names.value_or(""), format); !error.empty()) {
    Complain(error);
    return kFailed;
  }
  const polonaise::TInfix infix = polonaise::Infix(job.Expression(0), job.Names(), format.Language());
  if (infix.Text.empty()) {
    Complain("lecture infixe trop longue pour \xC3\xAAtre \xC3\xA9"
             "crite (dup la double \xC3\xA0 chaque copie)");
    return kFailed;
  }
  Output output(Standard(1));
  output.Line(polonaise::Latin1ToUtf8(infix.Text));
  output.Flush();
  return kOk;
}

int Main(int argc, char** argv) {
  GuardStandardDescriptors();
  Options options;
  if (const int status = ParseOptions(argc, argv, options); status >= 0) return status;
  CatchInterruption();
  try {
    if (options.infix) return WriteInfix(options);
    Expressions expressions{options.expressions, std::vector<std::size_t>(options.expressions.size()), {}};
    bool lineEach = false;
    if (options.expressionFile) {
      const std::string& path = *options.expressionFile;
      expressions.file = path == "-" ? std::string(kStandardInput) : Escape(path);
      std::string error;
      const std::vector<std::string> lines = ReadLines(path, expressions.file, error);
      if (!error.empty()) {
        Complain(error);
        return kFailed;
      }
      lineEach = !options.csv && !options.table && !(options.names && !options.values);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty() && !lineEach) continue; // an empty line is no column
        expressions.texts.push_back(lines[i]);
        expressions.lines.push_back(i + 1);
      }
    }
    if (expressions.texts.empty()) {
      Complain("aucune expression");
      return kUsage;
    }
    if (const std::size_t n = expressions.texts.size(); options.outputNames.size() > n)
      return UsageError(std::to_string(options.outputNames.size()) + " --output-name pour " + std::to_string(n) +
                        (n > 1 ? " expressions" : " expression") + " : un nom par expression");
    if (options.table) return RunTable(options, expressions.texts, expressions.Labels());
    if (options.csv) return RunCsv(options, expressions.texts, expressions.Labels());
    return Run(options, expressions, lineEach);
  } catch (const Interruption&) {
    Complain("interrompu"); // (reading a file of expressions: nothing computed)
    return kInterrupted;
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
