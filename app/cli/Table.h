// A table of values: one variable over an evenly spaced grid, the others
// fixed, one output line per point with the point and the results.
#pragma once

#include <string>
#include <vector>

#include "Options.h"

namespace cli {

// Runs the --table mode; returns the exit status. Labels as for Job::Prepare.
int RunTable(const Options& options, const std::vector<std::string>& expressions,
             const std::vector<std::string>& labels);

} // namespace cli
