// The panel "Pile": one row per token of the expression, the operation an
// operator did with the values it took ("312 / 26 = 12"), the stack depth
// and the top values after it, for the values of the last calculation; the
// row of the failing token marked. Rows are worked out a block at a time, when a
// view first asks for them. Beyond EagerTokens tokens a block asked for is
// worked out only once the expression has not changed for FillDelay ms: a
// keystroke never waits for it, and typing at any pace skips it.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QTimer>

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "Calculation.h"
#include "Tokens.h"

namespace atelier {

class TStepModel : public QAbstractTableModel {
  Q_OBJECT

public:
  static constexpr int ShownValues = 4;     // the top values shown, top first
  static constexpr int BlockRows = 256;     // rows worked out together
  static constexpr int EagerTokens = 10000; // up to this, rows are worked out at once
  static constexpr int FillDelay = 25;      // ms of quiet before rows are worked out beyond it
  static constexpr int MaxOperands = 3;     // of any word (si)
  enum Column { TokenColumn, OperationColumn, DepthColumn, TopColumn, ColumnCount = TopColumn + ShownValues };
  // Roles beyond Qt's: whether a row is the failing one, whether it ran.
  enum Role { FailingRole = Qt::UserRole + 1, RanRole };

  explicit TStepModel(QObject* parent = nullptr);
  ~TStepModel() override;

  // Shows the steps of Calculation's last outcome for Expression; the
  // calculation must stay alive (its engine replays the steps) until the
  // next call.
  void SetCalculation(const QString& expression, TCalculation* calculation, bool decimalComma);

  int FailingRow() const { return FFailingRow; }
  const std::vector<TToken>& Tokens() const { return FTokens; }
  // The row of the token at a cursor position (-1: none).
  int RowAt(qsizetype position) const { return TokenAt(FTokens, position); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // Works out every block still pending (tests and the benchmark use it).
  void FillPending();

private:
  struct Row {
    int Depth = 0;
    bool Ran = false; // the values are known (false: depth from the tokens alone, or not reached)
    bool Reached = false;
    std::array<long double, ShownValues> Top{}; // Top[0] is the top of the stack
    // The values the step took, the one pushed last first (the stack before it).
    std::array<long double, MaxOperands> Operands{};
    int OperandCount = 0;
  };
  // How an operator writes its operation: its infix text over placeholders
  // and where each operand goes in it (empty: it shows none, as dup).
  struct Form {
    QString Text;
    std::array<qsizetype, MaxOperands> At{};
    int Operands = 0;
  };
  struct Block {
    std::vector<Row> Rows;
  };

  const Row* RowData(int row) const;
  void Fill(int block) const;
  void FillByRunning(int block) const;
  void FillFromTokens(int block) const;
  void Schedule(int block) const;
  const Form& FormOf(const QString& token) const;
  QString OperationText(int row, const Row& r, int digits) const;

  QString FExpression;
  std::vector<TToken> FTokens;
  TCalculation* FCalculation = nullptr;
  TOutcome FOutcome;
  bool FDecimalComma = false;
  int FFailingRow = -1;
  bool FStepFailed = false; // the failing row's step did not complete (an error or fault at a token)
  bool FReplayable = false; // the values are known: the engine runs the steps again

  mutable std::vector<std::unique_ptr<Block>> FBlocks;
  mutable std::vector<int> FDepthBefore; // depth before each block's first token, from the tokens alone
  mutable std::vector<bool> FScheduled;
  mutable QTimer FFillTimer;
  mutable std::map<QString, Form> FForms; // by operator token, for the language of the calculation
  bool FExtended = false;
  void FillScheduled();
};

} // namespace atelier
