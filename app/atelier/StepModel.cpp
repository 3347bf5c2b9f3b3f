#include "StepModel.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

#include <polonaise/KeywordCatalogue.h>
#include <polonaise/Polonaise_inverse.h>

#include "Theme.h"

namespace atelier {

using polonaise::TPolonaise_inverse;

namespace {

// What a token does to the depth, from its text alone: an operator of one
// operand keeps it, of two lowers it, a word of the extended language leaves
// what it leaves less what it takes, anything else pushes.
int DepthChange(const TTokenClassifier& classifier, QStringView token) {
  const int k = classifier.Opcode(token);
  if (k >= TPolonaise_inverse::KeywordCount) {
    const polonaise::TExtendedWord& w =
        polonaise::ExtendedWords()[static_cast<std::size_t>(k - TPolonaise_inverse::KeywordCount)];
    return w.Results - w.Operands;
  }
  return k <= 0 ? 1 : k > TPolonaise_inverse::LastOneOperandKeyword ? -1 : 0;
}

} // namespace

TStepModel::TStepModel(QObject* parent) : QAbstractTableModel(parent) {
  FFillTimer.setSingleShot(true);
  FFillTimer.setInterval(FillDelay);
  connect(&FFillTimer, &QTimer::timeout, this, &TStepModel::FillScheduled);
}

TStepModel::~TStepModel() = default;

void TStepModel::SetCalculation(const QString& expression, TCalculation* calculation, bool decimalComma) {
  beginResetModel();
  FFillTimer.stop(); // the rows asked for belonged to the calculation before
  FExpression = expression;
  FTokens = SplitTokens(expression);
  FCalculation = calculation;
  FOutcome = calculation->Outcome();
  FDecimalComma = decimalComma;
  const int n = static_cast<int>(FTokens.size());
  FFailingRow = -1;
  FStepFailed = FOutcome.Place == TPlace::Token && FOutcome.Index >= 0 && FOutcome.Index < n;
  if (FStepFailed)
    FFailingRow = FOutcome.Index;
  else if (FOutcome.Place == TPlace::ExpressionEnd && n > 0)
    FFailingRow = n - 1;
  FReplayable = calculation->Replayable() != nullptr;
  const std::size_t blocks = static_cast<std::size_t>((n + BlockRows - 1) / BlockRows);
  FBlocks.clear();
  FBlocks.resize(blocks);
  FScheduled.assign(blocks, false);
  FDepthBefore.assign(1, 0);
  endResetModel();
}

int TStepModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FTokens.size());
}

int TStepModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TStepModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) {
    if (role == Qt::DisplayRole) return section + 1; // the token's number, as the error names it
    return {};
  }
  if (role == Qt::DisplayRole) {
    switch (section) {
    case TokenColumn:
      return QStringLiteral("Jeton");
    case DepthColumn:
      return QStringLiteral("Prof.");
    case TopColumn:
      return QStringLiteral("Sommet");
    default:
      return QStringLiteral("%1e").arg(section - TopColumn + 1);
    }
  }
  if (role == Qt::ToolTipRole) {
    if (section == DepthColumn) return QStringLiteral("Profondeur : le nombre de valeurs sur la pile après le jeton");
    if (section >= TopColumn)
      return section == TopColumn ? QStringLiteral("La valeur au sommet de la pile après le jeton")
                                  : QStringLiteral("La %1e valeur depuis le sommet").arg(section - TopColumn + 1);
  }
  return {};
}

const TStepModel::Row* TStepModel::RowData(int row) const {
  const std::size_t b = static_cast<std::size_t>(row / BlockRows);
  if (!FBlocks[b]) {
    if (static_cast<int>(FTokens.size()) > EagerTokens) {
      Schedule(static_cast<int>(b));
      return nullptr;
    }
    Fill(static_cast<int>(b));
  }
  return &FBlocks[b]->Rows[static_cast<std::size_t>(row % BlockRows)];
}

void TStepModel::Fill(int block) const {
  const int first = block * BlockRows;
  const int count = std::min(BlockRows, static_cast<int>(FTokens.size()) - first);
  auto filled = std::make_unique<Block>();
  filled->Rows.resize(static_cast<std::size_t>(count));
  FBlocks[static_cast<std::size_t>(block)] = std::move(filled);
  if (FReplayable)
    FillByRunning(block);
  else
    FillFromTokens(block);
}

