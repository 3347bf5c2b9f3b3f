// The history file and its panel: every calculation shown is on disk, a kill
// or a cut line never makes the file unreadable, no line the program did not
// write is ever lost, and the oldest entries go past the limit by a new file
// renamed over the old one.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "History.h"
#include "HistoryModel.h"

using namespace atelier;

// Tests two layers. THistoryFile turns entries into lines and back, and loads, appends to and
// rewrites the file; THistoryModel keeps the list shown, newest first, and hands its changes to a
// writer that works in the background. A test that changes the model therefore calls
// WaitForWriter, or waits for Added, before it looks at the rows or the file. The file holds the
// oldest entry first, so the orders expected from Expressions and Rows are opposite. Each test
// uses temporary folders of its own, and the last one kills a real process in the middle of its
// writing.
class HistoryTest : public QObject {
  Q_OBJECT

private slots:
  void LinesReadBackWhateverTheyHold_data();
  void LinesReadBackWhateverTheyHold();
  void DamagedLinesAreRejected_data();
  void DamagedLinesAreRejected();
  void ALastLineWithoutItsBreakIsKeptOrSetAside_data();
  void ALastLineWithoutItsBreakIsKeptOrSetAside();
  void ADamagedLineInsideIsSkippedAndLeft();
  void AnEntryNeverJoinsALineCutByAnotherProgram();
  void AFileThatIsNotAHistoryIsNeverWritten_data();
  void AFileThatIsNotAHistoryIsNeverWritten();
  void RewritesKeepTheLinesTheyCannotRead_data();
  void RewritesKeepTheLinesTheyCannotRead();
  void ARewriteReplacesTheFileALinkNames();
  void LivesWhereXdgDataHomeSays();
  void ShowsAnEntryOnceItIsWrittenAndOnlyOnce();
  void ARepeatedCalculationMovesToTheTop();
  void RemovesOneOrAllByANewFile();
  void AHistoryThatCannotBeWrittenKeepsTheSessionAndSaysSoOnce();
  void SearchesInputsAndResultsNotErrors();
  void ShowsABoundedPrefixOfALongText();
  void DropsTheOldestPastTheLimit();
  void TwoProgramsShareTheFile();
  void NothingShownIsLostWhenTheProgramIsKilled();
};

namespace {

// Time, names and values are the same for all, so two entries made from the same expression and
// outcome are one calculation to the model. The tests on repeats rest on this.
THistoryEntry Entry(const QString& expression, const QString& result = QStringLiteral("1"),
                    const QString& errorType = QString(), const QString& errorMessage = QString()) {
  THistoryEntry e;
  // A fixed offset of 7200 seconds, written +02:00, makes the line the same in whatever time zone
  // the test runs.
  e.Time = QDateTime(QDate(2024, 5, 1), QTime(14, 3, 22), Qt::OffsetFromUTC, 7200);
  e.Expression = expression;
  e.Names = QStringLiteral("x y");
  e.Values = QStringLiteral("2 24");
  // An entry carries a result or an error, not both: with an error type, Result stays empty and
  // the result argument is ignored.
  if (errorType.isEmpty())
    e.Result = result;
  else
    e.ErrorType = errorType, e.ErrorMessage = errorMessage;
  return e;
}

// A failed QVERIFY here returns from this helper only; the failure is recorded but the calling
// test goes on.
void Write(const QString& path, const QByteArray& text) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// A missing file reads as empty, so a comparison with an empty array does not prove that the file
// exists.
QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the order it is given; for a loaded file that is the oldest first.
QStringList Expressions(const std::vector<THistoryEntry>& entries) {
  QStringList out;
  for (const THistoryEntry& e : entries) out << e.Expression;
  return out;
}

// From the top of the list, so the newest first.
QStringList Rows(const THistoryModel& model) {
  QStringList out;
  for (int row = 0; row < model.rowCount(); ++row) out << model.Entry(row).Expression;
  return out;
}

// The bytes of a whole history, one line with its break per expression, in file order.
QByteArray Lines(std::initializer_list<const char*> expressions) {
  QByteArray text;
  for (const char* e : expressions) text += THistoryFile::Line(Entry(QString::fromUtf8(e)));
  return text;
}

} // namespace

