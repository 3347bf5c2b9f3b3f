/*
 * Computes what a plot needs before it is drawn: the ranges it can show, the ticks and their
 * labels, and the part of a segment inside a box. Fit judges a range and Sane repairs one by the
 * same limits, so the two have to change together. AutoRange and NiceTicks both pass their range
 * through Sane, and TickTexts labels the ticks that NiceTicks made.
 */
#include "PlotGeometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "frontend/Numbers.h"

namespace trace {

namespace {

long double Quantile(std::vector<long double>& v, double q) {
  // v must not be empty, and is left reordered. The rank is rounded to the nearest: of 101 values,
  // 0.01 and 0.99 take ranks 1 and 99; of 10 values, they take the extremes.
  const auto k = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

// Floor of log10 of a positive finite value; a power of ten computed a hair
// below itself still counts as that power.
int Decade(long double v) { return static_cast<int>(std::floor(std::log10(v) + 1e-12L)); }

std::string Chars(long double value, std::chars_format format, int precision) {
  char buffer[128];
  // to_chars writes no terminating zero; the pointer it returns marks the end of the text.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  return std::string(buffer, result.ptr);
}

} // namespace

long double NarrowestWidth(long double middle) {
  return std::max(std::fabs(middle) * 1e-15L, std::numeric_limits<long double>::min() * 1e6L);
}

RangeFit Fit(Range r) {
  // The order of the tests matters: NaN is sorted out before any comparison, and both ends are
  // known to be within kFarthestEnd before they are subtracted, so the width cannot overflow.
  if (!std::isfinite(r.lo) || !std::isfinite(r.hi)) return RangeFit::NotFinite;
  if (r.Empty()) return RangeFit::Empty;
  if (r.lo < -kFarthestEnd || r.hi > kFarthestEnd) return RangeFit::TooWide;
  if (r.hi - r.lo < NarrowestWidth(r.lo / 2 + r.hi / 2)) return RangeFit::TooNarrow;
  return RangeFit::Shown;
}

Range Sane(Range r) {
  // One end that is not finite replaces the whole range, because clamp would let NaN through.
  if (!std::isfinite(r.lo) || !std::isfinite(r.hi)) r = {-1, 1};
  r.lo = std::clamp(r.lo, -kFarthestEnd, kFarthestEnd);
  r.hi = std::clamp(r.hi, -kFarthestEnd, kFarthestEnd);
  if (r.lo > r.hi) std::swap(r.lo, r.hi);
  // Too narrow to split into pixels: widen around the middle.
  const long double middle = r.lo / 2 + r.hi / 2;
  if (r.hi - r.lo < NarrowestWidth(middle)) {
    // 5 to 5 becomes 4.5 to 5.5, and 0 to 0 becomes -1 to 1.
    const long double half = std::fabs(middle) > 0 ? std::fabs(middle) / 10 : 1;
    r = {middle - half, middle + half};
  }
  return r;
}

Range AutoRange(std::span<const long double> ys, std::span<const std::uint16_t> status) {
  std::vector<long double> v;
  v.reserve(ys.size());
  for (std::size_t i = 0; i < ys.size(); ++i)
    if (status[i] == 0 && std::isfinite(ys[i])) v.push_back(std::clamp(ys[i], -kFarthestEnd, kFarthestEnd));
  if (v.empty()) return {-1, 1};
  const auto [min, max] = std::minmax_element(v.begin(), v.end());
  // Copied as values because Quantile reorders v, after which the iterators would point at other
  // elements.
  const long double lowest = *min, highest = *max;
  const long double low = Quantile(v, 0.01), high = Quantile(v, 0.99);
  const long double spread = high - low;
  // With 0 to 99 and one value of 1e9, the quantiles are 1 and 99 and the spread 98: the top stops
  // at 123.5 instead of 1e9, and the bottom at the true lowest, 0.
  Range r{std::max(lowest, low - spread / 4), std::min(highest, high + spread / 4)};
  // A constant curve has no width to take a margin from; Sane widens it.
  if (r.hi - r.lo > 0) {
    const long double margin = (r.hi - r.lo) / 20;
    r = {r.lo - margin, r.hi + margin};
  }
  return Sane(r);
}

Ticks NiceTicks(Range range, int target) {
  range = Sane(range);
  Ticks ticks;
  target = std::max(target, 2);
  const long double raw = range.Width() / target;
  const long double power = std::pow(10.0L, Decade(raw));
  const long double unit = raw / power;
  // For -10 to 10 and a target of 8, raw is 2.5 and the step 2, which gives 11 ticks: the target
  // is only approached.
  ticks.step = power * (unit < 1.5L ? 1 : unit < 3.5L ? 2 : unit < 7.5L ? 5 : 10);
  // Ends that are multiples of the step are ticks, whatever the rounding.
  const long double first = std::ceil(range.lo / ticks.step - 1e-9L);
  const long double last = std::floor(range.hi / ticks.step + 1e-9L);
  for (long double k = first; k <= last && ticks.values.size() < 1000; ++k) {
    const long double v = k * ticks.step;
    // Also turns the -0 that ceil can return into a plain 0.
    ticks.values.push_back(std::fabs(v) < ticks.step * 1e-9L ? 0.0L : v);
  }
  return ticks;
}

std::string TickText(long double value, long double step, long double magnitude, bool decimalComma) {
  std::string text;
  // The notation depends on magnitude, not on the value, so that labels given the same magnitude
  // match.
  const bool fixed = magnitude == 0 || (magnitude >= 1e-4L && magnitude < 1e6L);
  if (value == 0) value = 0; // never "-0"
  if (fixed) {               // every label with as many decimals, 0 too
    text = Chars(value, std::chars_format::fixed, std::clamp(-Decade(step), 0, 18));
  } else if (value == 0) {
    text.push_back('0');
  } else {
    // 1.5E12: the mantissa as precise as the step needs at this exponent.
    int exponent = Decade(std::fabs(value));
    // 1.5e12 with a step of 5e11 has exponents 12 and 11, so one decimal: 1.5E12.
    int digits = std::clamp(exponent - Decade(step), 0, 18);
    long double mantissa = value / std::pow(10.0L, exponent);
    const long double scale = std::pow(10.0L, digits);
    // 9.96e6 with a step of 5e5 would read 10.0E6; it becomes 1E7.
    if (std::round(std::fabs(mantissa) * scale) / scale >= 10) { // rounds up to 10: a decade higher
      ++exponent;
      mantissa /= 10;
      digits = std::max(0, digits - 1);
    }
    text = Chars(mantissa, std::chars_format::fixed, digits);
    text.push_back('E');
    text.append(std::to_string(exponent));
  }
  if (decimalComma) frontend::PointToComma(text);
  return text;
}

std::vector<std::string> TickTexts(const Ticks& ticks, bool decimalComma) {
  long double magnitude = 0;
  // Ticks at 0, 500000 and 1000000 reach 1e6, so all leave fixed notation: 0, 5E5, 1.0E6.
  for (const long double v : ticks.values) magnitude = std::max(magnitude, std::fabs(v));
  std::vector<std::string> texts;
  texts.reserve(ticks.values.size());
  for (const long double v : ticks.values) texts.push_back(TickText(v, ticks.step, magnitude, decimalComma));
  return texts;
}

bool ClipSegment(long double& x0, long double& y0, long double& x1, long double& y1, long double left, long double top,
                 long double right, long double bottom) {
  // Liang-Barsky, on parameters t in [0, 1] along the segment.
  long double t0 = 0, t1 = 1;
  const long double dx = x1 - x0, dy = y1 - y0;
  // One entry per side: a negative p enters across that side and raises t0, a positive one leaves
  // and lowers t1, and zero runs parallel to it. From (0, 5) to (20, 5) in a box 10 wide and high
  // from the origin, the right side gives t1 = 0.5 and x1 = 10.
  const long double p[4] = {-dx, dx, -dy, dy};
  const long double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const long double t = q[k] / p[k];
    if (p[k] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  const long double sx = x0, sy = y0;
  // An end that needs no clipping keeps its exact value; CurvePolylines compares the end with the
  // original to tell whether the line left the box.
  if (t1 < 1) x1 = sx + t1 * dx, y1 = sy + t1 * dy;
  if (t0 > 0) x0 = sx + t0 * dx, y0 = sy + t0 * dy;
  return true;
}

} // namespace trace
