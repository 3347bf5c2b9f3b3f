// The history file and its panel: every calculation shown is on disk, a kill
// or a cut line never makes the file unreadable, and the oldest entries go
// past the limit by a new file renamed over the old one.
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "History.h"
#include "HistoryModel.h"

using namespace atelier;

// Tests the history from a single line up to a killed process. THistoryFile is checked first: Line
// and Parse on one entry, then Load and Append on files cut or damaged on purpose. THistoryModel
// comes next; its Add returns before the entry is on disk, so the tests wait for Added or call
// WaitForWriter before they look at the file or the rows. The last test reads the file left by a
// child program that was killed while writing. The tests that touch a file each work in a
// temporary folder of their own.
class HistoryTest : public QObject {
  Q_OBJECT

private slots:
  void LinesReadBackWhateverTheyHold_data();
  void LinesReadBackWhateverTheyHold();
  void DamagedLinesAreRejected_data();
  void DamagedLinesAreRejected();
  void ACutLastLineIsSkippedAndTheNextEntryStartsItsOwnLine();
  void ADamagedLineInsideIsSkipped();
  void AnEntryNeverJoinsALineCutByAnotherProgram();
  void LivesWhereXdgDataHomeSays();
  void ShowsAnEntryOnceItIsWrittenAndOnlyOnce();
  void RemovesOneOrAllByANewFile();
  void DropsTheOldestPastTheLimit();
  void TwoProgramsShareTheFile();
  void NothingShownIsLostWhenTheProgramIsKilled();
};

namespace {

// Builds an entry with a fixed time, so that two calls with the same arguments give equal entries.
// Several tests below need such twins.
THistoryEntry Entry(const QString& expression, const QString& result = QStringLiteral("1"),
                    const QString& errorType = QString(), const QString& errorMessage = QString()) {
  THistoryEntry e;
  // An offset of 7200 seconds is two hours, written +02:00 at the start of the line.
  e.Time = QDateTime(QDate(2024, 5, 1), QTime(14, 3, 22), Qt::OffsetFromUTC, 7200);
  e.Expression = expression;
  e.Names = QStringLiteral("x y");
  e.Values = QStringLiteral("2 24");
  // An entry carries a result or an error, not both; with an error type given, the result argument
  // is ignored.
  if (errorType.isEmpty())
    e.Result = result;
  else
    e.ErrorType = errorType, e.ErrorMessage = errorMessage;
  return e;
}

// Replaces the whole content. The file is closed on return, so the bytes are written out before
// the caller reads them back. A failed QVERIFY here marks the test as failed but returns to the
// caller.
void Write(const QString& path, const QByteArray& text) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// A file that cannot be opened reads as empty, so the caller cannot tell a missing file from an
// empty one.
QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the order of the entries; for a loaded file that is oldest first.
QStringList Expressions(const std::vector<THistoryEntry>& entries) {
  QStringList out;
  for (const THistoryEntry& e : entries) out << e.Expression;
  return out;
}

} // namespace

void HistoryTest::LinesReadBackWhateverTheyHold_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("errorType");
  QTest::addColumn<QString>("errorMessage");
  QTest::newRow("plain") << "6 y 2 + 312 / - 12 +"
                         << ""
                         << "";
  // Mixes a real tab, line feed and carriage return with backslashes that are themselves text. The
  // two characters \t in the expression must come back as two characters, not as a tab.
  QTest::newRow("tab, line breaks, backslashes") << "1\t2\n3\r4 \\ \\t \\\\n"
                                                 << ""
                                                 << "";
  // The last letter lies outside the basic plane: two UTF-16 units in the QString, four bytes in
  // UTF-8.
  QTest::newRow("beyond ascii") << "é ± √ 𝑥"
                                << ""
                                << "";
  QTest::newRow("empty fields") << ""
                                << ""
                                << "";
  QTest::newRow("an error") << "0 1 /"
                            << "Domaine"
                            << "/ : x = 0 ! (jeton 3 : /)";
}

void HistoryTest::LinesReadBackWhateverTheyHold() {
  QFETCH(QString, expression);
  QFETCH(QString, errorType);
  QFETCH(QString, errorMessage);
  const THistoryEntry e =
      Entry(expression, errorType.isEmpty() ? QStringLiteral("18") : QString(), errorType, errorMessage);
  const QByteArray line = THistoryFile::Line(e);
  QVERIFY(line.endsWith('\n'));
  // The one line feed is the terminator. Those inside the expression must have been escaped, or
  // the entry would spread over several lines.
  QCOMPARE(line.count('\n'), 1);
  // Six tabs separate seven fields: the time, the three inputs, the result and the two parts of an
  // error. A tab inside a field would raise the count.
  QCOMPARE(line.count('\t'), 6);
  QVERIFY(line.startsWith("2024-05-01T14:03:22+02:00\t"));
  // Parse expects the line without its line feed.
  const auto back = THistoryFile::Parse(QByteArrayView(line).chopped(1));
  QVERIFY(back.has_value());
  QCOMPARE(*back, e);
}

