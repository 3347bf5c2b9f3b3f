// CSV files (RFC 4180) with a header row: the output is the input with one
// result column per expression added.
#pragma once

#include <string>
#include <vector>

#include "Options.h"

namespace cli {

// Runs the --csv mode; returns the exit status. Labels as for Job::Prepare.
int RunCsv(const Options& options, const std::vector<std::string>& expressions, const std::vector<std::string>& labels);

} // namespace cli