// The engine of the calculation runs again, up to the block's last row: its
// steps give the values bit for bit.
void TStepModel::FillByRunning(int block) const {
  TPolonaise_inverse* engine = FCalculation->Replayable();
  std::vector<Row>& rows = FBlocks[static_cast<std::size_t>(block)]->Rows;
  const int first = block * BlockRows;
  const int last = first + static_cast<int>(rows.size()) - 1;
  if (engine->FError) engine->SetError(0); // the run error is found again
  engine->RunEachStep([&](const TPolonaise_inverse::TStepView& v) {
    const auto put = [&](int r) {
      if (r < first || r > last) return;
      Row& out = rows[static_cast<std::size_t>(r - first)];
      out.Depth = v.Depth;
      out.Ran = out.Reached = true;
      for (int i = 0; i < ShownValues && i < v.Depth; ++i)
        out.Top[static_cast<std::size_t>(i)] = v.Stack[static_cast<std::size_t>(v.Depth - 1 - i)];
    };
    put(v.Step);
    // The failing step shows the operands it failed on: the stack before it.
    if (v.Step + 1 == FFailingRow) put(FFailingRow);
    return v.Step < last;
  });
}

// Without values (the expression or the values do not compile): the depth
// follows from the tokens, up to the failing one.
void TStepModel::FillFromTokens(int block) const {
  for (int b = static_cast<int>(FDepthBefore.size()) - 1; b < block; ++b) {
    int depth = FDepthBefore[static_cast<std::size_t>(b)];
    const int end = std::min((b + 1) * BlockRows, static_cast<int>(FTokens.size()));
    for (int t = b * BlockRows; t < end; ++t) {
      const TToken& token = FTokens[static_cast<std::size_t>(t)];
      depth += DepthChange(FCalculation->Classifier(), QStringView(FExpression).mid(token.Start, token.Length));
    }
    FDepthBefore.push_back(depth);
  }
  int depth = FDepthBefore[static_cast<std::size_t>(block)];
  std::vector<Row>& rows = FBlocks[static_cast<std::size_t>(block)]->Rows;
  const int first = block * BlockRows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int t = first + static_cast<int>(i);
    const TToken& token = FTokens[static_cast<std::size_t>(t)];
    const int before = depth;
    depth += DepthChange(FCalculation->Classifier(), QStringView(FExpression).mid(token.Start, token.Length));
    Row& out = rows[i];
    out.Reached = FFailingRow < 0 || t <= FFailingRow;
    out.Depth = FStepFailed && t == FFailingRow ? before : depth;
  }
}

void TStepModel::Schedule(int block) const {
  if (FScheduled[static_cast<std::size_t>(block)]) return;
  FScheduled[static_cast<std::size_t>(block)] = true;
  if (!FFillTimer.isActive()) FFillTimer.start();
}

void TStepModel::FillScheduled() {
  for (std::size_t b = 0; b < FBlocks.size(); ++b) {
    if (!FScheduled[b] || FBlocks[b]) continue;
    Fill(static_cast<int>(b));
    const int first = static_cast<int>(b) * BlockRows;
    const int last = first + static_cast<int>(FBlocks[b]->Rows.size()) - 1;
    emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
  }
}

void TStepModel::FillPending() {
  for (std::size_t b = 0; b < FBlocks.size(); ++b)
    if (FScheduled[b] && !FBlocks[b]) Fill(static_cast<int>(b));
}

QVariant TStepModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(FTokens.size())) return {};
  const int row = index.row();
  const int column = index.column();
  const bool failing = row == FFailingRow;
  const TToken& token = FTokens[static_cast<std::size_t>(row)];
  switch (role) {
  case Qt::DisplayRole:
  case Qt::AccessibleTextRole: {
    if (column == TokenColumn) return ShownToken(FExpression.mid(token.Start, token.Length));
    const Row* r = RowData(row);
    if (!r) return column == DepthColumn ? QStringLiteral("…") : QString();
    if (!r->Reached) return QString();
    if (column == DepthColumn) return failing && FStepFailed ? QStringLiteral("—") : QString::number(r->Depth);
    const int i = column - TopColumn;
    if (!r->Ran || i >= r->Depth) return QString();
    return TCalculation::NumberText(r->Top[static_cast<std::size_t>(i)], TOptions::MinDigits, FDecimalComma);
  }
  case Qt::TextAlignmentRole:
    return column == TokenColumn ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                 : QVariant(Qt::AlignRight | Qt::AlignVCenter);
  case Qt::BackgroundRole:
    if (failing) return QBrush(ErrorBackground(QGuiApplication::palette()));
    return {};
  case Qt::ToolTipRole:
    if (failing) {
      QString tip = FOutcome.Summary();
      if (FReplayable && FStepFailed) tip += QStringLiteral("\nLes valeurs sont celles de la pile avant ce jeton.");
      return tip;
    }
    return {};
  case FailingRole:
    return failing;
  case RanRole: {
    const Row* r = RowData(row);
    return r && r->Ran;
  }
  default:
    return {};
  }
}

} // namespace atelier
