/*
 * Turns the last calculation into table cells, computed lazily in blocks of rows. SetCalculation
 * comes first: it splits the expression, notes which row failed and empties the blocks; until then
 * the table has no rows. A cell request goes through data() to RowData, which fills the block at
 * once or, for a long expression, leaves it to the timer and answers null. A block is filled by
 * running the engine again when values exist, otherwise by counting depth from the token texts.
 * Operation texts are built from cached infix forms whose placeholders are replaced by the row's
 * operands.
 */
#include "StepModel.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

#include <polonaise/Infix.h>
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
  // Opcodes fall into ranges: 0 or less is no operator, then come the operators of one operand up
  // to LastOneOperandKeyword, those of two, and from KeywordCount on the extended words, whose
  // table index is the opcode less KeywordCount.
  const int k = classifier.Opcode(token);
  if (k >= TPolonaise_inverse::KeywordCount) {
    const polonaise::TExtendedWord& w =
        polonaise::ExtendedWords()[static_cast<std::size_t>(k - TPolonaise_inverse::KeywordCount)];
    // A word taking three values and leaving one changes the depth by -2.
    return w.Results - w.Operands;
  }
  return k <= 0 ? 1 : k > TPolonaise_inverse::LastOneOperandKeyword ? -1 : 0;
}

// The values an operator takes from the stack and shows in its operation:
// none for a number, a name, a constant word, or a stack word leaving two.
int OperandsOf(const TTokenClassifier& classifier, QStringView token) {
  const int k = classifier.Opcode(token);
  if (k >= TPolonaise_inverse::KeywordCount) {
    const polonaise::TExtendedWord& w =
        polonaise::ExtendedWords()[static_cast<std::size_t>(k - TPolonaise_inverse::KeywordCount)];
    return w.Results == 1 ? w.Operands : 0;
  }
  return k <= 0 ? 0 : k > TPolonaise_inverse::LastOneOperandKeyword ? 2 : 1;
}

// A negative value in an operation needs parentheses unless it stands alone
// as a whole operand: at the start or after "(" or ", ", and before the end,
// ")", "," or a blank ("-3 - 2", "min(-3, 2)", but "2 × (-3)", "(-8)^2").
bool StandsAlone(const QString& text, qsizetype at, qsizetype length) {
  // In "p0 - p1" the first placeholder, at 0 and followed by a blank, stands alone; the second, at
  // 5, comes after "- ", which is neither "(" nor ", ", so a negative value there gets
  // parentheses. The test at >= 2 keeps mid() from starting before the text.
  const bool before = at == 0 || text[at - 1] == u'(' || (at >= 2 && text.mid(at - 2, 2) == QStringLiteral(", "));
  const qsizetype end = at + length;
  const bool after = end == text.size() || text[end] == u')' || text[end] == u',' || text[end] == u' ';
  return before && after;
}

} // namespace

TStepModel::TStepModel(QObject* parent) : QAbstractTableModel(parent) {
  FFillTimer.setSingleShot(true);
  FFillTimer.setInterval(FillDelay);
  connect(&FFillTimer, &QTimer::timeout, this, &TStepModel::FillScheduled);
}

TStepModel::~TStepModel() = default;

