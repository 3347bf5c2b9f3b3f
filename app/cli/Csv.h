// CSV files (RFC 4180) with a header row: the output is the input with one
// result column per expression added.
#pragma once

#include <string>
#include <string_view>

#include "Options.h"

namespace cli {

// Appends a field, quoted when it holds the separator, a quote or a line end.
void WriteCsvField(std::string& out, std::string_view field, char separator);

// Runs the --csv mode; returns the exit status. Labels as for Job::Prepare.
int RunCsv(const Options& options, const std::vector<std::string>& expressions, const std::vector<std::string>& labels);

} // namespace cli
