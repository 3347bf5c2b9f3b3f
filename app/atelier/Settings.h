// What the Atelier remembers from one run to the next (QSettings, by default
// ~/.config/polonaise/atelier.conf): the three inputs, the window's geometry
// and panels, and the options.
#pragma once

#include <QByteArray>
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

class TSettings {
public:
  TSettings();                                // the user's settings
  explicit TSettings(const QString& iniPath); // a file of its own (tests)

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
  void Sync() { FSettings->sync(); }

private:
  std::unique_ptr<QSettings> FSettings;
};

} // namespace atelier