void HistoryTest::LinesReadBackWhateverTheyHold_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("errorType");
  QTest::addColumn<QString>("errorMessage");
  QTest::newRow("plain") << "6 y 2 + 312 / - 12 +"
                         << ""
                         << "";
  // The text also holds a backslash followed by a letter t. It must come back as those two
  // characters and not as a tab, so backslashes need escaping too.
  QTest::newRow("tab, line breaks, backslashes") << "1\t2\n3\r4 \\ \\t \\\\n"
                                                 << ""
                                                 << "";
  // The last character lies beyond U+FFFF: two units in a QString, four bytes in UTF-8.
  QTest::newRow("beyond ascii") << "é ± √ 𝑥"
                                << ""
                                << "";
  // The names and values are still filled in; expression and error fields are the empty ones.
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
  // A row with an error type gets no result, as Entry would drop it anyway.
  const THistoryEntry e =
      Entry(expression, errorType.isEmpty() ? QStringLiteral("18") : QString(), errorType, errorMessage);
  const QByteArray line = THistoryFile::Line(e);
  QVERIFY(line.endsWith('\n'));
  // A break inside a field would split the entry in two when the file is read, so only the final
  // one may be there.
  QCOMPARE(line.count('\n'), 1);
  // Six tabs separate seven fields. A tab typed in the expression must not appear as itself, or it
  // would count as a separator.
  QCOMPARE(line.count('\t'), 6);
  QVERIFY(line.startsWith("2024-05-01T14:03:22+02:00\t"));
  // Parse takes the line without its break.
  const auto back = THistoryFile::Parse(QByteArrayView(line).chopped(1));
  QVERIFY(back.has_value());
  // The comparison covers the whole entry, so a lost field or a changed escape shows.
  QCOMPARE(*back, e);
}

void HistoryTest::DamagedLinesAreRejected_data() {
  QTest::addColumn<QByteArray>("line");
  // Five tabs make six fields, one short; the next row has seven tabs and so eight fields.
  QTest::newRow("too few fields") << QByteArray("2024-05-01T14:03:22Z\t1\tx\t2\t1\t");
  QTest::newRow("too many fields") << QByteArray("2024-05-01T14:03:22Z\t1\tx\t2\t1\t\t\t");
  // The number of fields is right here, so only the time can cause the refusal. The two rows after
  // it likewise keep six tabs and damage only an escape.
  QTest::newRow("not a time") << QByteArray("hier\t1\t\t\t1\t\t");
  QTest::newRow("a lone backslash at the end") << QByteArray("2024-05-01T14:03:22Z\t1 \\\t\t\t1\t\t");
  QTest::newRow("an unknown escape") << QByteArray("2024-05-01T14:03:22Z\t1 \\x\t\t\t1\t\t");
  QTest::newRow("cut short") << QByteArray("2024-05-01T14:0");
  QTest::newRow("empty") << QByteArray();
}

void HistoryTest::DamagedLinesAreRejected() {
  QFETCH(QByteArray, line);
  QVERIFY(!THistoryFile::Parse(line).has_value());
}

void HistoryTest::ALastLineWithoutItsBreakIsKeptOrSetAside_data() {
  QTest::addColumn<qsizetype>("cut"); // bytes of the fourth line kept; negative: from its end
  QTest::addColumn<bool>("entry");
  QTest::newRow("its first byte") << qsizetype(1) << false;
  // Thirty bytes are the 25 of the time, a tab, the expression 4, a tab and the first two
  // characters of the names.
  QTest::newRow("cut inside") << qsizetype(30) << false;
  QTest::newRow("whole but its line break, as an editor saves it") << qsizetype(-1) << true;
}

