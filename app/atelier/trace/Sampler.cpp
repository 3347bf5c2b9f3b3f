#include "Sampler.h"

#include <algorithm>
#include <cmath>

namespace trace {

namespace {

// Even points evaluated between two looks at the cancellation.
constexpr std::size_t kSlice = 8192;
// Passes of refinement at most: each halves the intervals it looks at.
constexpr int kMaxPasses = 40;
// Intervals are not split below this fraction of a pixel: a bend still there
// is a jump, and a domain edge is found to within it.
constexpr long double kFinestPixel = 1.0L / 1024;

// How far, in pixels, the value M at T (0 to 1) between A and B lies from
// their chord; the chord's value never overflows, the distance may become
// infinite, never NaN.
long double Deviation(long double a, long double m, long double b, long double t, long double yUnit) {
  return std::fabs(m - ((1 - t) * a + t * b)) / yUnit;
}

// The sample points as they grow, sorted by x.
struct Points {
  std::vector<long double> xs, ys;
  std::vector<std::uint16_t> status;
  bool Ok(std::size_t i) const { return status[i] == frontend::MessageTable::Ok; }
};

// Refinement, pass by pass, over intervals marked to split (interval i joins
// point i to i + 1).
class Refiner {
public:
  Refiner(frontend::Function& f, Samples& out, long double xUnit, long double yUnit, double tolerance)
      : FFunction(f), FOut(out), FXUnit(xUnit), FYUnit(yUnit), FTolerance(tolerance) {}

  // The intervals worth a first look, from the evenly spaced points alone: a
  // failed end next to a value, or a bend.
  std::vector<char> FirstLook(const Points& p) const {
    const std::size_t n = p.xs.size();
    std::vector<char> split(n > 0 ? n - 1 : 0, 0);
    for (std::size_t i = 0; i + 1 < n; ++i)
      if (p.Ok(i) != p.Ok(i + 1)) split[i] = 1;
    MarkBends(p, std::vector<char>(n, 1), split);
    return split;
  }

  // Marks both intervals around a point that lies off the chord of its
  // neighbours, for the points of triples holding a Fresh one. The midpoint
  // alone misses bends symmetric about it (atan(1000 x) about 0, whose
  // midpoint lies on the chord), and bends next to a domain's edge.
  void MarkBends(const Points& p, const std::vector<char>& fresh, std::vector<char>& split) const {
    for (std::size_t i = 1; i + 1 < p.xs.size(); ++i) {
      if (!(fresh[i - 1] || fresh[i] || fresh[i + 1])) continue;
      if (!p.Ok(i - 1) || !p.Ok(i) || !p.Ok(i + 1)) continue;
      const long double t = (p.xs[i] - p.xs[i - 1]) / (p.xs[i + 1] - p.xs[i - 1]);
      if (Deviation(p.ys[i - 1], p.ys[i], p.ys[i + 1], t, FYUnit) > FTolerance) split[i - 1] = split[i] = 1;
    }
  }

  // One pass: the midpoints of the intervals marked in Split, evaluated and
  // merged in; Split is rewritten with the halves that still need splitting,
  // and Unresolved marks those that did but were too narrow to split, or
  // past the budget. False when nothing was left to split.
  bool Pass(Points& p, std::vector<char>& split, std::vector<char>& unresolved, std::size_t budget) {
    const std::size_t n = p.xs.size();
    std::vector<std::size_t> at; // the intervals split in this pass
    for (std::size_t i = 0; i + 1 < n && at.size() < budget; ++i) {
      if (!split[i]) continue;
      const long double mid = p.xs[i] / 2 + p.xs[i + 1] / 2;
      if (p.xs[i + 1] - p.xs[i] < FXUnit * kFinestPixel * 2 || mid <= p.xs[i] || mid >= p.xs[i + 1]) {
        unresolved[i] = 1;
        continue;
      }
      at.push_back(i);
    }
    if (at.empty()) return false;
    std::vector<long double> mx(at.size()), my(at.size());
    std::vector<std::uint16_t> ms(at.size());
    for (std::size_t k = 0; k < at.size(); ++k) mx[k] = p.xs[at[k]] / 2 + p.xs[at[k] + 1] / 2;
    FOut.failed += FFunction.Evaluate(mx, my, ms, FOut.messages);

    // Merge, deciding for each new half whether to split it again.
    Points q;
    const std::size_t m = n + at.size();
    q.xs.reserve(m), q.ys.reserve(m), q.status.reserve(m);
    std::vector<char> nextSplit, nextUnresolved, fresh;
    nextSplit.reserve(m), nextUnresolved.reserve(m), fresh.reserve(m);
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
      q.xs.push_back(p.xs[i]), q.ys.push_back(p.ys[i]), q.status.push_back(p.status[i]);
      fresh.push_back(0);
      if (i + 1 == n) break;
      if (k < at.size() && at[k] == i) {
        const bool a = p.Ok(i), b = p.Ok(i + 1), c = ms[k] == frontend::MessageTable::Ok;
        char left = 0, right = 0;
        if (a && b && c) {
          left = right = Deviation(p.ys[i], my[k], p.ys[i + 1], 0.5L, FYUnit) > FTolerance;
        } else {
          // An edge of the domain lies in each half whose ends differ.
          left = a != c;
          right = c != b;
        }
        q.xs.push_back(mx[k]), q.ys.push_back(my[k]), q.status.push_back(ms[k]);
        fresh.push_back(1);
        nextSplit.push_back(left), nextSplit.push_back(right);
        nextUnresolved.push_back(0), nextUnresolved.push_back(0);
        ++k;
      } else {
        nextSplit.push_back(0); // left for want of budget, or settled
        nextUnresolved.push_back(unresolved[i] || split[i]);
      }
    }
    MarkBends(q, fresh, nextSplit);
    p = std::move(q);
    split = std::move(nextSplit);
    unresolved = std::move(nextUnresolved);
    return true;
  }

private:
  frontend::Function& FFunction;
  Samples& FOut;
  long double FXUnit, FYUnit;
  double FTolerance;
};

} // namespace