void HistoryTest::DamagedLinesAreRejected_data() {
  QTest::addColumn<QByteArray>("line");
  // Five tabs make six fields, one short of seven; the next row has seven tabs and so eight
  // fields.
  QTest::newRow("too few fields") << QByteArray("2024-05-01T14:03:22Z\t1\tx\t2\t1\t");
  QTest::newRow("too many fields") << QByteArray("2024-05-01T14:03:22Z\t1\tx\t2\t1\t\t\t");
  // The number of fields is right here, so the time alone causes the rejection.
  QTest::newRow("not a time") << QByteArray("hier\t1\t\t\t1\t\t");
  // The backslash ends the expression field, right before a separating tab. It must not swallow
  // that tab as if it were escaped.
  QTest::newRow("a lone backslash at the end") << QByteArray("2024-05-01T14:03:22Z\t1 \\\t\t\t1\t\t");
  QTest::newRow("an unknown escape") << QByteArray("2024-05-01T14:03:22Z\t1 \\x\t\t\t1\t\t");
  QTest::newRow("cut short") << QByteArray("2024-05-01T14:0");
  QTest::newRow("empty") << QByteArray();
}

void HistoryTest::DamagedLinesAreRejected() {
  QFETCH(QByteArray, line);
  QVERIFY(!THistoryFile::Parse(line).has_value());
}

void HistoryTest::ACutLastLineIsSkippedAndTheNextEntryStartsItsOwnLine() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("historique.tsv"));
  const QByteArray whole =
      THistoryFile::Line(Entry("1")) + THistoryFile::Line(Entry("2")) + THistoryFile::Line(Entry("3"));
  const QByteArray fourth = THistoryFile::Line(Entry("4"));
  // Cut anywhere in the last line: at its start, inside, just before its end.
  for (const qsizetype cut : {qsizetype(1), fourth.size() / 2, fourth.size() - 1}) {
    // Each pass writes the file afresh, since the previous one repaired it and added an entry. The
    // last cut removes the line feed alone: the fourth entry is then complete to the eye, but
    // counts as cut because its line was never ended.
    Write(path, whole + fourth.left(cut));
    const THistoryFile file(path);
    const THistoryLoad load = file.Load();
    QCOMPARE(Expressions(load.Entries), (QStringList{"1", "2", "3"}));
    QCOMPARE(load.Damaged, 1);
    QVERIFY(load.CutLastLine);
    QVERIFY(load.Notice.contains(QStringLiteral("coupée")));
    // Loading does more than read: it also takes the unfinished line off the file.
    QCOMPARE(Read(path), whole); // the cut line is gone
    QString error;
    QVERIFY(file.Append(Entry("5"), error));
    // The damage is reported once. After the repair, a second load finds nothing to say.
    const THistoryLoad again = file.Load();
    QCOMPARE(Expressions(again.Entries), (QStringList{"1", "2", "3", "5"}));
    QCOMPARE(again.Damaged, 0);
    QVERIFY(again.Notice.isEmpty());
  }
}

void HistoryTest::ADamagedLineInsideIsSkipped() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("historique.tsv"));
  // Four lines: a good one, plain text, another good one and an empty one. The last byte is a line
  // feed, so nothing counts as cut.
  Write(path, THistoryFile::Line(Entry("1")) + "n'importe quoi\n" + THistoryFile::Line(Entry("2")) + "\n");
  const THistoryLoad load = THistoryFile(path).Load();
  QCOMPARE(Expressions(load.Entries), (QStringList{"1", "2"}));
  QCOMPARE(load.Damaged, 2); // the line of text and the empty one
  QVERIFY(!load.CutLastLine);
  QCOMPARE(load.Notice, QStringLiteral("Historique : 2 lignes illisibles ignorées"));
}

// Another program may have died in the middle of a line since this one read
// the file: the entry appended must not join that line.
void HistoryTest::AnEntryNeverJoinsALineCutByAnotherProgram() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("historique.tsv"));
  // Twenty bytes of the second line stop inside its time, at "2024-05-01T14:03:22+".
  Write(path, THistoryFile::Line(Entry("1")) + THistoryFile::Line(Entry("2")).left(20));
  QString error;
  // This object has not loaded the file, so Append itself must notice that the last byte is not a
  // line feed.
  QVERIFY(THistoryFile(path).Append(Entry("3"), error));
  const THistoryLoad load = THistoryFile(path).Load();
  QCOMPARE(Expressions(load.Entries), (QStringList{"1", "3"}));
  // The fragment is still in the file, but on a line of its own, where it costs nothing but
  // itself.
  QCOMPARE(load.Damaged, 1);
}

