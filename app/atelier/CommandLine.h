// The Atelier's command line: the window (Qt's own options pass through),
// --help and --version (answered before any display is opened), or --export,
// which draws the plot of an expression into a PNG or SVG file without a
// window:
//   polonaise-atelier --export FILE EXPRESSION NAMES [VALUES] --var VAR --range A:B
//                     [--size WxH] [--decimal-comma] [--etendu | --standard]
#pragma once

#include <QString>
#include <QStringList>

namespace atelier {

struct TCommandLine {
  enum class TMode { Window, Help, Version, Export, Usage };
  TMode Mode = TMode::Window;
  QString Error; // Usage: what is wrong, in French

  // Export.
  QString File;
  QString Expression, Names, Values;
  QString Variable;
  long double From = 0, To = 0;
  int Width = 800, Height = 500;
  bool DecimalComma = false;
  bool Extended = true; // the extended language, as in the window by default; --standard turns it off

  static constexpr int MinWidth = 100, MinHeight = 80, MaxSide = 20000;
};

// Reads Arguments (the program's name left out, UTF-8 decoded).
TCommandLine ParseCommandLine(const QStringList& arguments);

// The text of --help.
QString CommandLineHelp();

} // namespace atelier
