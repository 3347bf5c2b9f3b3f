// CSV files (RFC 4180) with a header row: the output is the input with one
// result column per expression added.
#pragma once

#include "Options.h"

namespace cli {

// Runs the --csv mode; returns the exit status.
int RunCsv(const Options& options, const std::vector<std::string>& expressions);

} // namespace cli
