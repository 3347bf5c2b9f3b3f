#include "frontend/Tabulation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace frontend {

bool ReadFailedRow(polonaise::TPolonaise_inverse& engine, long double& value, RowFailure& failure) {
  failure = {};
  if (engine.FError) return true;
  if (const auto kind = engine.RowFault()) { // met by the row run itself: no second run
    failure.fault = true;
    failure.kind = *kind;
    failure.step = engine.PC();
    return true;
  }
  try {
    value = engine.Run();
    return engine.FError; // none: the row run stopped for a reason of its own
  } catch (const polonaise::FloatingPointFault& fault) {
    failure.fault = true;
    failure.kind = fault.kind();
    failure.step = engine.PC();
    return true;
  }
}

void FillRows(std::span<const long double> fixed, std::size_t variable, std::span<const long double> xs,
              std::vector<long double>& rows) {
  const std::size_t width = fixed.size();
  rows.resize(xs.size() * width);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    std::copy(fixed.begin(), fixed.end(), rows.begin() + static_cast<std::ptrdiff_t>(i * width));
    rows[i * width + variable] = xs[i];
  }
}

long double GridPoint(long double a, long double b, std::uint64_t count, std::uint64_t i) noexcept {
  if (i == 0) return a;
  if (i + 1 >= count) return b;
  const long double last = static_cast<long double>(count - 1), at = static_cast<long double>(i);
  // Within this, b − a and i·(b − a) cannot overflow.
  constexpr long double kQuarter = LDBL_MAX / 4;
  if (std::fabs(a) <= kQuarter && std::fabs(b) <= kQuarter) {
    const long double width = b - a;
    if (std::fabs(width) <= LDBL_MAX / (2 * last)) return a + at * width / last;
  }
  // Ends far apart: half the width, in steps that stay in range.
  const long double half = b / 2 - a / 2, part = half * (at / last);
  return a + part + part;
}

} // namespace frontend
