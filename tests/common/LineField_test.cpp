// The single-line field of both windows, driven by keys and the mouse:
// editing, undo, the clipboard, and what the view shows of texts far longer
// than the field, past the width a Qt text line can hold.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "common/LineField.h"

namespace {

// Plays Steps on Field: "<Key>" is a key sequence ("<Ctrl+Left>"), anything
// else is typed character by character (beyond ASCII with the key code of
// the upper-case letter, as Qt gives Latin-1 keys).
void Play(TLineField* field, const QStringList& steps) {
  for (const QString& step : steps) {
    if (step.startsWith(u'<') && step.endsWith(u'>') && step.size() > 2) {
      QTest::keySequence(field, QKeySequence::fromString(step.mid(1, step.size() - 2)));
      continue;
    }
    for (const QChar c : step) {
      if (c.unicode() < 0x80) {
        QTest::keyClick(field, static_cast<char>(c.unicode()));
      } else {
        const char16_t upper = c.toUpper().unicode();
        const Qt::Key key = upper <= 0xFF ? static_cast<Qt::Key>(upper) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, field, key, QString(c), Qt::NoModifier);
      }
    }
  }
}

// "1 2 + 3 + ..." up to at least Length characters, then Ending.
QString LongText(qsizetype length, const QString& ending) {
  QString text = QStringLiteral("1");
  text.reserve(length + ending.size() + 8);
  for (int k = 2; text.size() < length; k = k % 9 + 1) text += QStringLiteral(" %1 +").arg(k);
  return text + ending;
}

} // namespace

class LineFieldTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void editing_data();
  void editing();
  void setTextKeepsNoHistory();
  void inputMethod();
  void longTextView_data();
  void longTextView();
  void clickPlacesTheCursorWhereItIsDrawn_data();
  void clickPlacesTheCursorWhereItIsDrawn();
  void assistiveTechnologiesReadAndEditTheText();
  void assistiveTechnologiesHearOfEditsAndCursorMoves();

private:
  // A field as wide as the calculator's, shown in its own window.
  std::unique_ptr<TLineField> MakeField(const QString& text);
  // The field as drawn, without focus (so without a blinking cursor).
  static QImage Picture(TLineField* field);

  std::unique_ptr<TLineField> field;
};

std::unique_ptr<TLineField> LineFieldTest::MakeField(const QString& text) {
  auto f = std::make_unique<TLineField>(text);
  QFont font = f->font();
  font.setPixelSize(16);
  font.setBold(true);
  f->setFont(font);
  f->resize(581, 28);
  f->show();
  if (!QTest::qWaitForWindowExposed(f.get())) qWarning("field not exposed");
  return f;
}

QImage LineFieldTest::Picture(TLineField* f) {
  f->clearFocus();
  return f->grab().toImage();
}

void LineFieldTest::init() {
  field = MakeField(QString());
  QApplication::clipboard()->clear();
}

void LineFieldTest::cleanup() { field.reset(); }

