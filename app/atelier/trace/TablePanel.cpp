/*
 * Lays out the controls of a table of values and keeps a ValueTableModel in step with them. Edits
 * of the start, step or count pass through ReadGrid, which gives the model its grid and then calls
 * Refresh; a changed expression, variable or decimal comma goes to Refresh, which gives the model
 * its function and writes the status line. Copying and exporting take their text from the model,
 * the view supplying only the selection. FDecimalComma governs reading, writing and exporting
 * alike, so the fields are rewritten when it changes.
 */
#include "TablePanel.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <map>

#include "Csv.h"
#include "FlowLayout.h"
#include "frontend/Csv.h"

namespace trace {

TablePanel::TablePanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Tableau"));
  setAccessibleName(QStringLiteral("Tableau"));
  FVariable = NewVariableBox();
  FStart = NewNumberField(QStringLiteral("-10"), QStringLiteral("Début"));
  FStep = NewNumberField(QStringLiteral("0.5"), QStringLiteral("Pas"));
  FCount = new QSpinBox;
  FCount->setRange(1, static_cast<int>(ValueTableModel::kMaxRows));
  FCount->setValue(41);
  FCount->setAccessibleName(QStringLiteral("Nombre de lignes"));
  FView = new QTableView;
  FView->setModel(&FModel);
  FView->setAccessibleName(QStringLiteral("Table des valeurs"));
  // One fixed height taken from the font, so that no row has to be measured by its contents,
  // however many there are.
  FView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FView->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  FView->verticalHeader()->hide();
  FView->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  FView->horizontalHeader()->setStretchLastSection(true);
  FView->horizontalHeader()->setDefaultSectionSize(
      fontMetrics().horizontalAdvance(QStringLiteral("-0.00000000000000E-0000")));
  FView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FView->setWordWrap(false);
  FStatus = NewStatusLabel(QStringLiteral("État du tableau"));

  auto* copy = new QAction(QStringLiteral("&Copier"), this);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  copy->setObjectName(QStringLiteral("copier"));
  FView->addAction(copy); // Ctrl+C in the table; the fields keep their own
  connect(copy, &QAction::triggered, this, &TablePanel::CopySelection);
  auto* copyButton = new QToolButton;
  copyButton->setText(QStringLiteral("&Copier"));
  copyButton->setAccessibleName(QStringLiteral("Copier la sélection"));
  copyButton->setToolTip(QStringLiteral("Copier la sélection (%1 dans le tableau)")
                             .arg(QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText)));
  connect(copyButton, &QToolButton::clicked, this, &TablePanel::CopySelection);
  QAction* exportAction = NewAction(this, QStringLiteral("Exporter C&SV…"),
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), QStringLiteral("exporter valeurs"));
  connect(exportAction, &QAction::triggered, this, &TablePanel::ExportDialog);
  auto* exportButton = new QToolButton;
  exportButton->setDefaultAction(exportAction);
  exportButton->setAccessibleName(QStringLiteral("Exporter CSV"));

  // Their letters differ from the window's and the plot's: all can be shown
  // at once. On a narrow panel they go on to further lines.
  auto* controls = new FlowLayout;
  controls->addWidget(NewGroup({NewLabel(QStringLiteral("Varia&ble"), FVariable), FVariable}));
  controls->addWidget(NewGroup({NewLabel(QStringLiteral("Déb&ut"), FStart), FStart}));
  controls->addWidget(NewGroup({NewLabel(QStringLiteral("P&as"), FStep), FStep}));
  controls->addWidget(NewGroup({NewLabel(QStringLiteral("No&mbre"), FCount), FCount}));
  controls->addWidget(copyButton);
  controls->addWidget(exportButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(FView, 1);
  layout->addWidget(FStatus);

  connect(FVariable, &QComboBox::currentIndexChanged, this, &TablePanel::Refresh);
  connect(FStart, &QLineEdit::editingFinished, this, &TablePanel::ReadGrid);
  connect(FStep, &QLineEdit::editingFinished, this, &TablePanel::ReadGrid);
  connect(FCount, &QSpinBox::valueChanged, this, &TablePanel::ReadGrid);
  // Carries the initial texts into the model, as the connections above react only to later
  // changes: 41 rows from -10 by 0.5 end at 10.
  ReadGrid();
}

void TablePanel::SetInput(const QString& expression, const QString& names, const QString& values, bool extended) {
  if (!FInputs.Set(expression, names, values, extended)) return;
  // The box is refilled before Refresh, which reads its current index.
  FInputs.FillVariables(*FVariable);
  Refresh();
}

void TablePanel::SetDecimalComma(bool on) {
  if (on == FDecimalComma) return;
  long double start = 0, step = 0;
  // Both fields are read under the old convention, before the flag changes, and written back under
  // the new one: 0.5 becomes 0,5. If either cannot be read, both keep the text as typed.
  const bool valid = ReadField(*FStart, FDecimalComma, start) && ReadField(*FStep, FDecimalComma, step);
  FDecimalComma = on;
  if (valid) {
    WriteField(*FStart, start, on);
    WriteField(*FStep, step, on);
  }
  FModel.SetDecimalComma(on);
  Refresh(); // the values are read with the comma too
}

void TablePanel::SetVariable(int index) { FVariable->setCurrentIndex(index); }

QString TablePanel::VariableName() const { return FVariable->currentText(); }