// A whole entry without its final line break is an entry; a last line that
// does not read as one is moved to the side file, never destroyed.
void HistoryTest::ALastLineWithoutItsBreakIsKeptOrSetAside() {
  QFETCH(qsizetype, cut);
  QFETCH(bool, entry);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("historique.tsv"));
  const QByteArray whole = Lines({"1", "2", "3"});
  const QByteArray fourth = THistoryFile::Line(Entry("4"));
  // A cut of -1 drops one byte from the end, the line break; a positive cut keeps that many bytes
  // from the start.
  const QByteArray last = cut < 0 ? fourth.chopped(-cut) : fourth.left(cut);
  Write(path, whole + last);
  const THistoryFile file(path);
  const THistoryLoad load = file.Load();
  // The incomplete last line is told by SetAside and is not also counted as unreadable.
  QCOMPARE(load.Unreadable, 0);
  QCOMPARE(load.SetAside, !entry);
  if (entry) {
    QCOMPARE(Expressions(load.Entries), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(Read(path), whole + last); // untouched
    QVERIFY(load.Notice.isEmpty());
    QVERIFY(!QFile::exists(file.SideFilePath()));
  } else {
    QCOMPARE(Expressions(load.Entries), (QStringList{"1", "2", "3"}));
    // The side file gets the bytes as they were, with a break added so that a later piece would
    // start on its own line.
    QCOMPARE(Read(file.SideFilePath()), last + '\n');
    // The history is cut back to its whole lines, ready for the next entry.
    QCOMPARE(Read(path), whole);
    QVERIFY2(load.Notice.contains(QStringLiteral("mise de côté dans ") + file.SideFilePath()), qPrintable(load.Notice));
  }
  QString error;
  QVERIFY(file.Append(Entry("5"), error));
  const THistoryLoad again = file.Load();
  QCOMPARE(Expressions(again.Entries),
           entry ? (QStringList{"1", "2", "3", "4", "5"}) : (QStringList{"1", "2", "3", "5"}));
  QCOMPARE(again.Unreadable, 0);
  QVERIFY(again.Notice.isEmpty());
  if (!entry) QCOMPARE(Read(file.SideFilePath()), last + '\n'); // set aside once
}

void HistoryTest::ADamagedLineInsideIsSkippedAndLeft() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("historique.tsv"));
  // The lone break at the end makes an empty line. It is terminated, so it counts as unreadable
  // and is not a last line to set aside.
  const QByteArray text = THistoryFile::Line(Entry("1")) + "n'importe quoi\n" + THistoryFile::Line(Entry("2")) + "\n";
  Write(path, text);
  const THistoryLoad load = THistoryFile(path).Load();
  QCOMPARE(Expressions(load.Entries), (QStringList{"1", "2"}));
  QCOMPARE(load.Unreadable, 2); // the line of text and the empty one
  QVERIFY(!load.SetAside);
  // Damaged lines among good ones do not make the file foreign: it may still be written.
  QVERIFY(load.Writable);
  QCOMPARE(load.Notice, QStringLiteral("Historique : 2 lignes illisibles ignorées, laissées dans le fichier"));
  QCOMPARE(Read(path), text);
}

// Another program may have died in the middle of a line since this one read
// the file: the entry appended must not join that line.
void HistoryTest::AnEntryNeverJoinsALineCutByAnotherProgram() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("historique.tsv"));
  // Twenty bytes end inside the time zone of entry 2, with no break after them.
  Write(path, THistoryFile::Line(Entry("1")) + THistoryFile::Line(Entry("2")).left(20));
  QString error;
  QVERIFY(THistoryFile(path).Append(Entry("3"), error));
  const THistoryLoad load = THistoryFile(path).Load();
  QCOMPARE(Expressions(load.Entries), (QStringList{"1", "3"}));
  // Append closes the cut line with a break of its own. The piece is then a damaged line inside
  // the file, left there and skipped.
  QCOMPARE(load.Unreadable, 1);
}

