/*
 * Serves a two-column Qt table of x and f(x) whose values are worked out only when a cell is read.
 * Setting the function or the grid resets the model and drops the cached blocks; data() then goes
 * through CellText and CellOk to BlockOf, which finds or evaluates the block holding the row.
 * These const reads change the cache, clock and counter without a lock, so one model must be read
 * from one thread at a time.
 */
#include "ValueTableModel.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

#include "PlotRenderer.h"
#include "frontend/Numbers.h"

namespace trace {

ValueTableModel::ValueTableModel(QObject* parent) : QAbstractTableModel(parent) {
  FBlocks.reserve(kKeptBlocks); // a block handed out stays where it is
}

void ValueTableModel::Forget() {
  // clear() keeps the capacity reserved by the constructor, so later blocks are still added
  // without moving the others.
  FBlocks.clear();
  FEvaluated = 0;
}

bool ValueTableModel::SetFunction(const frontend::FunctionInput& input) {
  beginResetModel();
  // Done inside the reset because rowCount() depends on whether the function is ready.
  const bool ok = FFunction.Prepare(input);
  Forget();
  endResetModel();
  return ok;
}

void ValueTableModel::SetGrid(long double start, long double step, qint64 count) {
  beginResetModel();
  FStart = start;
  FStep = step;
  // The upper bound also keeps the later casts of FCount to int in range.
  FCount = std::clamp<qint64>(count, 0, kMaxRows);
  Forget();
  endResetModel();
}

void ValueTableModel::SetDecimalComma(bool on) {
  if (on == FDecimalComma) return;
  FDecimalComma = on;
  // Blocks hold numbers, not text, so a new format needs a repaint but no evaluation.
  if (FCount > 0) emit dataChanged(index(0, 0), index(static_cast<int>(FCount) - 1, 1));
}

// The reference holds until a later call reuses the block or Forget() runs. Row 1000 is in block
// 3, which starts at row 768, at position 232.
const ValueTableModel::Block& ValueTableModel::BlockOf(qint64 row) const {
  const qint64 b = row / kBlockRows;
  ++FClock;
  for (Block& block : FBlocks)
    if (block.index == b) {
      block.used = FClock;
      return block;
    }
  // A new block, in place of the one used longest ago when all are taken.
  Block* block = nullptr;
  if (static_cast<int>(FBlocks.size()) < kKeptBlocks) {
    block = &FBlocks.emplace_back();
  } else {
    block = &*std::min_element(FBlocks.begin(), FBlocks.end(),
                               [](const Block& a, const Block& c) { return a.used < c.used; });
    // Status codes refer to this block's own messages, so the old ones go with the old rows.
    block->messages.Clear();
  }
  block->index = b;
  block->used = FClock;
  const qint64 first = b * kBlockRows;
  // The last block may be short: with 1000 rows, block 3 holds 232.
  const auto n = static_cast<std::size_t>(std::min<qint64>(kBlockRows, FCount - first));
  std::vector<long double> xs(n);
  for (std::size_t i = 0; i < n; ++i) xs[i] = X(first + static_cast<qint64>(i));
  block->ys.assign(n, 0.0L);
  block->status.assign(n, frontend::MessageTable::Ok);
  FFunction.Evaluate(xs, block->ys, block->status, block->messages);
  FEvaluated += n;
  return *block;
}

bool ValueTableModel::CellOk(qint64 row) const {
  const Block& block = BlockOf(row);
  return block.status[static_cast<std::size_t>(row % kBlockRows)] == frontend::MessageTable::Ok;
}

std::string ValueTableModel::CellText(qint64 row, int column) const {
  if (column == 0) return frontend::NumberText(X(row), FDecimalComma);
  const Block& block = BlockOf(row);
  const auto i = static_cast<std::size_t>(row % kBlockRows);
  return block.status[i] == frontend::MessageTable::Ok ? frontend::NumberText(block.ys[i], FDecimalComma)
                                                       : block.messages.Text(block.status[i]);
}

std::string ValueTableModel::HeaderText(int column) const {
  return column == 0 ? FFunction.VariableName() : FFunction.Input().expression;
}

int ValueTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !FFunction.Ready() ? 0 : static_cast<int>(FCount);
}

int ValueTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant ValueTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const qint64 row = index.row();
  switch (role) {
  case Qt::DisplayRole:
  case Qt::ToolTipRole:
  case Qt::AccessibleTextRole:
    // Only a failed f(x) cell has a tooltip, its error text; testing the column first spares x
    // cells an evaluation.
    if (role == Qt::ToolTipRole && (index.column() == 0 || CellOk(row))) return {};
    return QString::fromStdString(CellText(row, index.column()));
  case Qt::TextAlignmentRole:
    return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter) |
                               (index.column() == 1 && !CellOk(row) ? Qt::AlignLeft : Qt::AlignRight));
  case Qt::ForegroundRole:
    if (index.column() == 1 && !CellOk(row))
      return IsDark(QGuiApplication::palette()) ? QColor(0xff, 0x7a, 0x7a) : QColor(0xc6, 0x28, 0x28);
    return {};
  default:
    return {};
  }
}

QVariant ValueTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  const QString text = QString::fromStdString(HeaderText(section));
  if (role == Qt::DisplayRole && section == 1) return text.isEmpty() ? QStringLiteral("f") : text;
  return text;
}

} // namespace trace
