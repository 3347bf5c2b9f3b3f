// The panel "Tableau": x and f(x) from a start, by a step, for a number of
// rows (a million scroll at once: only the rows shown are computed), the
// errors in place; the selection copied as text, the whole table exported
// as CSV.
#pragma once

#include <QWidget>

#include "PanelInputs.h"
#include "ValueTableModel.h"

class QComboBox;
class QItemSelection;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableView;

namespace trace {

class TablePanel : public QWidget {
  Q_OBJECT

public:
  explicit TablePanel(QWidget* parent = nullptr);

  // Extended: the expression is read in the extended language.
  void SetInput(const QString& expression, const QString& names, const QString& values, bool extended = false);
  void SetDecimalComma(bool on);
  // The grid; false (nothing changed) when the step is not a positive or
  // negative number or the count is out of bounds.
  bool SetGrid(long double start, long double step, qint64 count);
  void SetVariable(int index);
  // The variable chosen (by name) and the grid in use, to be remembered.
  QString VariableName() const;
  long double Start() const noexcept { return FModel.Start(); }
  long double Step() const noexcept { return FModel.Step(); }
  qint64 Count() const noexcept { return FModel.Count(); }

  ValueTableModel* Model() noexcept { return &FModel; }
  QTableView* View() const noexcept { return FView; }
  QString StatusText() const;

  // The selected cells as text: a line per row, cells separated by tabs.
  QString SelectionText() const;
  void CopySelection() const;
  // The whole table as CSV, the header naming the variable and the expression.
  bool ExportCsv(const QString& file, QString& error) const;

private:
  void Refresh();
  void ReadGrid();
  void ExportDialog();

  PanelInputs FInputs;
  bool FDecimalComma = false;
  ValueTableModel FModel;
  QComboBox* FVariable;
  QLineEdit* FStart;
  QLineEdit* FStep;
  QSpinBox* FCount;
  QTableView* FView;
  QLabel* FStatus;
};

} // namespace trace