// The calculation is dereferenced at once, so it may not be null. Everything is replaced between
// beginResetModel and endResetModel, because views drop their indexes and ask for the cells again
// after a reset.
void TStepModel::SetCalculation(const QString& expression, TCalculation* calculation, bool decimalComma) {
  beginResetModel();
  FFillTimer.stop(); // the rows asked for belonged to the calculation before
  FExpression = expression;
  FTokens = SplitTokens(expression);
  FCalculation = calculation;
  FOutcome = calculation->Outcome();
  FDecimalComma = decimalComma;
  // Forms are cached by token text alone, and the same text may read differently in the other
  // language. The comparison must come before FExtended takes its new value, or the old forms
  // would survive the change.
  if (calculation->Classifier().Extended() != FExtended) FForms.clear();
  FExtended = calculation->Classifier().Extended();
  const int n = static_cast<int>(FTokens.size());
  FFailingRow = -1;
  // An index outside the tokens marks no row. An error at the end of the expression marks the last
  // row but leaves FStepFailed false, so that row still shows its depth and result like a
  // completed step.
  FStepFailed = FOutcome.Place == TPlace::Token && FOutcome.Index >= 0 && FOutcome.Index < n;
  if (FStepFailed)
    FFailingRow = FOutcome.Index;
  else if (FOutcome.Place == TPlace::ExpressionEnd && n > 0)
    FFailingRow = n - 1;
  FReplayable = calculation->Replayable() != nullptr;
  // Rounded up so that a partial block counts: 257 tokens give (257 + 255) / 256 = 2 blocks, the
  // second holding one row.
  const std::size_t blocks = static_cast<std::size_t>((n + BlockRows - 1) / BlockRows);
  FBlocks.clear();
  FBlocks.resize(blocks);
  FScheduled.assign(blocks, false);
  // Only the depth before block 0 is known at the start; FillFromTokens appends the others as they
  // are needed.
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
    case OperationColumn:
      return QStringLiteral("Opération");
    case DepthColumn:
      return QStringLiteral("Prof.");
    case TopColumn:
      return QStringLiteral("Sommet");
    default:
      return QStringLiteral("%1e").arg(section - TopColumn + 1);
    }
  }
  if (role == Qt::ToolTipRole) {
    if (section == OperationColumn)
      return QStringLiteral("L'opération du jeton sur les valeurs qu'il prend, la dernière empilée d'abord : "
                            "« x a / » calcule a / x");
    if (section == DepthColumn) return QStringLiteral("Profondeur : le nombre de valeurs sur la pile après le jeton");
    if (section >= TopColumn)
      return section == TopColumn ? QStringLiteral("La valeur au sommet de la pile après le jeton")
                                  : QStringLiteral("La %1e valeur depuis le sommet").arg(section - TopColumn + 1);
  }
  return {};
}

// Null means the block was scheduled rather than filled, so callers must test the result.
// Otherwise the pointer holds until the block is replaced, by a new calculation or another Fill.
// Row 300 is entry 44 of block 1.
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

// The block is stored before it is filled because both filling methods write their rows through
// FBlocks. The last block may be short: with 600 tokens, block 2 starts at 512 and gets 88 rows.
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
  // Each call runs from the first token, so a later block costs more than an earlier one; steps
  // before the block serve only to bring the stack to the right state.
  TPolonaise_inverse* engine = FCalculation->Replayable();
  std::vector<Row>& rows = FBlocks[static_cast<std::size_t>(block)]->Rows;
  const int first = block * BlockRows;
  const int last = first + static_cast<int>(rows.size()) - 1;
  if (engine->FError) engine->SetError(0); // the run error is found again
  // The top of the stack before the current step: the operands it takes.
  std::array<long double, MaxOperands> before{};
  // Kept up to date at every step, even those outside the block, so that the block's first row
  // also finds its operands.
  int beforeDepth = 0;
  const auto take = [](Row& out, const auto& tops, int depth) {
    out.OperandCount = std::min(depth, MaxOperands);
    for (int i = 0; i < out.OperandCount; ++i) out.Operands[static_cast<std::size_t>(i)] = tops(i);
  };
  engine->RunEachStep([&](const TPolonaise_inverse::TStepView& v) {
    // Counts down from the top: at depth 3, top(0) is Stack[2] and top(2) is Stack[0].
    const auto top = [&](int i) { return v.Stack[static_cast<std::size_t>(v.Depth - 1 - i)]; };
    const auto put = [&](int r) -> Row* {
      if (r < first || r > last) return nullptr;
      Row& out = rows[static_cast<std::size_t>(r - first)];
      out.Depth = v.Depth;
      out.Ran = out.Reached = true;
      for (int i = 0; i < ShownValues && i < v.Depth; ++i) out.Top[static_cast<std::size_t>(i)] = top(i);
      return &out;
    };
    // Must run before the update of "before" below, which replaces the operands of this step with
    // the stack it left.
    if (Row* out = put(v.Step))
      take(
          *out, [&](int i) { return before[static_cast<std::size_t>(i)]; }, beforeDepth);
    // The failing step shows the operands it failed on: the stack before it.
    if (v.Step + 1 == FFailingRow)
      if (Row* out = put(FFailingRow)) take(*out, top, v.Depth);
    // Entries past the depth keep older values, which is harmless since take() reads no more than
    // beforeDepth of them.
    beforeDepth = v.Depth;
    for (int i = 0; i < MaxOperands && i < v.Depth; ++i) before[static_cast<std::size_t>(i)] = top(i);
    // The run goes on while this is true and ends at the block's last row, since later steps would
    // fill nothing here.
    return v.Step < last;
  });
}

