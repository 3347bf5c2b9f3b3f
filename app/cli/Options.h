// The command line's options and arguments.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

constexpr int kOk = 0, kFailed = 1, kUsage = 2;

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
  int digits = 0;
  unsigned jobs = 1;
};

// Fills options from the arguments; returns -1 to go on, otherwise the exit
// status (after help, version or a usage error, already written).
int ParseOptions(int argc, char** argv, Options& options);

// The cores this process may use.
unsigned AvailableCores();

} // namespace cli
