#include "Settings.h"

#include <algorithm>

namespace atelier {

TSettings::TSettings()
    : FSettings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("polonaise"),
                                            QStringLiteral("atelier"))) {}

TSettings::TSettings(const QString& iniPath) : FSettings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

TInputs TSettings::Inputs() const {
  TInputs inputs;
  inputs.Expression = FSettings->value(QStringLiteral("saisie/expression"), inputs.Expression).toString();
  inputs.Names = FSettings->value(QStringLiteral("saisie/variables"), inputs.Names).toString();
  inputs.Values = FSettings->value(QStringLiteral("saisie/valeurs"), inputs.Values).toString();
  return inputs;
}

void TSettings::SetInputs(const TInputs& inputs) {
  FSettings->setValue(QStringLiteral("saisie/expression"), inputs.Expression);
  FSettings->setValue(QStringLiteral("saisie/variables"), inputs.Names);
  FSettings->setValue(QStringLiteral("saisie/valeurs"), inputs.Values);
}

TOptions TSettings::Options() const {
  TOptions options;
  options.DecimalComma = FSettings->value(QStringLiteral("options/virgule"), false).toBool();
  bool ok = false;
  const int digits = FSettings->value(QStringLiteral("options/chiffres"), TOptions::MinDigits).toInt(&ok);
  options.Digits = ok ? std::clamp(digits, TOptions::MinDigits, TOptions::MaxDigits) : TOptions::MinDigits;
  return options;
}

void TSettings::SetOptions(const TOptions& options) {
  FSettings->setValue(QStringLiteral("options/virgule"), options.DecimalComma);
  FSettings->setValue(QStringLiteral("options/chiffres"),
                      std::clamp(options.Digits, TOptions::MinDigits, TOptions::MaxDigits));
}

TTheme TSettings::Theme() const {
  const QString theme = FSettings->value(QStringLiteral("options/theme")).toString();
  return theme == QStringLiteral("clair")    ? TTheme::Light
         : theme == QStringLiteral("sombre") ? TTheme::Dark
                                             : TTheme::System;
}

void TSettings::SetTheme(TTheme theme) {
  FSettings->setValue(QStringLiteral("options/theme"), theme == TTheme::Light  ? QStringLiteral("clair")
                                                       : theme == TTheme::Dark ? QStringLiteral("sombre")
                                                                               : QStringLiteral("systeme"));
}

QByteArray TSettings::Geometry() const { return FSettings->value(QStringLiteral("fenetre/geometrie")).toByteArray(); }

void TSettings::SetGeometry(const QByteArray& geometry) {
  FSettings->setValue(QStringLiteral("fenetre/geometrie"), geometry);
}

QByteArray TSettings::WindowState() const { return FSettings->value(QStringLiteral("fenetre/panneaux")).toByteArray(); }

void TSettings::SetWindowState(const QByteArray& state) {
  FSettings->setValue(QStringLiteral("fenetre/panneaux"), state);
}

} // namespace atelier