// Without values (the expression or the values do not compile): the depth
// follows from the tokens, up to the failing one.
void TStepModel::FillFromTokens(int block) const {
  // Continues from the last block whose starting depth is known. If block 2 is asked for first,
  // blocks 0 and 1 are summed and two depths appended; a later request for block 1 then needs no
  // summing.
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
    // The failing step did not complete, so its row keeps the depth before it; data() shows a dash
    // there instead of the number.
    out.Depth = FStepFailed && t == FFailingRow ? before : depth;
  }
}

// Further requests while the timer runs join the same batch without restarting it. It is
// SetCalculation that stops it, and the next request that starts the delay anew.
void TStepModel::Schedule(int block) const {
  if (FScheduled[static_cast<std::size_t>(block)]) return;
  FScheduled[static_cast<std::size_t>(block)] = true;
  if (!FFillTimer.isActive()) FFillTimer.start();
}

// The flags stay set after filling, so a block already present is skipped. dataChanged makes the
// view ask again for cells that had shown "…" or nothing, and RowData then finds the block.
void TStepModel::FillScheduled() {
  for (std::size_t b = 0; b < FBlocks.size(); ++b) {
    if (!FScheduled[b] || FBlocks[b]) continue;
    Fill(static_cast<int>(b));
    const int first = static_cast<int>(b) * BlockRows;
    const int last = first + static_cast<int>(FBlocks[b]->Rows.size()) - 1;
    emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
  }
}

// Fills only blocks that were asked for, and emits no dataChanged.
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
    // Answered without RowData, so the tokens appear at once even when their blocks wait for the
    // timer.
    if (column == TokenColumn) return ShownToken(FExpression.mid(token.Start, token.Length));
    const Row* r = RowData(row);
    if (!r) return column == DepthColumn ? QStringLiteral("…") : QString();
    if (!r->Reached) return QString();
    if (column == DepthColumn) return failing && FStepFailed ? QStringLiteral("—") : QString::number(r->Depth);
    if (!r->Ran) return QString();
    if (column == OperationColumn) return OperationText(row, *r, TOptions::MinDigits);
    const int i = column - TopColumn;
    // Entries of Top at or beyond the depth were not written by the step, so the cell stays blank.
    if (i >= r->Depth) return QString();
    return TCalculation::NumberText(r->Top[static_cast<std::size_t>(i)], TOptions::MinDigits, FDecimalComma);
  }
  case Qt::TextAlignmentRole:
    return column == TokenColumn || column == OperationColumn ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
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
    if (column == TokenColumn || column == DepthColumn) return {};
    // Every value to its last bit: 21 digits, which read back the same.
    if (const Row* r = RowData(row); r && r->Ran) {
      if (column == OperationColumn) {
        const QString text = OperationText(row, *r, TOptions::MaxDigits);
        return text.isEmpty() ? QVariant() : QVariant(text);
      }
      const int i = column - TopColumn;
      if (i < r->Depth)
        return TCalculation::NumberText(r->Top[static_cast<std::size_t>(i)], TOptions::MaxDigits, FDecimalComma);
    }
    return {};
  case FailingRole:
    return failing;
  // Asking for this role can fill or schedule a block, as a displayed cell does; a block still
  // waiting answers false.
  case RanRole: {
    const Row* r = RowData(row);
    return r && r->Ran;
  }
  default:
    return {};
  }
}