void HistoryTest::AFileThatIsNotAHistoryIsNeverWritten_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<bool>("link"); // the history a symbolic link to it
  // The last line has no break, like an entry cut short, yet it must not be moved to a side file:
  // no line here reads as an entry.
  const QByteArray notes = "liste des courses\npain, lait, oeufs et beurre demi-sel";
  QTest::newRow("notes") << notes << false;
  QTest::newRow("notes through a symbolic link") << notes << true;
  QTest::newRow("one line, no line break") << QByteArray(4978, 'x') << false;
  // The length is given because the first byte is zero, which would otherwise end the text at
  // once.
  QTest::newRow("bytes") << QByteArray("\x00\x01\x02\xff\n\x7f", 6) << false;
}

void HistoryTest::AFileThatIsNotAHistoryIsNeverWritten() {
  QFETCH(QByteArray, text);
  QFETCH(bool, link);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("historique.tsv"));
  const QString target = link ? dir.filePath(QStringLiteral("notes.txt")) : path;
  Write(target, text);
  if (link) QVERIFY(QFile::link(target, path));
  {
    // The model lives in this block only, so it and its writer are gone before the file is
    // compared below.
    THistoryModel model(path);
    // The refusal is known as soon as the model is built, before anything is added.
    QVERIFY(!model.Saved());
    QVERIFY2(model.LoadNotice().contains(QStringLiteral("n'est pas un historique")), qPrintable(model.LoadNotice()));
    QCOMPARE(model.rowCount(), 0);
    // Connected after the load, so it counts only what is said later. The changes below must stay
    // silent, since the file was already refused.
    QSignalSpy notices(&model, &THistoryModel::Notice);
    QVERIFY(model.Add(Entry("1")));
    QVERIFY(model.Add(Entry("2")));
    model.WaitForWriter();
    QCOMPARE(Rows(model), (QStringList{"2", "1"})); // kept for the session
    // Remove and Clear are the changes that rewrite the file; here they may act on the list in
    // memory only.
    model.Remove(0);
    model.Clear();
    model.WaitForWriter();
    QCOMPARE(notices.count(), 0); // said once, at the start
  }
  std::vector<THistoryEntry> entries;
  QString error;
  // The same refusal without the model. The function passed in would empty the file, so a Rewrite
  // that went ahead would show in the next comparison.
  QVERIFY(!THistoryFile(path).Rewrite([](std::vector<THistoryLine>& lines) { lines.clear(); }, entries, error));
  QCOMPARE(Read(target), text);
  QCOMPARE(QFileInfo(path).isSymLink(), link);
  // The listing follows links to files, so the link and its target make two.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), link ? 2 : 1); // no side file either
}

void HistoryTest::RewritesKeepTheLinesTheyCannotRead_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<QStringList>("left"); // newest first
  QTest::newRow("one deleted") << "Suppr" << QStringList{"2"};
  QTest::newRow("all deleted") << "Tout effacer" << QStringList{};
  QTest::newRow("a repeat moved to the top") << "repeat" << QStringList{"1", "2"};
}

// A hand edit, a later version's eighth field, a line cut by a crash: every
// rewrite keeps them as they were.
void HistoryTest::RewritesKeepTheLinesTheyCannotRead() {
  QFETCH(QString, change);
  QFETCH(QStringList, left);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("historique.tsv"));
  // Six fields, as the hand edit lost the last tab; the next line has eight fields and the one
  // after only the 25 bytes of the time. None of them reads as an entry.
  const QByteArray handEdit = "2024-05-01T14:03:22+02:00\t1 1 +\tx\t2\tdeux\t";
  const QByteArray later = THistoryFile::Line(Entry("7")).chopped(1) + "\tun huitième champ";
  const QByteArray cut = THistoryFile::Line(Entry("8")).left(25);
  // The cut line gets a break here, so loading leaves it in place instead of setting it aside.
  Write(path, Lines({"1"}) + handEdit + '\n' + later + '\n' + Lines({"2"}) + cut + '\n');
  THistoryModel model(path);
  QCOMPARE(model.rowCount(), 2);
  QCOMPARE(model.LoadNotice(), QStringLiteral("Historique : 3 lignes illisibles ignorées, laissées dans le fichier"));
  if (change == QStringLiteral("Suppr")) {
    // Row 1 is calculation "1", the first line of the file: the rows are 2, then 1.
    model.Remove(1);
  } else if (change == QStringLiteral("Tout effacer")) {
    model.Clear();
  } else {
    THistoryEntry again = Entry("1");
    // Only the time differs, so this is the same calculation again and its old line must go.
    again.Time = again.Time.addSecs(60);
    QVERIFY(model.Add(again));
  }
  model.WaitForWriter();
  QCOMPARE(Rows(model), left);
  // Every other line where it was; a calculation moved to the top at the end.
  QByteArray expected = handEdit + '\n' + later + '\n' + (left.contains("2") ? Lines({"2"}) : "") + cut + '\n';
  if (change == QStringLiteral("repeat")) {
    THistoryEntry again = Entry("1");
    again.Time = again.Time.addSecs(60);
    expected += THistoryFile::Line(again);
  }
  // The whole file is compared byte for byte, so a damaged line that was moved, tidied or dropped
  // would show.
  QCOMPARE(Read(path), expected);
  QCOMPARE(THistoryModel(path).rowCount(), left.size()); // still a history
}