bool TablePanel::SetGrid(long double start, long double step, qint64 count) {
  // Checked before any field is written, so that a refusal leaves the fields and the model as they
  // were. A negative step passes; zero, infinities and NaN do not.
  if (!std::isfinite(start) || !std::isfinite(step) || step == 0 || count < 1 || count > ValueTableModel::kMaxRows)
    return false;
  WriteField(*FStart, start, FDecimalComma);
  WriteField(*FStep, step, FDecimalComma);
  {
    // Without the blocker a changed count would emit valueChanged and run ReadGrid once more,
    // ahead of the call below.
    const QSignalBlocker block(FCount);
    FCount->setValue(static_cast<int>(count));
  }
  ReadGrid();
  return true;
}

void TablePanel::ReadGrid() {
  long double start = 0, step = 0;
  const bool startOk = ReadField(*FStart, FDecimalComma, start);
  const bool stepOk = ReadField(*FStep, FDecimalComma, step) && step != 0;
  // On failure the model is not touched: it keeps the last accepted grid, which Start, Step and
  // Count go on returning. A new row count also waits until both fields can be read.
  if (!startOk || !stepOk) {
    FStatus->setText(QStringLiteral("Début et pas : deux nombres, le pas non nul"));
    return;
  }
  FModel.SetGrid(start, step, FCount->value());
  Refresh();
}

void TablePanel::Refresh() {
  const bool ok = FModel.SetFunction(FInputs.Input(FVariable->currentIndex(), FDecimalComma));
  // A blank expression leaves the status empty even if the model refuses it: nothing typed yet is
  // not shown as an error.
  FStatus->setText(ok || FInputs.Expression().trimmed().isEmpty() ? QString() : QString::fromStdString(FModel.Error()));
}

QString TablePanel::StatusText() const { return FStatus->text(); }

QString TablePanel::SelectionText() const {
  // The selected rows in order, each with the columns selected anywhere;
  // read from the ranges, not cell by cell, so that a whole million-row
  // selection costs what writing it costs.
  const QItemSelection selection = FView->selectionModel()->selection();
  // Ranges with the same top row share an entry that keeps the larger bottom; ranges that overlap
  // otherwise are sorted out by "done" in the loop below.
  std::map<int, int> rows; // first row -> last row, merged below
  // Both start outside the columns 0 and 1, on the wrong side, so that the first range replaces
  // them. With no selection the map stays empty and so does the text.
  int firstColumn = 2, lastColumn = -1;
  for (const QItemSelectionRange& r : selection) {
    auto [at, inserted] = rows.emplace(r.top(), r.bottom());
    if (!inserted) at->second = std::max(at->second, r.bottom());
    firstColumn = std::min(firstColumn, r.left());
    lastColumn = std::max(lastColumn, r.right());
  }
  // Tries the ranges one after another, so its cost grows with their number; the loop avoids it
  // when there is a single range.
  const auto selected = [&](int row, int column) {
    return std::any_of(selection.begin(), selection.end(), [&](const QItemSelectionRange& r) {
      return row >= r.top() && row <= r.bottom() && column >= r.left() && column <= r.right();
    });
  };
  std::string text;
  int done = -1; // the last row written
  for (const auto& [top, bottom] : rows) {
    // Starting after the last row written keeps a row from appearing twice: for rows 2 to 5 and 4
    // to 8, the second pass starts at 6.
    for (int row = std::max(top, done + 1); row <= bottom; ++row) {
      for (int column = firstColumn; column <= lastColumn; ++column) {
        if (column > firstColumn) text.push_back('\t');
        // A cell inside the columns covered but not itself selected leaves an empty field, its tab
        // kept, so that the columns still line up when pasted.
        if (selection.size() == 1 || selected(row, column)) text += FModel.CellText(row, column);
      }
      text.push_back('\n');
      done = row;
    }
  }
  return QString::fromStdString(text);
}

void TablePanel::CopySelection() const { QApplication::clipboard()->setText(SelectionText()); }

bool TablePanel::ExportCsv(const QString& file, QString& error) const {
  // No rows, no file: the model's own error is reported when it has one, the general message
  // otherwise.
  if (FModel.rowCount() == 0) {
    error =
        FModel.Error().empty() ? QStringLiteral("aucune valeur à exporter") : QString::fromStdString(FModel.Error());
    return false;
  }
  const char separator = frontend::CsvSeparator(FDecimalComma);
  const qint64 count = FModel.rowCount();
  // Lives outside the callback, like the fields below, because it must persist from one call to
  // the next: it is the next row to write.
  qint64 next = -1; // -1: the header
  std::vector<std::string> fields(2);
  return WriteTextFile(
      file,
      [&](std::string& out) {
        if (next < 0) {
          fields = {FModel.HeaderText(0), FModel.HeaderText(1)};
          frontend::AppendCsvRecord(out, fields, separator);
          next = 0;
        }
        // Each call appends at most 4096 rows, so the text is never built whole here. With 5000
        // rows, the first call gives the header and rows 0 to 4095 and returns true; the second
        // gives 4096 to 4999 and returns false.
        for (const qint64 end = std::min(next + 4096, count); next < end; ++next) {
          fields[0] = FModel.CellText(next, 0);
          fields[1] = FModel.CellText(next, 1);
          frontend::AppendCsvRecord(out, fields, separator);
        }
        return next < count;
      },
      error);
}

void TablePanel::ExportDialog() {
  const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Exporter le tableau"),
                                                    QStringLiteral("tableau.csv"), QStringLiteral("CSV (*.csv)"));
  QString error;
  // A cancelled dialog gives an empty name: nothing is written and the status stays.
  if (!file.isEmpty() && !ExportCsv(file, error)) FStatus->setText(error);
}

} // namespace trace
