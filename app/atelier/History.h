// The history file: one calculation per line, UTF-8, seven tab-separated
// fields (ISO 8601 time, expression, names, values, result, error type,
// error message), tabs, line breaks and backslashes escaped as \t, \n, \r
// and \\.
//
// Every entry is appended with one write and flushed to the disk
// (fdatasync) before it is reported written, so that an entry shown is never
// lost, whether the program is killed or the power fails: write() alone
// survives a killed process but not a power cut, and fdatasync flushes the
// data and the size, which is all an append changes (a new file's directory
// entry is flushed too). Other changes (deleting, clearing, dropping the
// oldest entries) write a new file and rename it over the old one, so that
// the file is always either the old or the new one. Writers lock the file
// (flock), so that two Ateliers may share it.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace atelier {

struct THistoryEntry {
  QDateTime Time;
  QString Expression, Names, Values;
  QString Result;                  // empty for an error
  QString ErrorType, ErrorMessage; // empty for a result

  bool Failed() const { return !ErrorType.isEmpty(); }
  bool SameInputs(const THistoryEntry& other) const {
    return Expression == other.Expression && Names == other.Names && Values == other.Values;
  }
  bool operator==(const THistoryEntry& other) const = default;
};

struct THistoryLoad {
  std::vector<THistoryEntry> Entries; // oldest first
  int Damaged = 0;                    // lines that could not be read, skipped
  bool CutLastLine = false;           // among them, a last line cut short (removed from the file)
  QString Notice;                     // what to tell the user about them, or empty
};

class THistoryFile {
public:
  static constexpr int MaxEntries = 10000; // entries kept
  static constexpr int CompactAt = 11000;  // lines past which the oldest are dropped

  // $XDG_DATA_HOME/polonaise/historique.tsv, by default ~/.local/share/polonaise/historique.tsv.
  static QString DefaultPath();

  static QByteArray Line(const THistoryEntry& entry);             // with its line break
  static std::optional<THistoryEntry> Parse(QByteArrayView line); // without it

  explicit THistoryFile(QString path) : FPath(std::move(path)) {}
  const QString& Path() const { return FPath; }

  // Reads every entry; a damaged line is skipped, and a last line cut short
  // is removed so that the next entry starts a line of its own.
  THistoryLoad Load() const;
  // Appends Entry and flushes it to the disk; false with Error otherwise.
  bool Append(const THistoryEntry& entry, QString& error) const;
  // Applies Change to the entries on disk (oldest first) and writes the
  // outcome as a new file renamed over the old one; Entries gets it.
  bool Rewrite(const std::function<void(std::vector<THistoryEntry>&)>& change, std::vector<THistoryEntry>& entries,
               QString& error) const;

private:
  QString FPath;
};

} // namespace atelier
