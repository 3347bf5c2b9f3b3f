// Rows of values through the engine's row run, on past the rows that fail,
// and the tabulation of a function of one variable built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <polonaise/FloatingPointFault.h>
#include <polonaise/Polonaise_inverse.h>

namespace frontend {

// Why a row failed: a processor fault, or else the error the engine recorded
// (its code, place and texts, read from the engine).
struct RowFailure {
  bool fault = false;
  polonaise::FloatingPointFault::Kind kind{};
  int step = -1; // a fault's step (the engine's PC)
};

// The row where a row run stopped short, still bound in Engine: its recorded
// error, or the fault it met (Engine.RowFault()), else a run of that row
// alone. False when that run gives a value after all (Value).
bool ReadFailedRow(polonaise::TPolonaise_inverse& engine, polonaise::TExtended& value, RowFailure& failure);

// Runs Engine over Rows, Width values each, one result per row into Results
// (their count the number of rows). Each row that fails goes to
// Failed(row, failure) while its error is still recorded, cleared after (the
// program stays); Failed returns false to stop there. Returns the number of
// rows done, the one stopped at included.
template <class Failed>
std::size_t RunRows(polonaise::TPolonaise_inverse& engine, std::size_t width,
                    std::span<const polonaise::TExtended> rows, std::span<polonaise::TExtended> results,
                    Failed&& failed) {
  const std::size_t n = results.size();
  for (std::size_t i = 0; i < n;) {
    i += engine.Run(rows.subspan(i * width, (n - i) * width), results.subspan(i));
    if (i == n) break;
    RowFailure failure;
    if (!ReadFailedRow(engine, results[i], failure)) {
      ++i;
      continue;
    }
    const bool more = failed(i, static_cast<const RowFailure&>(failure));
    if (engine.FError) engine.SetError(0);
    ++i;
    if (!more) return i;
  }
  return n;
}

// Rows for the abscissae Xs: each the values Fixed with its abscissa in slot
// Variable.
void FillRows(std::span<const polonaise::TExtended> fixed, std::size_t variable,
              std::span<const polonaise::TExtended> xs, std::vector<polonaise::TExtended>& rows);

// A function of one variable at each of Xs into Ys: the rows filled into
// Rows (scratch), then run as RunRows runs them.
template <class Failed>
std::size_t Tabulate(polonaise::TPolonaise_inverse& engine, std::span<const polonaise::TExtended> fixed,
                     std::size_t variable, std::span<const polonaise::TExtended> xs, std::span<polonaise::TExtended> ys,
                     std::vector<polonaise::TExtended>& rows, Failed&& failed) {
  FillRows(fixed, variable, xs, rows);
  return RunRows(engine, fixed.size(), rows, ys.first(xs.size()), failed);
}

// Point i of count from a to b: a + i·(b − a)/(count − 1) in extended
// precision, the first exactly a and the last exactly b.
polonaise::TExtended GridPoint(polonaise::TExtended a, polonaise::TExtended b, std::uint64_t count,
                               std::uint64_t i) noexcept;

} // namespace frontend
