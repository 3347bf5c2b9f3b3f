// The arithmetic of a plot, without drawing: ranges, the view's automatic
// vertical range, ticks and their labels, the mapping between values and
// pixels, and the clipping that keeps huge values out of the drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace trace {

struct Range {
  long double lo = 0;
  long double hi = 0;
  bool Empty() const noexcept { return !(hi > lo); }
  long double Width() const noexcept { return hi - lo; }
  bool operator==(const Range&) const = default;
};

// The vertical range that shows the values of Ys whose Status is 0: the
// middle 98 % of them with a quarter of their spread around, widened to the
// extremes when those are no further, and a margin; a pole's huge values do
// not flatten the rest. Never empty; its ends within a quarter of the largest
// extended real.
Range AutoRange(std::span<const long double> ys, std::span<const std::uint16_t> status);

// The ends a range may have: beyond, the width of a range would leave the
// extended range.
inline constexpr long double kFarthestEnd = std::numeric_limits<long double>::max() / 4;
// The narrowest width the plot splits into pixels about Middle: 1e-15 of
// it, and never below 1e6 times the smallest normal extended value.
long double NarrowestWidth(long double middle);

// Whether the plot shows Range as it is, or why Sane would change it.
enum class RangeFit { Shown, NotFinite, Empty, TooWide, TooNarrow };
RangeFit Fit(Range range);

// A range as wide as Wanted, moved or widened so that it is never empty nor
// wider than the extended range allows to map; Wanted itself when it fits.
Range Sane(Range wanted);

// Ticks: multiples of a step of 1, 2 or 5 times a power of ten, about
// Target of them within the range.
struct Ticks {
  long double step = 1;
  std::vector<long double> values;
};
Ticks NiceTicks(Range range, int target);

// A tick's label: as few digits as the step needs, fixed notation from 1e-4
// to 1e6 and "1.5E12" beyond, a comma for the decimal point when asked.
std::string TickText(long double value, long double step, long double magnitude, bool decimalComma);
// All the labels of Ticks, sharing one notation.
std::vector<std::string> TickTexts(const Ticks& ticks, bool decimalComma);

// The mapping between values and the pixels of a box (y grows downwards).
// Pixels beyond 1e15 from the origin are held there: a segment towards such
// a point leaves the box at the same place within 1e-8 pixel, and every
// coordinate stays finite.
struct Transform {
  static constexpr long double kFar = 1e15L;
  double left = 0, top = 0, width = 1, height = 1;
  Range x{0, 1}, y{0, 1};

  long double PixelX(long double v) const noexcept { return Held(left + (v - x.lo) / x.Width() * width); }
  long double PixelY(long double v) const noexcept { return Held(top + height - (v - y.lo) / y.Width() * height); }
  long double ValueX(long double px) const noexcept { return x.lo + (px - left) / width * x.Width(); }
  long double ValueY(long double py) const noexcept { return y.lo + (top + height - py) / height * y.Width(); }

private:
  static long double Held(long double p) noexcept { return p < -kFar ? -kFar : p > kFar ? kFar : p; }
};

// Clips the segment (x0, y0)-(x1, y1) to the box [left, right] x [top,
// bottom]; false when nothing of it lies inside. Coordinates may be huge.
bool ClipSegment(long double& x0, long double& y0, long double& x1, long double& y1, long double left, long double top,
                 long double right, long double bottom);

} // namespace trace
