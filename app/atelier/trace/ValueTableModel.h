// The table of values: x and f(x) for x = start + i * step, i from 0 to
// count - 1, computed only for the rows asked for, a block at a time through
// the engine's row run, the last blocks kept.
#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/Function.h"

namespace trace {

class ValueTableModel : public QAbstractTableModel {
  Q_OBJECT

public:
  static constexpr int kBlockRows = 256;
  static constexpr int kKeptBlocks = 64;
  static constexpr qint64 kMaxRows = 10'000'000; // a taller view outgrows the pixels Qt counts in int

  explicit ValueTableModel(QObject* parent = nullptr);

  // The function tabulated; false (an empty table) when it cannot be prepared.
  bool SetFunction(const frontend::FunctionInput& input);
  void SetGrid(long double start, long double step, qint64 count);
  void SetDecimalComma(bool on);
  const std::string& Error() const noexcept { return FFunction.Error(); }

  long double Start() const noexcept { return FStart; }
  long double Step() const noexcept { return FStep; }
  qint64 Count() const noexcept { return FCount; } // the grid's, whether the function is ready or not
  long double X(qint64 row) const noexcept { return FStart + static_cast<long double>(row) * FStep; }
  // A cell as shown, copied and exported: the number in the window's format,
  // or the row's error in the f(x) column.
  std::string CellText(qint64 row, int column) const;
  bool CellOk(qint64 row) const;
  // The header: the variable's name, then the expression.
  std::string HeaderText(int column) const;
  // Rows evaluated since the function or the grid last changed.
  std::size_t RowsEvaluated() const noexcept { return FEvaluated; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  struct Block {
    qint64 index = -1;
    std::uint64_t used = 0;
    std::vector<long double> ys;
    std::vector<std::uint16_t> status;
    frontend::MessageTable messages;
  };
  const Block& BlockOf(qint64 row) const;
  void Forget();

  mutable frontend::Function FFunction;
  mutable std::vector<Block> FBlocks;
  mutable std::uint64_t FClock = 0;
  mutable std::size_t FEvaluated = 0;
  long double FStart = 0, FStep = 1;
  qint64 FCount = 0;
  bool FDecimalComma = false;
};

} // namespace trace
