// A table of values: one variable over an evenly spaced grid, the others
// fixed, one output line per point with the point and the results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Options.h"

namespace cli {

// Point i of count from a to b: a + i·(b − a)/(count − 1) in extended
// precision, the first exactly a and the last exactly b.
long double GridPoint(long double a, long double b, std::uint64_t count, std::uint64_t i) noexcept;

// Runs the --table mode; returns the exit status. Labels as for Job::Prepare.
int RunTable(const Options& options, const std::vector<std::string>& expressions,
             const std::vector<std::string>& labels);

} // namespace cli
