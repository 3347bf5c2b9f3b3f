/*
 * Keeps the history as table rows, newest first, and passes changes to the file through a writer
 * object on a thread of its own. The constructor reads the file; Add, Remove and Clear then queue
 * work, which the writer runs in the order asked. The disk is touched first, then Appended,
 * Replaced or a Notice is posted back to the model's thread, where the rows change. After
 * construction FLines is used on the writer thread only and FEntries on the model's thread only,
 * so neither needs a lock.
 */
#include "HistoryModel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

#include "Theme.h"

namespace atelier {

THistoryModel::THistoryModel(const QString& path, QObject* parent)
    : QAbstractTableModel(parent), FFile(path), FWriter(new QObject) {
  THistoryLoad load = FFile.Load();
  FLoadNotice = load.Notice;
  // Damaged includes a cut last line, which Load() has removed from the file: 100 entries and 3
  // damaged lines, one of them cut, leave 100 + 3 - 1 = 102 lines.
  FLines = static_cast<int>(load.Entries.size()) + load.Damaged - (load.CutLastLine ? 1 : 0);
  const std::size_t kept = std::min<std::size_t>(load.Entries.size(), THistoryFile::MaxEntries);
  FEntries.assign(load.Entries.rbegin(), load.Entries.rbegin() + static_cast<std::ptrdiff_t>(kept));
  FThread.setObjectName(QStringLiteral("historique"));
  // moveToThread refuses an object that has a parent, hence the bare QObject deleted by hand in
  // the destructor.
  FWriter->moveToThread(&FThread);
  FThread.start(QThread::LowPriority);
}

THistoryModel::~THistoryModel() {
  // An empty call queued behind the others returns only when they have run. FWriter is deleted
  // after wait(), when its thread can no longer be using it.
  QMetaObject::invokeMethod(
      FWriter, [] {}, Qt::BlockingQueuedConnection); // the writes asked for are done
  FThread.quit();
  FThread.wait();
  delete FWriter;
}

void THistoryModel::WaitForWriter() {
  QMetaObject::invokeMethod(
      FWriter, [] {}, Qt::BlockingQueuedConnection);
  // The writer has posted its results by now, but they would wait for the event loop; delivering
  // them here puts the rows in place before the return.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

bool THistoryModel::Add(const THistoryEntry& entry) {
  const auto same = [&entry](const THistoryEntry& e) {
    return e.SameInputs(entry) && e.Result == entry.Result && e.ErrorType == entry.ErrorType &&
           e.ErrorMessage == entry.ErrorMessage;
  };
  // FLastAsked catches a repeat of an entry still queued, FEntries.front() a repeat of the newest
  // one loaded from the file. The time is not compared.
  if ((FAsked && same(FLastAsked)) || (!FEntries.empty() && same(FEntries.front()))) return false;
  FLastAsked = entry;
  FAsked = true;
  QMetaObject::invokeMethod(FWriter, [this, entry] {
    QString error;
    if (!FFile.Append(entry, error)) {
      QMetaObject::invokeMethod(this, [this, error] { emit Notice(error); });
      return;
    }
    // A file cut to 10000 lines takes 1000 more appends as they are; the next one makes 11001 and
    // has the oldest 1001 dropped.
    if (++FLines <= THistoryFile::CompactAt) {
      QMetaObject::invokeMethod(this, [this, entry] { Appended(entry); });
      return;
    }
    // Past the limit: the newest entries only, in a new file.
    std::vector<THistoryEntry> entries;
    const bool ok = FFile.Rewrite(
        [](std::vector<THistoryEntry>& all) {
          if (all.size() > THistoryFile::MaxEntries) all.erase(all.begin(), all.end() - THistoryFile::MaxEntries);
        },
        entries, error);
    FLines = static_cast<int>(entries.size());
    QMetaObject::invokeMethod(this, [this, entry, ok, error, entries = std::move(entries)]() mutable {
      if (ok) {
        Replaced(std::move(entries));
      } else {
        Appended(entry); // written, only not compacted
        emit Notice(error);
      }
    });
  });
  return true;
}

// The change runs later, on the writer thread, against what the disk then holds and not against
// FEntries, so it must capture its data by value. If the rewrite fails the rows stay as they were.
void THistoryModel::Change(std::function<void(std::vector<THistoryEntry>&)> change) {
  QMetaObject::invokeMethod(FWriter, [this, change = std::move(change)] {
    std::vector<THistoryEntry> entries;
    QString error;
    const bool ok = FFile.Rewrite(change, entries, error);
    if (ok) FLines = static_cast<int>(entries.size());
    QMetaObject::invokeMethod(this, [this, ok, error, entries = std::move(entries)]() mutable {
      if (ok)
        Replaced(std::move(entries));
      else
        emit Notice(error);
    });
  });
}

void THistoryModel::Remove(int row) {
  if (row < 0 || row >= static_cast<int>(FEntries.size())) return;
  // A copy, because rows may shift before the writer gets here; the entry is then found by its
  // content.
  const THistoryEntry entry = FEntries[static_cast<std::size_t>(row)];
  Change([entry](std::vector<THistoryEntry>& all) {
    const auto found = std::find(all.rbegin(), all.rend(), entry);
    // base() lies one past the element a reverse iterator names, hence next(): for a match at
    // index 3 of 5, found is rbegin() + 1 and the position erased is end() - 2, index 3.
    if (found != all.rend()) all.erase(std::next(found).base());
  });
}

void THistoryModel::Clear() {
  FAsked = false;
  Change([](std::vector<THistoryEntry>& all) { all.clear(); });
}

void THistoryModel::Appended(const THistoryEntry& entry) {
  beginInsertRows(QModelIndex(), 0, 0);
  FEntries.insert(FEntries.begin(), entry);
  endInsertRows();
  // The file may run to 11000 lines between two compactions, but the rows stop at 10000.
  if (FEntries.size() > THistoryFile::MaxEntries) {
    const int last = static_cast<int>(FEntries.size()) - 1;
    beginRemoveRows(QModelIndex(), last, last);
    FEntries.pop_back();
    endRemoveRows();
  }
  emit Added();
}

void THistoryModel::Replaced(std::vector<THistoryEntry> entries) {
  beginResetModel();
  const std::size_t kept = std::min<std::size_t>(entries.size(), THistoryFile::MaxEntries);
  FEntries.assign(entries.rbegin(), entries.rbegin() + static_cast<std::ptrdiff_t>(kept));
  endResetModel();
}

int THistoryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FEntries.size());
}

int THistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant THistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const titles[] = {"Heure", "Expression", "Variables", "Valeurs", "Résultat"};
  return QString::fromUtf8(titles[section]);
}

QVariant THistoryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(FEntries.size())) return {};
  const THistoryEntry& e = FEntries[static_cast<std::size_t>(index.row())];
  const QString outcome = e.Failed() ? e.ErrorType + QStringLiteral(" : ") + e.ErrorMessage : e.Result;
  switch (role) {
  case Qt::DisplayRole:
  case Qt::AccessibleTextRole:
    switch (index.column()) {
    case TimeColumn: {
      // The day is compared in local time, so that an entry made just after local midnight counts
      // as today's whatever the day in UTC.
      const QDateTime local = e.Time.toLocalTime();
      return local.date() == QDate::currentDate() ? local.toString(QStringLiteral("HH:mm:ss"))
                                                  : local.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    }
    case ExpressionColumn:
      return e.Expression;
    case NamesColumn:
      return e.Names;
    case ValuesColumn:
      return e.Values;
    case ResultColumn:
      return outcome;
    }
    return {};
  case Qt::ToolTipRole:
    return index.column() == TimeColumn ? e.Time.toString(Qt::ISODate) : outcome;
  case Qt::ForegroundRole:
    if (e.Failed() && index.column() == ResultColumn) return ErrorColour(QGuiApplication::palette());
    return {};
  default:
    return {};
  }
}

} // namespace atelier
