#include "frontend/Tabulation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "numeric/Real.h"

namespace frontend {

bool ReadFailedRow(polonaise::TPolonaise_inverse& engine, polonaise::TExtended& value, RowFailure& failure) {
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

void FillRows(std::span<const polonaise::TExtended> fixed, std::size_t variable,
              std::span<const polonaise::TExtended> xs, std::vector<polonaise::TExtended>& rows) {
  const std::size_t width = fixed.size();
  rows.resize(xs.size() * width);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    std::copy(fixed.begin(), fixed.end(), rows.begin() + static_cast<std::ptrdiff_t>(i * width));
    rows[i * width + variable] = xs[i];
  }
}

polonaise::TExtended GridPoint(polonaise::TExtended a, polonaise::TExtended b, std::uint64_t count,
                               std::uint64_t i) noexcept {
  if (i == 0) return a;
  if (i + 1 >= count) return b;
  const polonaise::TExtended last = polonaise::TExtended(count - 1), at = polonaise::TExtended(i);
  // Within this, b − a and i·(b − a) cannot overflow.
  constexpr polonaise::TExtended kQuarter = 0x1.fffffffffffffffep+16381L; // the largest extended / 4
  if (polonaise::real::Abs(a) <= kQuarter && polonaise::real::Abs(b) <= kQuarter) {
    const polonaise::TExtended width = b - a;
    if (polonaise::real::Abs(width) <= std::numeric_limits<polonaise::TExtended>::max() / (2 * last))
      return a + at * width / last;
  }
  // Ends far apart: half the width, in steps that stay in range.
  const polonaise::TExtended half = b / 2 - a / 2, part = half * (at / last);
  return a + part + part;
}

} // namespace frontend
