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
// entry is flushed too). Other changes (deleting, clearing, moving a repeated
// calculation to the top, dropping the oldest entries) write a new file and
// rename it over the old one (the file a symbolic link names, not the link),
// so that the file is always either the old or the new one. Writers lock the
// file (flock), so that two Ateliers may share it.
//
// No line this program did not write is ever lost: a line it cannot read (a
// hand edit, a later version's) is skipped and every rewrite keeps it as it
// was; a last line without its line break is an entry when it reads as one,
// and is otherwise moved to a side file next to the history (the line being
// written when a program stopped), never deleted; a file in which no line
// looks like an entry is not a history and is never written to.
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
  // The same inputs and outcome, at whatever time.
  bool SameCalculation(const THistoryEntry& other) const {
    return SameInputs(other) && Result == other.Result && ErrorType == other.ErrorType &&
           ErrorMessage == other.ErrorMessage;
  }
  bool operator==(const THistoryEntry& other) const = default;
};

// A line of the file: an entry, or a line this program cannot read, kept as
// it was.
struct THistoryLine {
  std::optional<THistoryEntry> Entry;
  QByteArray Text; // the line as read, without its line break, when it is not an entry
};

struct THistoryLoad {
  std::vector<THistoryEntry> Entries; // oldest first
  int Unreadable = 0;                 // lines that could not be read: skipped, left in the file
  bool SetAside = false;              // the last line, unfinished and unreadable, moved to the side file
  bool Writable = true;               // false: not a history, or unreadable; never to be written
  QString Notice;                     // what to tell the user, or empty
};

class THistoryFile {
public:
  static constexpr int MaxEntries = 10000; // entries kept
  static constexpr int CompactAt = 11000;  // lines past which the oldest are dropped

  // $XDG_DATA_HOME/polonaise/historique.tsv, by default ~/.local/share/polonaise/historique.tsv.
  static QString DefaultPath();

  static QByteArray Line(const THistoryEntry& entry);             // with its line break
  static std::optional<THistoryEntry> Parse(QByteArrayView line); // without it
  // Whether a line begins as an entry does (a time, then a tab), even when
  // the rest cannot be read: a file without any such line is not a history.
  static bool LooksLikeEntry(QByteArrayView line);

  explicit THistoryFile(QString path) : FPath(std::move(path)) {}
  const QString& Path() const { return FPath; }
  // Where a last line that cannot be read is set aside: historique.tsv.mis-de-cote.
  QString SideFilePath() const { return FPath + QStringLiteral(".mis-de-cote"); }

  // Reads every entry. A line that cannot be read is skipped and left where
  // it is; a last line without its line break that does not read as an entry
  // is appended to the side file and only then removed from the history.
  // A file that is not a history is left untouched (Writable false).
  THistoryLoad Load() const;
  // Appends Entry and flushes it to the disk; false with Error (in French)
  // otherwise.
  bool Append(const THistoryEntry& entry, QString& error) const;
  // Applies Change to the lines on disk (oldest first; lines that are not
  // entries are to be kept) and writes the outcome as a new file renamed over
  // the old one; Entries gets its entries. Refuses a file that is not a history.
  bool Rewrite(const std::function<void(std::vector<THistoryLine>&)>& change, std::vector<THistoryEntry>& entries,
               QString& error) const;

private:
  QString FPath;
};

} // namespace atelier