void LineFieldTest::editing_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<int>("cursor");
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("cursorAfter");
  QTest::addColumn<QStringList>("changes"); // texts signalled, in order

  const auto row = [](const char* name, const QString& start, int cursor, const QStringList& steps, const QString& text,
                      int cursorAfter, const QStringList& changes) {
    QTest::newRow(name) << start << cursor << steps << text << cursorAfter << changes;
  };
  row("typed at the end", "12", 2, {"3"}, "123", 3, {"123"});
  row("typed in the middle", "13", 1, {"2"}, "123", 2, {"123"});
  row("backspace and delete", "1234", 2, {"<Backspace>", "<Del>"}, "14", 1, {"134", "14"});
  row("home, end and arrows", "bd", 1, {"<Home>", "a", "<End>", "e", "<Left>", "<Left>", "c"}, "abcde", 3,
      {"abd", "abde", "abcde"});
  row("moves alone signal nothing", "abc", 3, {"<Home>", "<Right>", "<Shift+End>", "<Left>"}, "abc", 1, {});
  row("words forward", "6 y 2 +", 0, {"<Ctrl+Right>", "<Ctrl+Right>", "x"}, "6 y x2 +", 5, {"6 y x2 +"});
  row("words back over signs", "312 / 12", 8, {"<Ctrl+Left>", "<Ctrl+Left>", "x"}, "312 x/ 12", 5, {"312 x/ 12"});
  row("selection typed over", "1 2 +", 5, {"<Shift+Left>", "<Shift+Left>", "-"}, "1 2-", 4, {"1 2-"});
  row("selection deleted", "1 2 +", 0, {"<Shift+Ctrl+Right>", "<Backspace>"}, "2 +", 0, {"2 +"});
  row("all selected and deleted", "abc", 1, {"<Ctrl+A>", "<Backspace>"}, "", 0, {""});
  row("word deleted backwards", "12 34", 5, {"<Ctrl+Backspace>"}, "12 ", 3, {"12 "});
  row("typing undone as one step", "1", 1, {"23", "<Ctrl+Z>"}, "1", 1, {"12", "123", "1"});
  row("undo then redo", "1", 1, {"2", "<Ctrl+Z>", "<Ctrl+Shift+Z>"}, "12", 2, {"12", "1", "12"});
  row("typing after undo drops the redo", "1", 1, {"2", "<Ctrl+Z>", "3", "<Ctrl+Shift+Z>"}, "13", 2, {"12", "1", "13"});
  row("undo after a move starts a new step", "1", 1, {"2", "<Home>", "0", "<Ctrl+Z>"}, "12", 0, {"12", "012", "12"});
  row("typing over a selection undone", "abc", 3, {"<Shift+Home>", "x", "<Ctrl+Z>"}, "abc", 0, {"x", "abc"});
  row("nothing to undo", "abc", 3, {"<Ctrl+Z>", "<Ctrl+Shift+Z>"}, "abc", 3, {});
  row("cut and pasted twice", "abc", 3, {"<Shift+Home>", "<Ctrl+X>", "<Ctrl+V>", "<Ctrl+V>"}, "abcabc", 6,
      {"", "abc", "abcabc"});
  row("copied and pasted over a selection", "ab", 2, {"<Shift+Left>", "<Ctrl+C>", "<Shift+Home>", "<Ctrl+V>"}, "b", 1,
      {"b"});
  row("surrogate pair deleted whole", "a\U0001F600", 3, {"<Backspace>"}, "a", 1, {"a"});
  row("arrows step over a surrogate pair", "a\U0001F600", 3, {"<Left>", "b"}, "ab\U0001F600", 2, {"ab\U0001F600"});
  row("arrows step over a combining mark", "e\u0301", 2, {"<Left>", "x"}, "xe\u0301", 1, {"xe\u0301"});
  row("accented letters typed", "", 0, {"é±"}, "é±", 2, {"é", "é±"});
}

// Each edit signals the new text once; the undo history joins the characters
// typed in a row and forgets the redo once something new is typed.
void LineFieldTest::editing() {
  QFETCH(QString, start);
  QFETCH(int, cursor);
  QFETCH(QStringList, steps);
  QFETCH(QString, text);
  QFETCH(int, cursorAfter);
  QFETCH(QStringList, changes);

  field->setText(start);
  field->setCursorPosition(cursor);
  QSignalSpy spy(field.get(), &TLineField::textChanged);
  Play(field.get(), steps);
  QCOMPARE(field->text(), text);
  QCOMPARE(field->cursorPosition(), cursorAfter);
  QStringList signalled;
  for (const QList<QVariant>& args : std::as_const(spy)) signalled << args.at(0).toString();
  QCOMPARE(signalled, changes);
}

// A text set by the program is a new start: nothing to undo, cursor at the end.
void LineFieldTest::setTextKeepsNoHistory() {
  Play(field.get(), {"12"});
  field->setText(QStringLiteral("abc"));
  QCOMPARE(field->cursorPosition(), 3);
  Play(field.get(), {"<Ctrl+Z>"});
  QCOMPARE(field->text(), QStringLiteral("abc"));

  QSignalSpy spy(field.get(), &TLineField::textChanged);
  field->setText(QStringLiteral("abc"));
  QCOMPARE(spy.size(), 0);
}

// A composition in progress is shown at the cursor but is not yet text; its
// commit is one change.
void LineFieldTest::inputMethod() {
  field->setText(QStringLiteral("ab"));
  field->setCursorPosition(1);
  const QImage plain = Picture(field.get());
  QSignalSpy spy(field.get(), &TLineField::textChanged);

  QInputMethodEvent composing(QStringLiteral("e"), {});
  QApplication::sendEvent(field.get(), &composing);
  QCOMPARE(field->text(), QStringLiteral("ab"));
  QCOMPARE(spy.size(), 0);
  QVERIFY(Picture(field.get()) != plain);

  QInputMethodEvent committed;
  committed.setCommitString(QStringLiteral("é"));
  QApplication::sendEvent(field.get(), &committed);
  QCOMPARE(field->text(), QStringLiteral("aéb"));
  QCOMPARE(field->cursorPosition(), 2);
  QCOMPARE(spy.size(), 1);
  QCOMPARE(Picture(field.get()), Picture(MakeField(QStringLiteral("aéb")).get()));
}