// The reference stays valid while other forms are added, as std::map does not move its elements.
// Tokens without a form are cached too, with Operands at 0, so they are not tried again.
const TStepModel::Form& TStepModel::FormOf(const QString& token) const {
  if (const auto found = FForms.find(token); found != FForms.end()) return found->second;
  Form form;
  const int operands = OperandsOf(FCalculation->Classifier(), token);
  // The operator over placeholders p0 (pushed last) to p2: "p1 p0 /" reads "p0 / p1".
  std::string expression;
  for (int k = operands - 1; k >= 0; --k) expression += 'p' + std::to_string(k) + ' ';
  std::string latin1;
  qsizetype bad = 0;
  if (operands > 0 && ToLatin1(token, latin1, bad)) {
    expression += latin1;
    const polonaise::TInfix infix =
        polonaise::Infix(expression, "p0 p1 p2",
                         FExtended ? TPolonaise_inverse::TLanguage::Extended : TPolonaise_inverse::TLanguage::Standard);
    // The placeholders are tokens 0 to operands - 1, so the operator is token number operands; a
    // negative offset for it gives no form. As p0 is written last, placeholder k is token operands
    // - 1 - k: with two operands, p0 is token 1.
    if (!infix.Text.empty() && infix.TokenOffset[static_cast<std::size_t>(operands)] >= 0) {
      form.Text = QString::fromLatin1(infix.Text.data(), static_cast<qsizetype>(infix.Text.size()));
      form.Operands = operands;
      for (int k = 0; k < operands; ++k)
        form.At[static_cast<std::size_t>(k)] = infix.TokenOffset[static_cast<std::size_t>(operands - 1 - k)];
    }
  }
  return FForms.emplace(token, std::move(form)).first->second;
}

// "312 / 26 = 12", "(2 < 3) = 1", or on the failing row "1 / 0 : Domaine".
QString TStepModel::OperationText(int row, const Row& r, int digits) const {
  const TToken& token = FTokens[static_cast<std::size_t>(row)];
  const Form& form = FormOf(FExpression.mid(token.Start, token.Length));
  // Too few values on the stack, as when an operator of two fails with one value there, give an
  // empty text rather than a half-filled form.
  if (form.Operands == 0 || form.Operands > r.OperandCount) return QString();
  QString text = form.Text;
  // From the last placeholder in the text back, so that the others keep their place.
  std::array<std::size_t, MaxOperands> order{0, 1, 2};
  // An insertion sort by falling position. For "p0 / p1" the positions are 0 and 5, so the order
  // becomes 1, 0: p1 is replaced first, and p0 is still at 0 whatever the length of the other
  // value.
  for (std::size_t i = 1; i < static_cast<std::size_t>(form.Operands); ++i)
    for (std::size_t j = i; j > 0 && form.At[order[j]] > form.At[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);
  for (std::size_t n = 0; n < static_cast<std::size_t>(form.Operands); ++n) {
    const std::size_t k = order[n];
    QString value = TCalculation::NumberText(r.Operands[k], digits, FDecimalComma);
    // Tested against the form, not the text being built, since the positions and neighbours are
    // those of the form. With -3 and -2, "p0 - p1" becomes "-3 - (-2)".
    if (value.startsWith(u'-') && !StandsAlone(form.Text, form.At[k], 2)) value = u'(' + value + u')';
    text.replace(form.At[k], 2, value);
  }
  // There is no result to show here: Top[0] of this row is the stack before the failing token.
  if (row == FFailingRow && FStepFailed) return text + QStringLiteral(" : ") + FOutcome.ErrorType;
  if (form.Text.contains(u'<') || form.Text.contains(u'=') || form.Text.contains(u'>'))
    text = u'(' + text + u')'; // a comparison, apart from the "=" of its result
  return text + QStringLiteral(" = ") + TCalculation::NumberText(r.Top[0], digits, FDecimalComma);
}

} // namespace atelier
