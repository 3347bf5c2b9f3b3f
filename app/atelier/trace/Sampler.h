// The points of a curve: f sampled over [a, b], evenly spaced first, then
// refined where the drawn line would bend by more than a fraction of a pixel
// and around failed points, to find the edge of the domain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PlotGeometry.h"
#include "frontend/Function.h"

namespace trace {

struct Samples {
  std::vector<long double> xs;       // increasing
  std::vector<long double> ys;       // 0 where the point failed
  std::vector<std::uint16_t> status; // frontend::MessageTable::Ok, or the point's message
  // Indices i where the line must not join point i - 1 to point i although
  // both have values: a jump across a pole, unresolved at the finest step.
  std::vector<std::size_t> cuts;
  frontend::MessageTable messages;
  Range yRange;           // the vertical range sampled for (the automatic one unless given)
  std::size_t failed = 0; // failed points
  bool cancelled = false; // abandoned for a newer request: incomplete

  std::size_t Size() const noexcept { return xs.size(); }
  bool Ok(std::size_t i) const noexcept { return status[i] == frontend::MessageTable::Ok; }
  // Whether the line joins point i - 1 to point i.
  bool Joined(std::size_t i) const;
  // The message of the first failed point along x, or "" when none failed.
  std::string FirstError() const;
};

struct SamplingOptions {
  int count = 1000;     // evenly spaced points before refinement (at least 2)
  double widthPx = 800; // the drawing's size, for the pixel-scale tolerance
  double heightPx = 500;
  double tolerancePx = 0.25; // how far the line may pass from a midpoint
  // The vertical range drawn; empty: the one the plot will choose.
  Range yRange;
  // Refinement adds at most this many points per evenly spaced point.
  int extraPerPoint = 3;
};

// Samples f over [from, to]; Cancelled (if given) is asked between batches,
// and a true answer ends sampling with Samples::cancelled set.
Samples Sample(frontend::Function& f, long double from, long double to, const SamplingOptions& options,
               const std::function<bool()>& cancelled = {});

// The evenly spaced abscissae from + i (to - from) / (count - 1), the last
// exactly To.
std::vector<long double> EvenGrid(long double from, long double to, std::size_t count);

} // namespace trace
