// What the Atelier remembers from one run to the next (QSettings, by default
// ~/.config/polonaise/atelier.conf): the three inputs, the window's geometry
// and panels, and the options. The decimal comma is on by default where the
// locale writes numbers with one, and remembered once the user changes it.
#pragma once

#include <QByteArray>
#include <QLocale>
#include <QSettings>
#include <QString>

#include <memory>

#include "Calculation.h"
#include "Theme.h"

namespace atelier {

struct TInputs {
  QString Expression = QStringLiteral("6 y 2 + 312 / - 12 +");
  QString Names = QStringLiteral("x y");
  QString Values = QStringLiteral("2 24");
};

// The choices made in the panels "Tracé" and "Tableau": the variable (by
// name; empty: the first), the plot's range and points, the table's grid.
// Numbers as read back, unchecked: the panels refuse what they cannot use.
struct TTraceState {
  QString Variable;
  long double From = -10, To = 10;
  int Points = 2000;
  QString TableVariable;
  long double Start = -10, Step = 0.5L;
  qint64 Count = 41;
};

class TSettings {
public:
  TSettings(); // the user's settings, the system's locale
  // A file of its own and a locale of its own (tests).
  explicit TSettings(const QString& iniPath, const QLocale& locale = QLocale::c());

  TInputs Inputs() const;
  void SetInputs(const TInputs& inputs);
  TOptions Options() const; // digits clamped to 15..21
  void SetOptions(const TOptions& options);
  TTheme Theme() const;
  void SetTheme(TTheme theme);
  QByteArray Geometry() const;
  void SetGeometry(const QByteArray& geometry);
  QByteArray WindowState() const;
  void SetWindowState(const QByteArray& state);
  TTraceState TraceState() const; // what cannot be read is the default
  void SetTraceState(const TTraceState& state);
  // Writes what changed; false, with the reason in French, when the file
  // cannot be written.
  bool Sync(QString& reason);
  // False, with the reason, when the file cannot be written (a read-only
  // atelier.ini): the choices of the session would be lost.
  bool Writable(QString& reason) const;

private:
  std::unique_ptr<QSettings> FSettings;
  bool FCommaByDefault = false; // the locale's decimal separator is a comma
};

} // namespace atelier