void HistoryTest::ARewriteReplacesTheFileALinkNames() {
  QTemporaryDir dir;
  QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ailleurs")));
  const QString target = dir.filePath(QStringLiteral("ailleurs/vrai.tsv"));
  const QString path = dir.filePath(QStringLiteral("historique.tsv"));
  Write(target, Lines({"1", "2"}));
  // Read and write for the owner, read for the group: a mode that a new file would not usually get
  // by itself.
  QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
  QVERIFY(QFile::link(target, path));
  THistoryModel model(path);
  model.Remove(0);
  model.WaitForWriter();
  // A file renamed over the link's own path would replace the link and leave the target as it was.
  // The new file must go where the link leads.
  QVERIFY(QFileInfo(path).isSymLink());
  QCOMPARE(Read(target), Lines({"1"}));
  // Qt reports the owner's bits and the current user's bits apart. The mask 0x0fff drops the
  // owner's and leaves user, group and others.
  QCOMPARE(QFile::permissions(target) & 0x0fff,
           QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup);
}

// DefaultPath must read the variable at each call, since it changes several times within this
// process.
void HistoryTest::LivesWhereXdgDataHomeSays() {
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
  QSignalSpy added(&model, &THistoryModel::Added);
  // True means accepted, not yet written. The row appears later, with Added.
  QVERIFY(model.Add(Entry("1")));
  // Refused although the list is still empty: entries waiting for the writer count as the newest
  // too.
  QVERIFY(!model.Add(Entry("1"))); // the same calculation, still on its way
  // wait() runs the event loop and counts only signals sent after it starts, so Added must come
  // after Add has returned.
  QVERIFY(added.wait());
  QCOMPARE(model.rowCount(), 1);
  QCOMPARE(THistoryFile(path).Load().Entries.size(), std::size_t(1)); // on disk before shown
  QVERIFY(!model.Add(Entry("1")));                                    // the same as the newest
  QVERIFY(model.Add(Entry("1", QStringLiteral("2"))));                // another outcome
  QVERIFY(model.Add(Entry("2")));
  model.WaitForWriter();
  QCOMPARE(model.rowCount(), 3);
  QCOMPARE(model.Entry(0).Expression, QStringLiteral("2")); // newest first
  // The rows are 2, then 1 with result 2, then 1 with result 1; row 2 is the first one added.
  QCOMPARE(model.index(2, THistoryModel::ResultColumn).data().toString(), QStringLiteral("1"));
  QVERIFY(model.Add(Entry("0 1 /", QString(), QStringLiteral("Domaine"), QStringLiteral("/ : x = 0 !"))));
  model.WaitForWriter();
  // For an error the result column joins type and message with " : ".
  QCOMPARE(model.index(0, THistoryModel::ResultColumn).data().toString(), QStringLiteral("Domaine : / : x = 0 !"));
  QCOMPARE(Expressions(THistoryFile(path).Load().Entries), (QStringList{"1", "1", "2", "0 1 /"}));
}

