// The panel "Historique": the calculations kept in the history file, newest
// first. An entry is written and flushed to the disk on a thread of its own
// and shown only once it is there, so that typing never waits for the disk
// and nothing shown can be lost.
#pragma once

#include <QAbstractTableModel>
#include <QThread>

#include <functional>
#include <vector>

#include "History.h"

namespace atelier {

class THistoryModel : public QAbstractTableModel {
  Q_OBJECT

public:
  enum Column { TimeColumn, ExpressionColumn, NamesColumn, ValuesColumn, ResultColumn, ColumnCount };

  // Loads Path (skipping damaged lines, see LoadNotice()) and starts the writer.
  explicit THistoryModel(const QString& path, QObject* parent = nullptr);
  // Waits for every entry asked for to be written.
  ~THistoryModel() override;

  // Writes Entry, then shows it (signal Added); an entry with the same
  // inputs and outcome as the newest one, or as one on its way, is skipped.
  // False when skipped.
  bool Add(const THistoryEntry& entry);
  void Remove(int row);
  void Clear();
  // Returns once every change asked for is on disk and shown.
  void WaitForWriter();

  const THistoryEntry& Entry(int row) const { return FEntries[static_cast<std::size_t>(row)]; }
  const QString& Path() const { return FFile.Path(); }
  const QString& LoadNotice() const { return FLoadNotice; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
  void Added();                     // an entry is on disk and shown, in row 0
  void Notice(const QString& text); // a write failed, or lines were skipped

private:
  void Appended(const THistoryEntry& entry);
  void Replaced(std::vector<THistoryEntry> entries);
  void Change(std::function<void(std::vector<THistoryEntry>&)> change);

  THistoryFile FFile;
  std::vector<THistoryEntry> FEntries; // newest first
  QString FLoadNotice;
  QThread FThread;
  QObject* FWriter; // lives on FThread
  THistoryEntry FLastAsked;
  bool FAsked = false;
  int FLines = 0; // lines in the file, as far as this program knows
};

} // namespace atelier
