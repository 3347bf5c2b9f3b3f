/*
 * Derives the colours of keywords, variables, errors and marks from whatever palette is in use,
 * and builds the light and dark palettes. Foregrounds come from a search over lightness that stops
 * once the contrast ratio is high enough, its direction set by whether the palette is dark;
 * backgrounds blend such a colour into the palette's base. Nothing is kept between calls, so a
 * changed palette takes effect the next time a colour is asked for.
 */
#include "Theme.h"

#include <algorithm>
#include <cmath>

namespace atelier {
namespace {

// A hue at the lightness nearest the middle that stands out against the
// palette's base and window (a contrast of at least 4.5, as for body text).
QColor Hue(int hue, int saturation, const QPalette& palette) {
  const QColor base = palette.color(QPalette::Base), window = palette.color(QPalette::Window);
  const bool dark = IsDark(palette);
  // Starting in the middle, lightness climbs in a dark palette (128, 132 up to 252) and falls in a
  // light one (128, 124 down to 0), so the first colour that passes is the least extreme one.
  for (int lightness = 128; lightness >= 0 && lightness <= 255; lightness += dark ? 4 : -4) {
    const QColor c = QColor::fromHsl(hue, saturation, lightness);
    // The smaller of the two contrasts decides, so the colour can be drawn on either background.
    if (std::min(Contrast(c, base), Contrast(c, window)) >= 4.6) return c;
  }
  // No lightness passed against both backgrounds, as can happen when base and window lie far
  // apart.
  return palette.color(QPalette::Text);
}

// Colour blended over the base: a tint that keeps the text readable.
QColor Tint(const QColor& colour, const QPalette& palette, qreal amount) {
  const QColor base = palette.color(QPalette::Base);
  // Each channel moves from the base towards the colour: amount 0 gives the base, 1 the colour
  // itself. A channel at 1.0 in the base and 0.5 in the colour becomes 0.86 at amount 0.28.
  return QColor::fromRgbF(base.redF() + (colour.redF() - base.redF()) * amount,
                          base.greenF() + (colour.greenF() - base.greenF()) * amount,
                          base.blueF() + (colour.blueF() - base.blueF()) * amount);
}

} // namespace

double Contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    // Undoes the sRGB curve first, because the weights below apply to linear light.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter. White against
  // black gives 1.05 / 0.05 = 21, and two equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsDark(const QPalette& palette) {
  // Equal lightness counts as light.
  return palette.color(QPalette::Base).lightness() < palette.color(QPalette::Text).lightness();
}

QColor TokenColour(TTokenKind kind, const QPalette& palette) {
  switch (kind) {
  case TTokenKind::Keyword:
    return Hue(215, 200, palette); // blue
  case TTokenKind::Variable:
    return Hue(125, 170, palette); // green
  case TTokenKind::Number:
    return palette.color(QPalette::Text);
  case TTokenKind::Unknown:
    return ErrorColour(palette);
  }
  return palette.color(QPalette::Text);
}

QColor ErrorColour(const QPalette& palette) { return Hue(0, 200, palette); }

QColor ErrorBackground(const QPalette& palette) { return Tint(Hue(0, 220, palette), palette, 0.28); }

QColor MarkBackground(const QPalette& palette) { return Tint(Hue(50, 230, palette), palette, 0.4); }

QPalette PaletteFor(TTheme theme, const QPalette& system) {
  if (theme == TTheme::System) return system;
  QPalette p;
  const bool dark = theme == TTheme::Dark;
  const QColor window = dark ? QColor(45, 45, 48) : QColor(239, 239, 239);
  const QColor base = dark ? QColor(30, 30, 32) : QColor(255, 255, 255);
  const QColor text = dark ? QColor(230, 230, 230) : QColor(20, 20, 20);
  const QColor button = dark ? QColor(55, 55, 58) : QColor(232, 232, 232);
  const QColor highlight = dark ? QColor(60, 110, 180) : QColor(48, 140, 198);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, dark ? QColor(38, 38, 41) : QColor(247, 247, 247));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, dark ? QColor(255, 120, 120) : QColor(200, 0, 0));
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, dark ? QColor(140, 140, 140) : QColor(120, 120, 120));
  p.setColor(QPalette::Link, dark ? QColor(120, 170, 255) : QColor(0, 80, 200));
  p.setColor(QPalette::Light, dark ? QColor(75, 75, 78) : QColor(255, 255, 255));
  p.setColor(QPalette::Midlight, dark ? QColor(65, 65, 68) : QColor(227, 227, 227));
  p.setColor(QPalette::Mid, dark ? QColor(40, 40, 42) : QColor(160, 160, 160));
  p.setColor(QPalette::Dark, dark ? QColor(25, 25, 27) : QColor(160, 160, 160));
  p.setColor(QPalette::Shadow, QColor(0, 0, 0));
  // This has to follow the calls above: setColor without a group writes every group, the disabled
  // one included, and would overwrite these greys.
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, dark ? QColor(120, 120, 120) : QColor(150, 150, 150));
  return p;
}

} // namespace atelier
