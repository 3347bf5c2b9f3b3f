// The command line's options and arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <polonaise/mathematica.h>

namespace cli {

constexpr int kOk = 0, kFailed = 1, kUsage = 2;

// --table VAR=A:B:N: count values of a variable evenly spaced from `from` to
// `to`.
struct TableGrid {
  std::string variable; // UTF-8, as given
  polonaise::TExtended from = 0, to = 0;
  std::uint64_t count = 0;
};

struct Options {
  std::vector<std::string> expressions; // the argument, or each -e
  std::optional<std::string> expressionFile;
  std::optional<std::string> names;
  std::optional<std::string> values;
  std::optional<std::string> csv;                           // the file, "-" for standard input
  std::vector<std::pair<std::string, std::string>> columns; // --column NAME=COLUMN
  std::vector<std::string> outputNames;
  char separator = 0; // 0: detected
  bool decimalComma = false;
  bool extended = false; // --etendu: the words of the extended language
  bool infix = false;    // --infixe: the expression read in infix, not computed
  int digits = 0;
  std::optional<TableGrid> table;
  bool csvOutput = false; // --format csv
  unsigned jobs = 1;
};

// Fills options from the arguments; returns -1 to go on, otherwise the exit
// status (after help, version or a usage error, already written).
int ParseOptions(int argc, char** argv, Options& options);

// Writes a usage error (with the pointer to --help) and returns kUsage.
int UsageError(const std::string& message);

// The cores this process may use.
unsigned AvailableCores();

} // namespace cli