void LineFieldTest::longTextView_data() {
  QTest::addColumn<qsizetype>("length");
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<bool>("atEnd"); // else the view shows the start

  // A Qt text line holds 8,388,607 pixels: about 940,000 characters of this
  // text; 1,200,000 lies well past it.
  for (const qsizetype length : {qsizetype(2000), qsizetype(100000), qsizetype(1200000)}) {
    const QByteArray n = QByteArray::number(length);
    QTest::newRow(n + " end") << length << QStringList{"<End>"} << true;
    QTest::newRow(n + " typed at the end") << length << QStringList{"<End>", " 7 +"} << true;
    QTest::newRow(n + " home after end") << length << QStringList{"<End>", "<Home>"} << false;
    QTest::newRow(n + " end after home") << length << QStringList{"<Home>", "<End>"} << true;
    QTest::newRow(n + " typed, then back at the end")
        << length << QStringList{"<Home>", "1 ", "<End>", "<Backspace>", " 7 +"} << true;
  }
}

// Whatever the length, the view at either end of a long text looks exactly
// like the same end of a short text: the right characters, in their places.
void LineFieldTest::longTextView() {
  QFETCH(qsizetype, length);
  QFETCH(QStringList, steps);
  QFETCH(bool, atEnd);

  field->setText(LongText(length, QStringLiteral(" 98765 +")));
  Play(field.get(), steps);
  const QString text = field->text();
  QCOMPARE(field->cursorPosition(), atEnd ? text.size() : 0);
  // The cursor at the very edge: where an empty field has it, or as far
  // from the right.
  const QRect cursor = field->cursorRect();
  const auto empty = MakeField(QString());
  const int margin = empty->cursorRect().left();
  QCOMPARE(atEnd ? field->width() - 1 - cursor.right() : cursor.left(), margin);

  // The same end, 300 characters of it: more than the field shows.
  const auto reference = MakeField(atEnd ? text.right(300) : text.left(300));
  QTest::keyClick(reference.get(), atEnd ? Qt::Key_End : Qt::Key_Home);
  QCOMPARE(Picture(field.get()), Picture(reference.get()));
}

void LineFieldTest::clickPlacesTheCursorWhereItIsDrawn_data() {
  QTest::addColumn<qsizetype>("length");
  QTest::addColumn<double>("where"); // fraction of the text

  for (const qsizetype length : {qsizetype(50), qsizetype(1200000)})
    for (const double where : {0.0, 0.5, 1.0})
      QTest::newRow(QByteArray::number(length) + " at " + QByteArray::number(where)) << length << where;
}

