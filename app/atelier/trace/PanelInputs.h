// What both panels share: the expression, names and values of the window,
// the variable chosen among the names, and numbers typed in their fields.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QString>

#include "frontend/Function.h"

namespace trace {

// The window's three inputs and the variable to vary.
class PanelInputs {
public:
  // True when anything changed. Extended: the engine reads the extended language.
  bool Set(const QString& expression, const QString& names, const QString& values, bool extended);
  // Fills Box with the names, keeping the chosen one when it is still there
  // (any letter case), else the first.
  void FillVariables(QComboBox& box) const;
  frontend::FunctionInput Input(int variable, bool decimalComma) const;
  const QString& Expression() const noexcept { return FExpression; }
  const QString& Names() const noexcept { return FNames; }

private:
  QString FExpression, FNames, FValues;
  bool FExtended = false;
};

// The widgets both panels build alike.
QComboBox* NewVariableBox();
// A field for a number, wide enough for the window's 15 digits.
QLineEdit* NewNumberField(const QString& text, const QString& accessibleName);
QLabel* NewLabel(const QString& text, QWidget* buddy);
// The line under a panel telling what went wrong: wrapped, with room for two
// lines whatever it says, so that the panel neither widens nor jumps while
// a person types.
QLabel* NewStatusLabel(const QString& accessibleName);
// An action of Owner, its shortcut working wherever the focus is within it.
QAction* NewAction(QWidget* owner, const QString& text, const QKeySequence& keys, const QString& name);

// The number in Field, read with the decimal comma or not; marks the field
// (red text, a tooltip) when it is not a number.
bool ReadField(QLineEdit& field, bool decimalComma, long double& value);
// Writes Value into Field as the window writes numbers.
void WriteField(QLineEdit& field, long double value, bool decimalComma);

} // namespace trace
