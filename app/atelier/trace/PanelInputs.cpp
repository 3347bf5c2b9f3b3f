/*
 * Holds the texts a panel plots from, and builds and reads the panel's widgets. Set stores the
 * texts and tells whether they changed, FillVariables offers the names in a box, and Input packs
 * the same texts with the chosen index for the engine. ReadField and WriteField convert between a
 * field's text and a number, and need the same decimalComma to understand each other.
 */
#include "PanelInputs.h"

#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStringList>

#include "Export.h"
#include "PlotRenderer.h"
#include "frontend/Numbers.h"

namespace trace {

bool PanelInputs::Set(const QString& expression, const QString& names, const QString& values, bool extended) {
  if (expression == FExpression && names == FNames && values == FValues && extended == FExtended) return false;
  FExpression = expression;
  FNames = names;
  FValues = values;
  FExtended = extended;
  return true;
}

void PanelInputs::FillVariables(QComboBox& box) const {
  const QString chosen = box.currentText();
  const QStringList list = FNames.split(QRegularExpression(QStringLiteral("[ \\r\\n]+")), Qt::SkipEmptyParts);
  QStringList shown;
  for (int i = 0; i < box.count(); ++i) shown << box.itemText(i);
  // An unchanged list leaves the box and its selection alone. The comparison is exact, so a change
  // of letter case is enough to refill it.
  if (shown == list) return;
  // Refilling would signal changes of index along the way. Nothing is signalled even when the
  // choice falls back to the first name, so a caller that depends on it has to read the box
  // afterwards.
  const QSignalBlocker block(&box);
  box.clear();
  box.addItems(list);
  // X chosen before, with names now a x, selects index 1. The index is used on the list split
  // above, so both ways of splitting the names have to agree.
  const int keep = chosen.isEmpty() ? -1 : VariableIndex(FNames, chosen);
  box.setCurrentIndex(keep >= 0 ? keep : 0);
}

frontend::FunctionInput PanelInputs::Input(int variable, bool decimalComma) const {
  return {FExpression.toStdString(), FNames.toStdString(), FValues.toStdString(), variable, decimalComma, FExtended};
}

QComboBox* NewVariableBox() {
  auto* box = new QComboBox;
  box->setAccessibleName(QStringLiteral("Variable"));
  box->setMinimumContentsLength(4);
  return box;
}

QLineEdit* NewNumberField(const QString& text, const QString& accessibleName) {
  auto* field = new QLineEdit(text);
  field->setAccessibleName(accessibleName);
  // Both limits are measured in the field's own font, so they follow its size.
  field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("-0.000000000000000")));
  field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("-1000000")));
  return field;
}

QLabel* NewLabel(const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text);
  label->setBuddy(buddy);
  return label;
}

QLabel* NewStatusLabel(const QString& accessibleName) {
  auto* label = new QLabel;
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setAccessibleName(accessibleName);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setMinimumHeight(2 * label->fontMetrics().lineSpacing());
  return label;
}

QAction* NewAction(QWidget* owner, const QString& text, const QKeySequence& keys, const QString& name) {
  auto* action = new QAction(text, owner);
  action->setShortcut(keys);
  // This context covers the widgets the action is added to, which is why addAction is needed below
  // besides the parent.
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  action->setObjectName(name);
  // The mnemonic mark and the ellipsis are dropped: &Export… on Ctrl+E reads Export (Ctrl+E).
  action->setToolTip(QStringLiteral("%1 (%2)").arg(QString(text).remove(QLatin1Char('&')).remove(QStringLiteral("…")),
                                                   keys.toString(QKeySequence::NativeText)));
  owner->addAction(action);
  return action;
}

bool ReadField(QLineEdit& field, bool decimalComma, long double& value) {
  const bool ok = frontend::TryReadValue(field.text().toStdString(), decimalComma, value);
  // Starting from the parent's palette clears the red of an earlier call once the text is a number
  // again.
  QPalette palette = field.parentWidget() ? field.parentWidget()->palette() : field.palette();
  if (!ok) palette.setColor(QPalette::Text, IsDark(palette) ? QColor(0xff, 0x7a, 0x7a) : QColor(0xc6, 0x28, 0x28));
  field.setPalette(palette);
  field.setToolTip(ok ? QString() : QStringLiteral("Ce n'est pas un nombre"));
  return ok;
}

void WriteField(QLineEdit& field, long double value, bool decimalComma) {
  // setText emits textChanged, as typing does, but not textEdited.
  field.setText(QString::fromStdString(frontend::NumberText(value, decimalComma)));
}

} // namespace trace