void HistoryTest::RemovesOneOrAllByANewFile() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("historique.tsv"));
  QString error;
  // Append does not look for repeats, so the file really holds 2 twice; only the model merges
  // them.
  for (const char* e : {"1", "2", "3", "2"}) QVERIFY(THistoryFile(path).Append(Entry(e), error));
  THistoryModel model(path);
  // The merged entry takes the place of its newest copy, hence 2 at the top.
  QCOMPARE(Rows(model), (QStringList{"2", "3", "1"})); // a calculation kept twice shown once
  model.Remove(0);                                     // every copy of it
  model.WaitForWriter();
  // Had only the newest copy gone, the older 2 would be back at the next load.
  QCOMPARE(Expressions(THistoryFile(path).Load().Entries), (QStringList{"1", "3"}));
  QCOMPARE(Rows(model), (QStringList{"3", "1"}));
  model.Clear();
  model.WaitForWriter();
  QCOMPARE(model.rowCount(), 0);
  QCOMPARE(Read(path), QByteArray());
  // Clear must also forget which calculation was the newest, or this one could be refused as a
  // repeat.
  QVERIFY(model.Add(Entry("3"))); // cleared: the same calculation is new again
  model.WaitForWriter();
  QCOMPARE(model.rowCount(), 1);
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"historique.tsv"}); // no temporary file left
}

void HistoryTest::ARepeatedCalculationMovesToTheTop() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("historique.tsv"));
  THistoryModel model(path);
  QSignalSpy added(&model, &THistoryModel::Added);
  for (const char* e : {"1", "2", "3"}) QVERIFY(model.Add(Entry(e)));
  model.WaitForWriter();
  THistoryEntry again = Entry("1");
  again.Time = again.Time.addSecs(5);
  QVERIFY(model.Add(again));
  QVERIFY(!model.Add(again)); // on its way
  model.WaitForWriter();
  // Three first entries and the move to the top. The refused repeat sends no signal.
  QCOMPARE(added.count(), 4);
  QCOMPARE(Rows(model), (QStringList{"1", "3", "2"}));
  QCOMPARE(model.Entry(0).Time, again.Time);
  // The old line is taken out and the new one goes last; the others keep their order.
  QCOMPARE(Expressions(THistoryFile(path).Load().Entries), (QStringList{"2", "3", "1"}));
  // This entry has the earlier time, yet it is refused: time plays no part in what makes a
  // calculation the same.
  QVERIFY(!model.Add(Entry("1")));                     // the newest already
  QVERIFY(model.Add(Entry("1", QStringLiteral("2")))); // another outcome is another calculation
  model.WaitForWriter();
  QCOMPARE(Rows(model), (QStringList{"1", "1", "3", "2"}));
}

// As root too (whom no permission stops): a folder that is a file.
void HistoryTest::AHistoryThatCannotBeWrittenKeepsTheSessionAndSaysSoOnce() {
  QTemporaryDir dir;
  Write(dir.filePath(QStringLiteral("fichier")), "pas un dossier\n");
  const QString path = dir.filePath(QStringLiteral("fichier/historique.tsv"));
  THistoryModel model(path);
  // Loading finds no file and does not try to write, so the history still counts as saved until
  // the first entry fails.
  QVERIFY(model.Saved());
  QSignalSpy notices(&model, &THistoryModel::Notice);
  for (const char* e : {"1", "2", "3"}) QVERIFY(model.Add(Entry(e)));
  model.WaitForWriter();
  // The entries are shown although none was written. After a failure the list goes on in memory.
  QCOMPARE(Rows(model), (QStringList{"3", "2", "1"}));
  QVERIFY(!model.Saved());
  // Three entries fail to reach the disk, but only the first failure is told.
  QCOMPARE(notices.count(), 1);
  QCOMPARE(notices[0][0].toString(),
           QStringLiteral("L'historique n'est pas enregistré (écriture de %1 : un élément du chemin n'est pas un "
                          "dossier) : les calculs de cette session restent dans la liste.")
               .arg(path));
  THistoryEntry again = Entry("1");
  again.Time = again.Time.addSecs(1);
  QVERIFY(model.Add(again)); // moved to the top in memory
  model.WaitForWriter();
  QCOMPARE(Rows(model), (QStringList{"1", "3", "2"}));
  model.Remove(1);
  model.WaitForWriter();
  // Row 1 was 3, between 1 and 2. Deleting works on the session's list without the file.
  QCOMPARE(Rows(model), (QStringList{"1", "2"}));
  // Still the one notice, after a repeat and a deletion that could not be written either.
  QCOMPARE(notices.count(), 1);
}

