// Colours drawn from the palette in use, so that the window reads as well in
// a dark theme as in a light one; and the two palettes the Atelier offers
// besides the desktop's.
#pragma once

#include <QColor>
#include <QPalette>

#include "Tokens.h"

namespace atelier {

enum class TTheme { System, Light, Dark };

// The contrast ratio of two colours, 1 to 21 (as the WCAG define it).
double Contrast(const QColor& a, const QColor& b);

// Whether a palette is dark: its base (where text is typed) darker than its text.
bool IsDark(const QPalette& palette);

// The colour of a token of the expression.
QColor TokenColour(TTokenKind kind, const QPalette& palette);
// Text telling of an error, and the background that marks a failing token or row.
QColor ErrorColour(const QPalette& palette);
QColor ErrorBackground(const QPalette& palette);
// The background that marks a token chosen in the stack panel.
QColor MarkBackground(const QPalette& palette);

// Fusion palettes; System returns the style's own.
QPalette PaletteFor(TTheme theme, const QPalette& system);

} // namespace atelier