void HistoryTest::LivesWhereXdgDataHomeSays() {
  // The variable belongs to the whole process, and later tests run in the same one, so its value
  // is kept here for the end.
  const QByteArray saved = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", "/tmp/donnees");
  QCOMPARE(THistoryFile::DefaultPath(), QStringLiteral("/tmp/donnees/polonaise/historique.tsv"));
  qputenv("XDG_DATA_HOME", "relatif/donnees"); // not absolute: ignored, as the XDG rules say
  QCOMPARE(THistoryFile::DefaultPath(), QDir::homePath() + QStringLiteral("/.local/share/polonaise/historique.tsv"));
  qunsetenv("XDG_DATA_HOME");
  QCOMPARE(THistoryFile::DefaultPath(), QDir::homePath() + QStringLiteral("/.local/share/polonaise/historique.tsv"));
  qputenv("XDG_DATA_HOME", saved);
}

void HistoryTest::ShowsAnEntryOnceItIsWrittenAndOnlyOnce() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("sous-dossier/historique.tsv")); // made when needed
  THistoryModel model(path);
  // Must exist before the first Add, or the signal could be missed.
  QSignalSpy added(&model, &THistoryModel::Added);
  QVERIFY(model.Add(Entry("1")));
  // Refused by comparison with an entry accepted but not yet shown: the list is still empty at
  // this point.
  QVERIFY(!model.Add(Entry("1"))); // the same calculation, still on its way
  // Runs the event loop until the signal arrives, and fails after the default delay of five
  // seconds.
  QVERIFY(added.wait());
  QCOMPARE(model.rowCount(), 1);
  QCOMPARE(THistoryFile(path).Load().Entries.size(), std::size_t(1)); // on disk before shown
  QVERIFY(!model.Add(Entry("1")));                                    // the same as the newest
  // The outcome takes part in the comparison: the same expression with another result is a new
  // calculation.
  QVERIFY(model.Add(Entry("1", QStringLiteral("2"))));                // another outcome
  QVERIFY(model.Add(Entry("2")));
  // Once this returns, the rows are up to date as well as the file; the row count is read with no
  // event loop in between.
  model.WaitForWriter();
  QCOMPARE(model.rowCount(), 3);
  QCOMPARE(model.Entry(0).Expression, QStringLiteral("2")); // newest first
  // Row 2 is the oldest of the three. Its result is 1, while the row above it has the same
  // expression with the result 2.
  QCOMPARE(model.index(2, THistoryModel::ResultColumn).data().toString(), QStringLiteral("1"));
  QVERIFY(model.Add(Entry("0 1 /", QString(), QStringLiteral("Domaine"), QStringLiteral("/ : x = 0 !"))));
  model.WaitForWriter();
  QCOMPARE(model.index(0, THistoryModel::ResultColumn).data().toString(), QStringLiteral("Domaine : / : x = 0 !"));
  // The file runs oldest first, the reverse of the rows.
  QCOMPARE(Expressions(THistoryFile(path).Load().Entries), (QStringList{"1", "1", "2", "0 1 /"}));
}

void HistoryTest::RemovesOneOrAllByANewFile() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("historique.tsv"));
  QString error;
  // Append writes what it is given, even an equal entry; refusing repeats is the model's work.
  for (const char* e : {"1", "2", "3", "2"}) QVERIFY(THistoryFile(path).Append(Entry(e), error));
  THistoryModel model(path);
  QCOMPARE(model.rowCount(), 4);
  // Row 0 is the last line of the file. The two "2" entries are equal, so removing the first match
  // instead would leave 1, 3, 2.
  model.Remove(0); // the newest "2"; the older one stays
  model.WaitForWriter();
  QCOMPARE(Expressions(THistoryFile(path).Load().Entries), (QStringList{"1", "2", "3"}));
  QCOMPARE(model.rowCount(), 3);
  QCOMPARE(model.Entry(0).Expression, QStringLiteral("3"));
  model.Clear();
  model.WaitForWriter();
  QCOMPARE(model.rowCount(), 0);
  QCOMPARE(Read(path), QByteArray());
  QVERIFY(model.Add(Entry("3"))); // cleared: the same calculation is new again
  model.WaitForWriter();
  QCOMPARE(model.rowCount(), 1);
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"historique.tsv"}); // no temporary file left
}