void HistoryTest::SearchesInputsAndResultsNotErrors() {
  QTemporaryDir dir;
  THistoryModel model(dir.filePath(QStringLiteral("historique.tsv")));
  QVERIFY(model.Add(Entry("x exp", QStringLiteral("7.38905609893065"))));
  QVERIFY(model.Add(Entry("y z +", QString(), QStringLiteral("Expression"),
                          QStringLiteral("Expression ni fonction, ni variable, ni constante ! (jeton 2 : z)"))));
  model.WaitForWriter();
  // Reads the text that a search sees, which can differ from the text displayed.
  const auto searched = [&model](int row, int column) {
    return model.index(row, column).data(THistoryModel::SearchRole).toString();
  };
  // Row 0 is the error, as the entry added last.
  QCOMPARE(searched(0, THistoryModel::ExpressionColumn), QStringLiteral("y z +"));
  QCOMPARE(searched(0, THistoryModel::ResultColumn), QString()); // not the error's text
  QCOMPARE(searched(0, THistoryModel::TimeColumn), QString());
  QCOMPARE(searched(1, THistoryModel::ResultColumn), QStringLiteral("7.38905609893065"));
  QCOMPARE(searched(1, THistoryModel::NamesColumn), QStringLiteral("x y"));
  QCOMPARE(searched(1, THistoryModel::ValuesColumn), QStringLiteral("2 24"));
  // The error is still displayed; it is only kept out of the search, so looking for a word of a
  // message does not find the calculation.
  QVERIFY(model.index(0, THistoryModel::ResultColumn).data().toString().startsWith(QStringLiteral("Expression : ")));
}

void HistoryTest::ShowsABoundedPrefixOfALongText() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("historique.tsv"));
  QString expression;
  // Four characters, 500,000 times.
  for (int i = 0; i < 500000; ++i) expression += QStringLiteral("1 + "); // 2,000,000 characters
  THistoryEntry e = Entry(expression);
  e.Names = QString(10000, u'x');
  Write(path, THistoryFile::Line(e));
  THistoryModel model(path);
  QCOMPARE(model.Entry(0).Expression, expression); // whole, for a recall
  for (const int column : {int(THistoryModel::ExpressionColumn), int(THistoryModel::NamesColumn)}) {
    for (const int role : {int(Qt::DisplayRole), int(Qt::AccessibleTextRole)}) {
      const QString shown = model.index(0, column).data(role).toString();
      // ShownLength characters and the ellipsis that marks the cut.
      QCOMPARE(shown.size(), THistoryModel::ShownLength + 1);
      QVERIFY(shown.endsWith(u'…'));
    }
  }
  // The search role gives the whole text, so a word beyond the part shown can still be found.
  QCOMPARE(model.index(0, THistoryModel::ExpressionColumn).data(THistoryModel::SearchRole).toString(), expression);
  // A text shorter than the bound is shown as it is, without the ellipsis.
  QCOMPARE(model.index(0, THistoryModel::ValuesColumn).data().toString(), QStringLiteral("2 24"));
}