bool Samples::Joined(std::size_t i) const {
  return i > 0 && Ok(i - 1) && Ok(i) && !std::binary_search(cuts.begin(), cuts.end(), i);
}

std::string Samples::FirstError() const {
  for (std::size_t i = 0; i < status.size(); ++i)
    if (status[i] != frontend::MessageTable::Ok) return messages.Text(status[i]);
  return {};
}

std::vector<long double> EvenGrid(long double from, long double to, std::size_t count) {
  std::vector<long double> xs(count);
  if (count == 1) xs[0] = from;
  if (count < 2) return xs;
  const long double last = static_cast<long double>(count - 1);
  for (std::size_t i = 0; i + 1 < count; ++i) xs[i] = from + (to - from) * static_cast<long double>(i) / last;
  xs[count - 1] = to;
  return xs;
}

Samples Sample(frontend::Function& f, long double from, long double to, const SamplingOptions& options,
               const std::function<bool()>& cancelled) {
  Samples out;
  const Range xRange = Sane({std::min(from, to), std::max(from, to)});
  const std::size_t count = static_cast<std::size_t>(std::max(options.count, 2));
  Points p;
  p.xs = EvenGrid(xRange.lo, xRange.hi, count);
  p.ys.resize(count);
  p.status.resize(count);
  // The even points a slice at a time, so that a newer request does not
  // wait for all of a large count.
  for (std::size_t begin = 0; begin < count; begin += kSlice) {
    if (cancelled && cancelled()) {
      out.cancelled = true;
      return out;
    }
    const std::size_t n = std::min(kSlice, count - begin);
    out.failed += f.Evaluate(std::span(p.xs).subspan(begin, n), std::span(p.ys).subspan(begin, n),
                             std::span(p.status).subspan(begin, n), out.messages);
  }

  const Range yRange = options.yRange.Empty() ? AutoRange(p.ys, p.status) : Sane(options.yRange);
  const long double xUnit = xRange.Width() / std::max(options.widthPx, 1.0);
  const long double yUnit = yRange.Width() / std::max(options.heightPx, 1.0);
  Refiner refiner(f, out, xUnit, yUnit, options.tolerancePx);
  std::vector<char> split = refiner.FirstLook(p);
  std::vector<char> unresolved(split.size(), 0);
  std::size_t budget = count * static_cast<std::size_t>(std::max(options.extraPerPoint, 0));
  for (int pass = 0; pass < kMaxPasses && budget > 0; ++pass) {
    if (cancelled && cancelled()) {
      out.cancelled = true;
      break;
    }
    const std::size_t before = p.xs.size();
    if (!refiner.Pass(p, split, unresolved, budget)) break;
    budget -= std::min(budget, p.xs.size() - before);
  }
  // What is still to split when refinement stops is unresolved too.
  for (std::size_t i = 0; i < split.size(); ++i) unresolved[i] |= split[i];

  // A jump from above the drawing to below it (or back) across an interval
  // too narrow to split: a pole, or a jump of the function, never joined by
  // a line. A jump on one side of the drawing draws nothing anyway, and one
  // within it keeps its line: the curve leaves the drawing on the side it goes to.
  for (std::size_t i = 0; i < unresolved.size(); ++i) {
    if (!unresolved[i] || !p.Ok(i) || !p.Ok(i + 1)) continue;
    const long double low = std::min(p.ys[i], p.ys[i + 1]), high = std::max(p.ys[i], p.ys[i + 1]);
    if (low < yRange.lo && high > yRange.hi) out.cuts.push_back(i + 1);
  }
  out.yRange = yRange;
  out.xs = std::move(p.xs);
  out.ys = std::move(p.ys);
  out.status = std::move(p.status);
  return out;
}

} // namespace trace
