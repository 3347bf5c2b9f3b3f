/*
 * Feeds a table view with calculations while a second thread does the file writing. Add and Change
 * post jobs to FWriter, which run one after the other on FThread; each job works on FFile and
 * FOnDisk, then posts its outcome back to the model's thread. There Kept, Replaced or DropInMemory
 * alter FEntries between the begin and end calls that views rely on. After construction FEntries,
 * FLastAsked and FFailureTold are used on the model's thread alone, while FMemoryOnly is atomic
 * because both threads use it.
 */
#include "HistoryModel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QSet>

#include <algorithm>

#include "Theme.h"

namespace atelier {
namespace {

// What tells calculations apart: every field but the time.
QByteArray CalculationKey(const THistoryEntry& e) {
  THistoryEntry timeless = e;
  timeless.Time = QDateTime();
  return THistoryFile::Line(timeless);
}

// The entries of a file (oldest first) as the list shows them: newest first,
// each calculation once (its newest time), at most MaxEntries.
std::vector<THistoryEntry> Shown(std::vector<THistoryEntry>&& oldestFirst) {
  // Oldest first A, B, A gives A, B here: the later A is met first and the older copy is skipped.
  // Copies do not count towards MaxEntries.
  std::vector<THistoryEntry> shown;
  QSet<QByteArray> seen;
  for (auto e = oldestFirst.rbegin(); e != oldestFirst.rend() && shown.size() < THistoryFile::MaxEntries; ++e) {
    // The key must be taken before the entry is moved out below.
    QByteArray key = CalculationKey(*e);
    if (seen.contains(key)) continue;
    seen.insert(std::move(key));
    shown.push_back(std::move(*e));
  }
  return shown;
}

// A text of 301 characters becomes its first 300 and "…"; one of 300 is left whole.
QString Bounded(const QString& text) {
  return text.size() <= THistoryModel::ShownLength ? text : text.left(THistoryModel::ShownLength) + u'…';
}

} // namespace

THistoryModel::THistoryModel(const QString& path, QObject* parent)
    : QAbstractTableModel(parent), FFile(path), FWriter(new QObject) {
  THistoryLoad load = FFile.Load();
  FLoadNotice = load.Notice;
  FMemoryOnly = !load.Writable;
  FFailureTold = !load.Writable; // the notice says so already
  // Counts the entries as they stand in the file, copies included, so it is taken before Shown
  // drops any and before the vector is moved away.
  FOnDisk = static_cast<int>(load.Entries.size());
  FEntries = Shown(std::move(load.Entries));
  FThread.setObjectName(QStringLiteral("historique"));
  // Qt refuses to move an object that has a parent, which is why FWriter is created without one
  // and deleted by the destructor.
  FWriter->moveToThread(&FThread);
  FThread.start(QThread::LowPriority);
}

THistoryModel::~THistoryModel() {
  QMetaObject::invokeMethod(
      FWriter, [] {}, Qt::BlockingQueuedConnection); // the writes asked for are done
  FThread.quit();
  FThread.wait();
  // Deleted only after the thread has ended, so no job can still be running on it.
  delete FWriter;
}

// The empty call waits its turn behind the jobs already posted. Their outcomes are then queued for
// this object, and sendPostedEvents delivers them without returning to the event loop. Call it
// from the model's thread: from the writer's own thread the blocking call would wait for itself.
void THistoryModel::WaitForWriter() {
  QMetaObject::invokeMethod(
      FWriter, [] {}, Qt::BlockingQueuedConnection);
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

bool THistoryModel::Add(const THistoryEntry& entry) {
  if ((FAsked && FLastAsked.SameCalculation(entry)) || (!FEntries.empty() && FEntries.front().SameCalculation(entry)))
    return false;
  FLastAsked = entry;
  FAsked = true;
  // Looks at the shown list alone. A calculation still on its way counts as new and is appended,
  // so the file can hold copies; Kept and Shown keep the list free of them.
  const bool known = std::any_of(FEntries.begin(), FEntries.end(),
                                 [&entry](const THistoryEntry& e) { return e.SameCalculation(entry); });
  // The job runs after Add has returned, so it holds its own copy of the entry.
  QMetaObject::invokeMethod(FWriter, [this, entry, known] {
    const auto kept = [this, entry] { QMetaObject::invokeMethod(this, [this, entry] { Kept(entry); }); };
    const auto replaced = [this](std::vector<THistoryEntry>&& entries) {
      // Set here, on the writer's thread, and before the vector is moved into the call below.
      FOnDisk = static_cast<int>(entries.size());
      QMetaObject::invokeMethod(this, [this, entries = std::move(entries)]() mutable {
        Replaced(std::move(entries));
        emit Added();
      });
    };
    if (FMemoryOnly) return kept();
    QString error;
    std::vector<THistoryEntry> entries;
    if (known) {
      // Kept already: moved to the top, by a new file without the older copies.
      const bool ok = FFile.Rewrite(
          [&entry](std::vector<THistoryLine>& lines) {
            std::erase_if(lines,
                          [&entry](const THistoryLine& l) { return l.Entry && l.Entry->SameCalculation(entry); });
            lines.push_back(THistoryLine{entry, {}});
          },
          entries, error);
      if (ok) return replaced(std::move(entries));
      WriteFailed(error);
      return kept();
    }
    if (!FFile.Append(entry, error)) {
      WriteFailed(error);
      return kept();
    }
    // Counted before the comparison: with a CompactAt of 5, the fifth entry is left alone and the
    // sixth leads to a rewrite.
    if (++FOnDisk <= THistoryFile::CompactAt) return kept();
    // Past the limit: the newest entries only, in a new file.
    const bool ok = FFile.Rewrite(
        [](std::vector<THistoryLine>& lines) {
          const auto count = std::count_if(lines.begin(), lines.end(), [](const THistoryLine& l) { return l.Entry; });
          // With five entries and a maximum of 3, excess is 2 and the two at the front, the
          // oldest, go. The counter is captured by reference because the algorithm may copy the
          // predicate. Lines without an entry are neither counted nor removed.
          auto excess = std::max<std::ptrdiff_t>(count - THistoryFile::MaxEntries, 0);
          std::erase_if(lines, [&excess](const THistoryLine& l) { return l.Entry && excess > 0 && excess-- > 0; });
        },
        entries, error);
    if (ok) return replaced(std::move(entries));
    // FMemoryOnly stays false, so later entries are still appended. FOnDisk stays past the limit
    // too, so the next append tries the rewrite again.
    kept(); // written, only not compacted
    QMetaObject::invokeMethod(this, [this, error] {
      if (FFailureTold) return;
      FFailureTold = true;
      emit Notice(QStringLiteral("L'historique ne peut pas être réduit aux %1 derniers calculs (%2).")
                      .arg(THistoryFile::MaxEntries)
                      .arg(error));
    });
  });
  return true;
}

// The flag is set at once, so jobs already waiting in the queue skip the file. The message goes
// through the model's thread, where FFailureTold is read and set without a lock.
void THistoryModel::WriteFailed(const QString& error) {
  FMemoryOnly = true;
  QMetaObject::invokeMethod(this, [this, error] {
    if (FFailureTold) return;
    FFailureTold = true;
    emit Notice(QStringLiteral("L'historique n'est pas enregistré (%1) : les calculs de cette session restent "
                               "dans la liste.")
                    .arg(error));
  });
}

// Queued behind earlier additions, so an entry on its way is written before the test is applied to
// it. When the file is not used or the rewrite fails, the same test is applied to the list.
void THistoryModel::Change(TDrop drop) {
  QMetaObject::invokeMethod(FWriter, [this, drop = std::move(drop)] {
    if (FMemoryOnly) {
      QMetaObject::invokeMethod(this, [this, drop] { DropInMemory(drop); });
      return;
    }
    std::vector<THistoryEntry> entries;
    QString error;
    const bool ok = FFile.Rewrite(
        [&drop](std::vector<THistoryLine>& lines) {
          std::erase_if(lines, [&drop](const THistoryLine& l) { return l.Entry && drop(*l.Entry); });
        },
        entries, error);
    if (!ok) {
      WriteFailed(error);
      QMetaObject::invokeMethod(this, [this, drop] { DropInMemory(drop); });
      return;
    }
    FOnDisk = static_cast<int>(entries.size());
    QMetaObject::invokeMethod(this, [this, entries = std::move(entries)]() mutable { Replaced(std::move(entries)); });
  });
}

void THistoryModel::Remove(int row) {
  if (row < 0 || row >= static_cast<int>(FEntries.size())) return;
  // A copy, not the row number: rows may have shifted by the time the writer gets to the job.
  const THistoryEntry entry = FEntries[static_cast<std::size_t>(row)];
  Change([entry](const THistoryEntry& e) { return e.SameCalculation(entry); });
}

void THistoryModel::Clear() {
  // Otherwise Add would still refuse the last calculation asked for, though the list has been
  // emptied.
  FAsked = false;
  Change([](const THistoryEntry&) { return true; });
}

void THistoryModel::DropInMemory(const TDrop& drop) {
  // From the last row up, so that an erased row does not shift those still to be visited.
  for (int row = static_cast<int>(FEntries.size()) - 1; row >= 0; --row) {
    if (!drop(FEntries[static_cast<std::size_t>(row)])) continue;
    beginRemoveRows(QModelIndex(), row, row);
    FEntries.erase(FEntries.begin() + row);
    endRemoveRows();
  }
}

// Keeping C in the list A, B, C first drops the old C, then inserts the new one: C, A, B. One row
// is added at a time, so removing one is enough to return to MaxEntries.
void THistoryModel::Kept(const THistoryEntry& entry) {
  DropInMemory([&entry](const THistoryEntry& e) { return e.SameCalculation(entry); });
  beginInsertRows(QModelIndex(), 0, 0);
  FEntries.insert(FEntries.begin(), entry);
  endInsertRows();
  if (FEntries.size() > THistoryFile::MaxEntries) {
    const int last = static_cast<int>(FEntries.size()) - 1;
    beginRemoveRows(QModelIndex(), last, last);
    FEntries.pop_back();
    endRemoveRows();
  }
  emit Added();
}

// Takes the entries in file order, oldest first. Any number of rows may differ, hence a full reset
// instead of row by row signals.
void THistoryModel::Replaced(std::vector<THistoryEntry> entries) {
  beginResetModel();
  FEntries = Shown(std::move(entries));
  endResetModel();
}

int THistoryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FEntries.size());
}

int THistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant THistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // In the order of the enum Column, which indexes it directly: a new column needs its title here.
  static const char* const titles[] = {"Heure", "Expression", "Variables", "Valeurs", "Résultat"};
  return QString::fromUtf8(titles[section]);
}

QVariant THistoryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(FEntries.size())) return {};
  const THistoryEntry& e = FEntries[static_cast<std::size_t>(index.row())];
  const auto outcome = [&e] { return e.Failed() ? e.ErrorType + QStringLiteral(" : ") + e.ErrorMessage : e.Result; };
  switch (role) {
  case Qt::DisplayRole:
  case Qt::AccessibleTextRole:
    switch (index.column()) {
    case TimeColumn: {
      const QDateTime local = e.Time.toLocalTime();
      // An entry of today shows its time alone, an older one its date as well.
      return local.date() == QDate::currentDate() ? local.toString(QStringLiteral("HH:mm:ss"))
                                                  : local.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    }
    case ExpressionColumn:
      return Bounded(e.Expression);
    case NamesColumn:
      return Bounded(e.Names);
    case ValuesColumn:
      return Bounded(e.Values);
    case ResultColumn:
      return Bounded(outcome());
    }
    return {};
  case SearchRole:
    switch (index.column()) {
    case ExpressionColumn:
      return e.Expression;
    case NamesColumn:
      return e.Names;
    case ValuesColumn:
      return e.Values;
    case ResultColumn:
      return e.Result; // empty for an error: error texts are not searched
    }
    return QString();
  case Qt::ToolTipRole:
    return index.column() == TimeColumn ? e.Time.toString(Qt::ISODate) : Bounded(outcome());
  case Qt::ForegroundRole:
    if (e.Failed() && index.column() == ResultColumn) return ErrorColour(QGuiApplication::palette());
    return {};
  default:
    return {};
  }
}

} // namespace atelier