void HistoryTest::DropsTheOldestPastTheLimit() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("historique.tsv"));
  QByteArray text;
  // Written directly, so the file stands exactly at the threshold and nothing has been dropped
  // yet.
  for (int i = 1; i <= THistoryFile::CompactAt; ++i) text += THistoryFile::Line(Entry(QString::number(i)));
  Write(path, text);
  THistoryModel model(path);
  // The list holds to its maximum from the load on, even while the file has more lines.
  QCOMPARE(model.rowCount(), THistoryFile::MaxEntries); // the newest only, shown
  QCOMPARE(model.Entry(0).Expression, QString::number(THistoryFile::CompactAt));
  // One entry more takes the file past CompactAt and makes it drop its oldest lines in one go.
  QVERIFY(model.Add(Entry(QStringLiteral("dernier"))));
  model.WaitForWriter();
  const THistoryLoad load = THistoryFile(path).Load();
  QCOMPARE(load.Entries.size(), std::size_t(THistoryFile::MaxEntries));
  // With CompactAt 12 and MaxEntries 10, for example, the file would reach 13 lines and drop 3, so
  // the first left is 4 = 12 - 10 + 2.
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
  // Both models load before the file exists, so neither list learns at the start of what the other
  // adds.
  THistoryModel a(path), b(path);
  QSignalSpy added(&a, &THistoryModel::Added);
  QVERIFY(a.Add(Entry(QStringLiteral("a0"))));
  // "a0" is on disk and in the list before the loop, so there is an entry to delete; it is left
  // out of expected.
  QVERIFY(added.wait());
  QStringList expected;
  for (int i = 1; i <= 40; ++i) {
    // The expressions all differ, so no entry counts as a repeat and replaces another.
    QVERIFY(a.Add(Entry(QStringLiteral("a%1").arg(i))));
    QVERIFY(b.Add(Entry(QStringLiteral("b%1").arg(i))));
    expected << QStringLiteral("a%1").arg(i) << QStringLiteral("b%1").arg(i);
    if (i % 10 == 0) a.Remove(a.rowCount() - 1); // "a0" first, then entries already gone: no change
  }
  // Both writers must have finished: until then lines of either may still be on their way.
  a.WaitForWriter();
  b.WaitForWriter();
  QStringList written = Expressions(THistoryFile(path).Load().Entries);
  // The order in which the two writers reach the file is not fixed, so only the content is
  // compared, not the order.
  written.sort();
  expected.sort();
  QCOMPARE(written, expected);
}

void HistoryTest::NothingShownIsLostWhenTheProgramIsKilled() {
  // Three lengths of life, so that the kill falls at different stages of the file's growth.
  for (const int shown : {1, 17, 60}) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("historique.tsv"));
    QProcess child;
    child.start(QStringLiteral(ATELIER_HISTORY_CHILD), {path});
    QVERIFY(child.waitForStarted());
    int seen = 0;
    // Thirty seconds without output end the loop; the check on seen below then fails instead of
    // the test hanging.
    while (seen < shown && child.waitForReadyRead(30000)) {
      while (child.canReadLine()) seen = std::max(seen, child.readLine().trimmed().toInt());
    }
    child.kill(); // SIGKILL, at once
    QVERIFY(child.waitForFinished());
    // Shows that the child was stopped by the signal while still working and did not end by
    // itself.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(seen >= shown);
    const THistoryLoad load = THistoryFile(path).Load();
    // There may be more lines than were seen: an entry is written before it is shown, and its
    // count may not have been read yet.
    QVERIFY2(static_cast<int>(load.Entries.size()) >= seen,
             qPrintable(QStringLiteral("%1 shown, %2 read back").arg(seen).arg(load.Entries.size())));
    // Line i, counted from 0, must hold calculation i + 1: the entries shown are whole, in order
    // and without a gap.
    for (int i = 0; i < seen; ++i) {
      QCOMPARE(load.Entries[static_cast<std::size_t>(i)].Expression, QStringLiteral("%1 1 +").arg(i + 1));
      // The child's names hold a tab, so this also checks that the escaping came through.
      QCOMPARE(load.Entries[static_cast<std::size_t>(i)].Names, QStringLiteral("x\ty"));
    }
    QVERIFY(load.Unreadable + int(load.SetAside) <= 1); // at most the line being written, cut and set aside
  }
}

QTEST_GUILESS_MAIN(HistoryTest)
#include "History_test.moc"
