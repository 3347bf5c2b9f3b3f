// The panel "Historique": the calculations kept in the history file, newest
// first, each once. An entry is written and flushed to the disk on a thread
// of its own and shown only once it is there, so that typing never waits for
// the disk and nothing shown can be lost. When the file cannot be written,
// the calculations are kept in the list for the session, and that is said
// once.
#pragma once

#include <QAbstractTableModel>
#include <QThread>

#include <atomic>
#include <functional>
#include <vector>

#include "History.h"

namespace atelier {

class THistoryModel : public QAbstractTableModel {
  Q_OBJECT

public:
  enum Column { TimeColumn, ExpressionColumn, NamesColumn, ValuesColumn, ResultColumn, ColumnCount };
  // The text a search looks at: the expression, names, values and result,
  // whole; nothing for the time or an error.
  static constexpr int SearchRole = Qt::UserRole;
  // Characters of a text shown in the list (and its tips): past them a long
  // expression shows its beginning and "…", so that the list never lays out
  // megabytes.
  static constexpr qsizetype ShownLength = 300;

  // Loads Path (skipping damaged lines, see LoadNotice()) and starts the writer.
  explicit THistoryModel(const QString& path, QObject* parent = nullptr);
  // Waits for every entry asked for to be written.
  ~THistoryModel() override;

  // Writes Entry, then shows it in row 0 (signal Added). A calculation the
  // same as one already kept (at whatever time) moves to the top instead of
  // being kept twice. False when Entry is the newest calculation already, or
  // the one on its way: nothing to do.
  bool Add(const THistoryEntry& entry);
  void Remove(int row); // that calculation, every copy of it in the file
  void Clear();         // every entry; lines of the file that are not entries stay
  // Returns once every change asked for is on disk and shown.
  void WaitForWriter();

  const THistoryEntry& Entry(int row) const { return FEntries[static_cast<std::size_t>(row)]; }
  const QString& Path() const { return FFile.Path(); }
  const QString& LoadNotice() const { return FLoadNotice; }
  // False once the file could not be written (or is not a history): the
  // calculations of this session are then kept in the list only.
  bool Saved() const { return !FMemoryOnly; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
  void Added();                     // an entry is on disk (or kept for the session) and shown, in row 0
  void Notice(const QString& text); // the file cannot be written: said once

private:
  using TDrop = std::function<bool(const THistoryEntry&)>;
  void Kept(const THistoryEntry& entry);
  void Replaced(std::vector<THistoryEntry> entries);
  void Change(TDrop drop);
  void DropInMemory(const TDrop& drop);
  void WriteFailed(const QString& error); // on the writer's thread

  THistoryFile FFile;
  std::vector<THistoryEntry> FEntries; // newest first, each calculation once
  QString FLoadNotice;
  QThread FThread;
  QObject* FWriter; // lives on FThread
  THistoryEntry FLastAsked;
  bool FAsked = false;
  std::atomic<bool> FMemoryOnly = false; // set once a write failed: nothing more is written
  bool FFailureTold = false;
  int FOnDisk = 0; // entries in the file, as far as this program knows (the writer's)
};

} // namespace atelier