void HistoryTest::DropsTheOldestPastTheLimit() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("historique.tsv"));
  QByteArray text;
  // Written directly, not through the model, so that the file starts at exactly CompactAt lines
  // before the model opens it.
  for (int i = 1; i <= THistoryFile::CompactAt; ++i) text += THistoryFile::Line(Entry(QString::number(i)));
  Write(path, text);
  THistoryModel model(path);
  QCOMPARE(model.rowCount(), THistoryFile::MaxEntries); // the newest only, shown
  QCOMPARE(model.Entry(0).Expression, QString::number(THistoryFile::CompactAt));
  QVERIFY(model.Add(Entry(QStringLiteral("dernier"))));
  model.WaitForWriter();
  const THistoryLoad load = THistoryFile(path).Load();
  QCOMPARE(load.Entries.size(), std::size_t(THistoryFile::MaxEntries));
  // The added entry makes CompactAt + 1, of which the newest MaxEntries stay: "dernier" and the
  // MaxEntries - 1 numbers before it. With a limit of 10 and compaction at 12, these would be 4 to
  // 12, and 12 - 10 + 2 = 4.
  QCOMPARE(load.Entries.front().Expression, QString::number(THistoryFile::CompactAt - THistoryFile::MaxEntries + 2));
  QCOMPARE(load.Entries.back().Expression, QStringLiteral("dernier"));
  QCOMPARE(model.rowCount(), THistoryFile::MaxEntries);
  QCOMPARE(model.Entry(0).Expression, QStringLiteral("dernier"));
}

// Two Ateliers append to one file while one of them deletes an entry, which
// renames a new file over the old one: nothing either wrote is lost.
void HistoryTest::TwoProgramsShareTheFile() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("historique.tsv"));
  THistoryModel a(path), b(path);
  QSignalSpy added(&a, &THistoryModel::Added);
  QVERIFY(a.Add(Entry(QStringLiteral("a0"))));
  // Waits until a0 is on disk and shown, so that the first removal has a row to act on.
  QVERIFY(added.wait());
  QStringList expected;
  for (int i = 1; i <= 40; ++i) {
    QVERIFY(a.Add(Entry(QStringLiteral("a%1").arg(i))));
    QVERIFY(b.Add(Entry(QStringLiteral("b%1").arg(i))));
    // a0 is left out on purpose, as it gets removed. The other 80 entries must all be found.
    expected << QStringLiteral("a%1").arg(i) << QStringLiteral("b%1").arg(i);
    if (i % 10 == 0) a.Remove(a.rowCount() - 1); // "a0" first, then entries already gone: no change
  }
  // Both writers must have finished before the file is read, or entries still on their way would
  // look lost.
  a.WaitForWriter();
  b.WaitForWriter();
  QStringList written = Expressions(THistoryFile(path).Load().Entries);
  // How the two writers interleave is not fixed, so the lists are compared sorted. An entry lost
  // or written twice still shows.
  written.sort();
  expected.sort();
  QCOMPARE(written, expected);
}

void HistoryTest::NothingShownIsLostWhenTheProgramIsKilled() {
  // Kills the child early, then later, so that it is stopped at different moments of its writing.
  for (const int shown : {1, 17, 60}) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("historique.tsv"));
    QProcess child;
    child.start(QStringLiteral(ATELIER_HISTORY_CHILD), {path});
    QVERIFY(child.waitForStarted());
    int seen = 0;
    // Leaves the loop once enough is shown or after 30 seconds of silence; the check on seen below
    // tells the two apart. Several lines may arrive together, so seen can go past shown.
    while (seen < shown && child.waitForReadyRead(30000)) {
      while (child.canReadLine()) seen = std::max(seen, child.readLine().trimmed().toInt());
    }
    child.kill(); // SIGKILL, at once
    QVERIFY(child.waitForFinished());
    // Confirms that the child was killed and did not end by itself, which would make the test
    // prove nothing.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(seen >= shown);
    const THistoryLoad load = THistoryFile(path).Load();
    // More entries than seen are allowed: the child may have written some it had no time to
    // announce. Fewer would mean that something shown was lost.
    QVERIFY2(static_cast<int>(load.Entries.size()) >= seen,
             qPrintable(QStringLiteral("%1 shown, %2 read back").arg(seen).arg(load.Entries.size())));
    // The child numbers its expressions from 1, so entry 0 must be "1 1 +". Checking them in order
    // also catches a gap in the middle, which the count alone would miss.
    for (int i = 0; i < seen; ++i) {
      QCOMPARE(load.Entries[static_cast<std::size_t>(i)].Expression, QStringLiteral("%1 1 +").arg(i + 1));
      QCOMPARE(load.Entries[static_cast<std::size_t>(i)].Names, QStringLiteral("x\ty"));
    }
    QVERIFY(load.Damaged <= 1); // at most the line being written, cut
  }
}

// No window is needed: the model and its signals work with a QCoreApplication.
QTEST_GUILESS_MAIN(HistoryTest)
#include "History_test.moc"
