// Evaluation of rows: the expressions compiled once per thread, values bound
// from text, results and errors written as the command line shows them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <polonaise/FloatingPointFault.h>
#include <polonaise/Polonaise_inverse.h>

#include "frontend/Diagnostics.h"

namespace cli {

// How expressions are read, and results and values written and read.
struct Format {
  int digits = 0;            // significant digits, 15 to 21; 0: the 15-digit rule
  bool decimalComma = false; // "1,5" read and written
  bool extended = false;     // the words of the extended language too
  polonaise::TPolonaise_inverse::TLanguage Language() const noexcept {
    return extended ? polonaise::TPolonaise_inverse::TLanguage::Extended
                    : polonaise::TPolonaise_inverse::TLanguage::Standard;
  }
};

// Control characters (C0, DEL and C1) of a UTF-8 text written as \xHH.
using frontend::Escape;

// The text of a result.
void FormatResult(polonaise::TExtended value, const Format& format, std::string& out);

// "N valeurs pour M variables" with the right number for each word.
using frontend::CountText;

// "LABEL : " before the messages of expression i of count, labelled or not
// (labels may be fewer): "expression 2 : " among several, nothing for a
// lone expression without a label.
std::string ExpressionPrefix(const std::vector<std::string>& labels, std::size_t i, std::size_t count);

// The expressions of a run and what every thread shares about them.
class Job {
public:
  // Expressions and names in UTF-8. Returns an empty text when every
  // expression is usable (Latin-1 and compiling), otherwise the message of
  // the first that is not, for standard error. Labels name expressions in
  // messages ("ligne 4 de calculs.txt"); without one, an expression among
  // several is "expression N".
  std::string Prepare(const std::vector<std::string>& expressions, const std::string& names, const Format& format,
                      const std::vector<std::string>& labels = {});

  std::size_t ExpressionCount() const noexcept { return FExpressions.size(); }
  // "LABEL : " before the messages of expression i, or nothing for a lone
  // expression without a label.
  std::string Prefix(std::size_t i) const;
  const std::string& Expression(std::size_t i) const noexcept { return FExpressions[i]; }
  const std::string& Names() const noexcept { return FNames; }
  std::size_t VariableCount() const noexcept { return FVariableCount; }
  const Format& Formatting() const noexcept { return FFormat; }
  // The tokens of expression `i` as typed (UTF-8).
  const frontend::TokenTexts& Tokens(std::size_t i) const noexcept { return FTokens[i]; }

private:
  // The constants of an expression written with a decimal comma made the
  // engine's (a point), names left as they are.
  void CommaConstants(std::string& latin1) const;

  std::vector<std::string> FExpressions; // Latin-1
  std::vector<frontend::TokenTexts> FTokens;
  std::vector<std::string> FLabels;
  std::string FNames;
  std::size_t FVariableCount = 0;
  Format FFormat;
};

// The error of a value that cannot be read (code 5), at its place.
std::string ValueErrorText(frontend::Place place);
// The blanks and tabs between values.
inline constexpr std::string_view kValueBreaks = " \t\r\n";
// A row (or a CSV record) that memory cannot hold.
std::string MemoryErrorText(std::size_t bytes, bool record = false);
// "1,5 : --decimal-comma ?" for a value written with a decimal comma
// without the option; "" otherwise.
std::string DecimalCommaHint(std::string_view token, const Format& format);

// Compiles the job's expressions once and evaluates rows; one per thread.
class Evaluator {
public:
  explicit Evaluator(const Job& job);

  // Binds the values of a row of blank- or tab-separated values (UTF-8).
  // False with the error text when the row cannot be bound.
  bool BindRow(std::string_view row, std::string& error);
  // Binds value i from a text; position names it in an error ("colonne x").
  bool BindValue(std::size_t i, std::string_view text, std::string_view position, std::string& error);
  // Runs expression i on the values bound; cell gets the result or the error.
  bool Run(std::size_t i, std::string& cell);
  // The engine of expression i, for runs of many rows.
  polonaise::TPolonaise_inverse& Engine(std::size_t i) noexcept { return *FEngines[i]; }

  const Job& GetJob() const noexcept { return FJob; }

private:
  const Job& FJob;
  std::vector<std::unique_ptr<polonaise::TPolonaise_inverse>> FEngines;
  std::string FScratch;
};

} // namespace cli