// A click where the cursor is drawn leaves it at the same character, and a
// drag from there across the field selects the characters shown on the way:
// some 4 to 20 pixels each in this font.
void LineFieldTest::clickPlacesTheCursorWhereItIsDrawn() {
  QFETCH(qsizetype, length);
  QFETCH(double, where);

  field->setText(LongText(length, QString()));
  const qsizetype size = field->text().size();
  const qsizetype position = static_cast<qsizetype>(where * static_cast<double>(size));
  field->setCursorPosition(position);
  const QPoint at = field->cursorRect().center();
  QTest::mouseClick(field.get(), Qt::LeftButton, Qt::NoModifier, at);
  QCOMPARE(field->cursorPosition(), position);

  const bool rightward = at.x() < field->width() / 2;
  const QPoint to(rightward ? field->width() - 8 : 8, at.y());
  QTest::mousePress(field.get(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseMove(field.get(), to);
  QTest::mouseRelease(field.get(), Qt::LeftButton, Qt::NoModifier, to);
  const qsizetype selected = field->selectedText().size();
  const int pixels = std::abs(to.x() - at.x());
  if (rightward ? position + 5 < size : position > 5) {
    QVERIFY2(selected >= pixels / 20 && selected <= pixels / 4, qPrintable(QString::number(selected)));
    QCOMPARE(field->cursorPosition(), rightward ? position + selected : position - selected);
  }
}

// The text, the cursor, the selection and the characters on screen, through
// Qt's accessible text interfaces; an edit made there is undone as typing is.
void LineFieldTest::assistiveTechnologiesReadAndEditTheText() {
  field = MakeField(QStringLiteral("12 x +"));
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field.get());
  QVERIFY(accessible);
  QAccessibleTextInterface* text = accessible->textInterface();
  QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
  QVERIFY(text && editable);
  QCOMPARE(text->characterCount(), 6);
  QCOMPARE(text->text(0, 6), QStringLiteral("12 x +"));
  QCOMPARE(text->text(3, -1), QStringLiteral("x +"));
  QCOMPARE(text->cursorPosition(), 6);
  text->setCursorPosition(2);
  QCOMPARE(field->cursorPosition(), 2);
  QCOMPARE(text->selectionCount(), 0);
  text->setSelection(0, 3, 4);
  QCOMPARE(field->selectedText(), QStringLiteral("x"));
  int start = -1, end = -1;
  text->selection(0, &start, &end);
  QCOMPARE((std::pair{start, end}), (std::pair{3, 4}));
  QCOMPARE(text->selectionCount(), 1);
  text->removeSelection(0);
  QVERIFY(!field->hasSelectedText());
  // Where "x" is drawn on screen, and back.
  const QRect x = text->characterRect(3);
  QVERIFY(!x.isEmpty());
  QVERIFY(QRect(field->mapToGlobal(QPoint(0, 0)), field->size()).contains(x));
  QVERIFY(x.left() > text->characterRect(1).right());
  QCOMPARE(text->offsetAtPoint(x.center() - QPoint(x.width() / 4, 0)), 3);
  QCOMPARE(text->characterRect(99), QRect());

  editable->insertText(2, QStringLiteral("3"));
  QCOMPARE(field->text(), QStringLiteral("123 x +"));
  editable->replaceText(4, 5, QStringLiteral("y"));
  editable->deleteText(5, -1);
  QCOMPARE(field->text(), QStringLiteral("123 y"));
  QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("123 y"));
  field->undo();
  field->undo();
  QCOMPARE(field->text(), QStringLiteral("123 x +"));
}

namespace {

std::vector<QString> Heard; // what assistive technologies were told, in order

void Hear(QAccessibleEvent* e) {
  switch (e->type()) {
  case QAccessible::TextUpdated: {
    const auto* u = static_cast<QAccessibleTextUpdateEvent*>(e);
    Heard.push_back(
        QStringLiteral("at %1: %2 -> %3").arg(u->changePosition()).arg(u->textRemoved(), u->textInserted()));
    break;
  }
  case QAccessible::TextCaretMoved:
    Heard.push_back(QStringLiteral("cursor %1").arg(static_cast<QAccessibleTextCursorEvent*>(e)->cursorPosition()));
    break;
  case QAccessible::TextSelectionChanged: {
    const auto* s = static_cast<QAccessibleTextSelectionEvent*>(e);
    Heard.push_back(QStringLiteral("selection %1-%2").arg(s->selectionStart()).arg(s->selectionEnd()));
    break;
  }
  default:
    break;
  }
}

} // namespace

// Each edit says what it removed and inserted where, each move where the
// cursor went: a screen reader speaks them as they happen.
void LineFieldTest::assistiveTechnologiesHearOfEditsAndCursorMoves() {
  field = MakeField(QStringLiteral("1 2"));
  field->setFocus();
  // Active once the desktop's accessibility bus answers (run under X with
  // a D-Bus session and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1); never offscreen.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) QSKIP("no accessibility offscreen");
  QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
  const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(Hear);
  Heard.clear();
  Play(field.get(), {"<Home>", "<Shift+Right>", "9", "<Ctrl+Z>"});
  field->setText(QStringLiteral("4"));
  QAccessible::installUpdateHandler(previous);
  const std::vector<QString> expected{"cursor 0",      "selection 0-1",  "cursor 1",      "at 0: 1 -> 9",
                                      "selection 1-1", "cursor 1",       "at 0: 9 -> 1",  "selection 0-1",
                                      "cursor 1",      "at 0: 1 2 -> 4", "selection 1-1", "cursor 1"};
  QCOMPARE(Heard, expected);
}

QTEST_MAIN(LineFieldTest)
#include "LineField_test.moc"
