// The expression field: tokens drawn in the colours of their kinds, in both
// themes; the failing token marked; Enter, completion and inserted keywords
// as the window uses them; Alt left to shortcuts; long texts.
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

#include "InputField.h"
#include "Theme.h"
#include "TokenField.h"

using namespace atelier;

// Drives a real TTokenField in a shown window with simulated keys and clicks, then reads the
// result from its text, its signals or the pixels of a grabbed image. A fixture builds the window,
// sets the classifier and the text, gives the field the focus and waits for the window to appear.
// Expected colours come from the theme functions, mostly applied to the field's own palette, so
// the pixel checks follow the palette in use. Several tests press Ctrl+Z after an edit made by
// code, which must undo like typing.
class TokenFieldTest : public QObject {
  Q_OBJECT

private slots:
  void ColoursTokensByKind();
  void ColoursStayReadableInBothThemes();
  void MarksTheFailingTokenUntilTheTextChanges();
  void EnterSubmitsWithoutTyping();
  void CompletesKeywordsAndNames();
  void InsertsAKeywordAsTypingWould();
  void SelectsATokenAndSignalsCursorMoves();
  void LeavesAltToShortcuts();
  void DrawsLongTextsAroundTheCursor();
};

namespace {

// How many pixels of the field's image are close to Colour.
int PixelsNear(const QImage& image, const QColor& colour, int tolerance = 24) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Each channel is compared on its own, limits included: with the default 24, a red of 200
      // matches 176 to 224. That leaves room for the blended edges of letters; flat backgrounds
      // are counted with a tolerance of 2.
      if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
          std::abs(c.blue() - colour.blue()) <= tolerance)
        ++n;
    }
  return n;
}

// The window owns the field as its child and deletes it, so the plain pointer is good for as long
// as the fixture lives.
struct Field {
  QWidget window;
  TTokenField* field;
  explicit Field(const QString& text, const QString& names = QStringLiteral("x"), bool comma = false) {
    field = new TTokenField(&window);
    field->resize(400, 30);
    QFont font = field->font();
    // A fixed size in pixels keeps the pixel counts and the click distance from depending on the
    // system's font size.
    font.setPixelSize(20);
    field->setFont(font);
    window.resize(420, 40);
    TTokenClassifier classifier;
    classifier.SetNames(names);
    classifier.SetDecimalComma(comma);
    field->SetClassifier(classifier);
    field->setText(text);
    window.show();
    field->setFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }
};

} // namespace

void TokenFieldTest::ColoursTokensByKind() {
  // Positions count characters: "x" is at 0, "1,5" at 2 to 4, "EXP" at 6 to 8, "zz" at 10 and 11,
  // "±" at 13. Position 3 is the comma itself, which belongs to the number only because the
  // decimal comma is on.
  Field f(QStringLiteral("x 1,5 EXP zz ±"), QStringLiteral("x"), true);
  const QPalette& p = f.field->palette();
  QCOMPARE(f.field->ColourAt(0), TokenColour(TTokenKind::Variable, p));
  QCOMPARE(f.field->ColourAt(3), TokenColour(TTokenKind::Number, p));
  QCOMPARE(f.field->ColourAt(7), TokenColour(TTokenKind::Keyword, p));
  QCOMPARE(f.field->ColourAt(10), TokenColour(TTokenKind::Unknown, p));
  QCOMPARE(f.field->ColourAt(13), TokenColour(TTokenKind::Keyword, p));
  // The colours are drawn: the unknown token's red is there, and goes once
  // the token is a name.
  QVERIFY(PixelsNear(f.field->grab().toImage(), TokenColour(TTokenKind::Unknown, p)) > 5);
  QVERIFY(PixelsNear(f.field->grab().toImage(), TokenColour(TTokenKind::Keyword, p)) > 5);
  TTokenClassifier classifier;
  classifier.SetNames(QStringLiteral("x zz"));
  classifier.SetDecimalComma(true);
  // A new classifier alone must recolour the text; setText is not called again.
  f.field->SetClassifier(classifier);
  QCOMPARE(f.field->ColourAt(10), TokenColour(TTokenKind::Variable, p));
  // Zero also requires that no other colour drawn in the field comes within 24 of the unknown
  // token's on all three channels.
  QCOMPARE(PixelsNear(f.field->grab().toImage(), TokenColour(TTokenKind::Unknown, p)), 0);
}

void TokenFieldTest::ColoursStayReadableInBothThemes() {
  for (TTheme theme : {TTheme::Light, TTheme::Dark}) {
    const QPalette p = PaletteFor(theme, QPalette());
    QCOMPARE(IsDark(p), theme == TTheme::Dark);
    const QColor base = p.color(QPalette::Base), text = p.color(QPalette::Text);
    // The failure message carries the colour, since the line alone would not tell which kind fell
    // short.
    for (TTokenKind kind : {TTokenKind::Keyword, TTokenKind::Variable, TTokenKind::Number, TTokenKind::Unknown})
      QVERIFY2(Contrast(TokenColour(kind, p), base) >= 4.5, qPrintable(TokenColour(kind, p).name()));
    QVERIFY(Contrast(ErrorColour(p), p.color(QPalette::Window)) >= 4.5);
    QVERIFY(Contrast(text, ErrorBackground(p)) >= 4.5);
    QVERIFY(Contrast(text, MarkBackground(p)) >= 4.5);
    // The one pair held to 3 instead of 4.5: an unknown token's own colour over the error tint.
    QVERIFY(Contrast(TokenColour(TTokenKind::Unknown, p), ErrorBackground(p)) >= 3);
  }
}

void TokenFieldTest::MarksTheFailingTokenUntilTheTextChanges() {
  Field f(QStringLiteral("0 1 /"));
  const QColor tint = ErrorBackground(f.field->palette());
  // Counted before any mark is set, so that the tint found next can come only from the mark.
  QCOMPARE(PixelsNear(f.field->grab().toImage(), tint, 2), 0);
  // Tokens are numbered from 0, so 2 is the "/".
  f.field->SetErrorToken(2);
  QVERIFY(PixelsNear(f.field->grab().toImage(), tint, 2) > 20);
  QTest::keyClick(f.field, Qt::Key_Backspace);
  QCOMPARE(f.field->ErrorToken(), -1); // it belonged to the text before
  QCOMPARE(PixelsNear(f.field->grab().toImage(), tint, 2), 0);
  // The marked token is set apart from the failing one and has its own background.
  f.field->SetMarkedToken(0);
  QVERIFY(PixelsNear(f.field->grab().toImage(), MarkBackground(f.field->palette()), 2) > 20);
}

void TokenFieldTest::EnterSubmitsWithoutTyping() {
  Field f(QStringLiteral("1 2 +"));
  QSignalSpy submitted(f.field, &TInputField::Submitted);
  QTest::keyClick(f.field, Qt::Key_Return);
  // Return and the keypad's Enter are different keys in Qt, and both must submit.
  QTest::keyClick(f.field, Qt::Key_Enter, Qt::KeypadModifier);
  QCOMPARE(submitted.count(), 2);
  QCOMPARE(f.field->text(), QStringLiteral("1 2 +"));
}

void TokenFieldTest::CompletesKeywordsAndNames() {
  Field f(QStringLiteral("1 hco"));
  // Only "hcos" begins with "hco" and only "vitesse" with "vi", while "e" fits three words; this
  // decides below between completing at once and opening the list.
  f.field->SetCompletionWords({QStringLiteral("et"), QStringLiteral("exo"), QStringLiteral("exp"),
                               QStringLiteral("hcos"), QStringLiteral("vitesse")});
  QTest::keyClick(f.field, Qt::Key_Space, Qt::ControlModifier);
  QCOMPARE(f.field->text(), QStringLiteral("1 hcos")); // one word: no list
  QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(f.field->text(), QStringLiteral("1 hco")); // undone as one edit
  // Case is ignored when matching, and the typed capitals give way to the word's own spelling.
  f.field->setText(QStringLiteral("1 VI"));
  QTest::keyClick(f.field, Qt::Key_Space, Qt::ControlModifier);
  QCOMPARE(f.field->text(), QStringLiteral("1 vitesse"));
  // Several words: a list, in which the arrows and Enter choose.
  f.field->setText(QStringLiteral("1 e"));
  QSignalSpy submitted(f.field, &TInputField::Submitted);
  QTest::keyClick(f.field, Qt::Key_Space, Qt::ControlModifier);
  QAbstractItemView* popup = f.field->Completer()->popup();
  QTRY_VERIFY(popup->isVisible());
  QCOMPARE(f.field->Completer()->completionCount(), 3);
  // The list opens with no row chosen: the first Down reaches "et", the second "exo".
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Return);
  QCOMPARE(f.field->text(), QStringLiteral("1 exo"));
  // The Enter that chose from the list must not also submit the calculation.
  QCOMPARE(submitted.count(), 0);
  QVERIFY(!popup->isVisible());
}

void TokenFieldTest::InsertsAKeywordAsTypingWould() {
  Field f(QStringLiteral("1 2"));
  // The cursor is at the end, so a space is added before the word and another after it, ready for
  // the next token.
  f.field->InsertToken(QStringLiteral("+"));
  QCOMPARE(f.field->text(), QStringLiteral("1 2 + "));
  f.field->setText(QStringLiteral("12"));
  // Between the digits of "12", the inserted word splits the number into two tokens.
  f.field->setCursorPosition(1);
  f.field->InsertToken(QStringLiteral("exp"));
  QCOMPARE(f.field->text(), QStringLiteral("1 exp 2"));
  // Selects "exp", which the new word replaces. The spaces already around it serve again and are
  // not doubled.
  f.field->setSelection(2, 3);
  f.field->InsertToken(QStringLiteral("ln"));
  QCOMPARE(f.field->text(), QStringLiteral("1 ln 2"));
  QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(f.field->text(), QStringLiteral("1 exp 2"));
  // QLineEdit's setText would clear the undo history; ReplaceText has to keep it for the Ctrl+Z
  // below.
  f.field->ReplaceText(QStringLiteral("3 4 *"));
  QCOMPARE(f.field->text(), QStringLiteral("3 4 *"));
  QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(f.field->text(), QStringLiteral("1 exp 2")); // a recalled calculation can be undone
}

void TokenFieldTest::SelectsATokenAndSignalsCursorMoves() {
  Field f(QStringLiteral("6 y 2 + 312 /"));
  QSignalSpy moved(f.field, &TInputField::CursorMoved);
  f.field->SelectToken(4);
  QCOMPARE(f.field->selectedText(), QStringLiteral("312"));
  QTest::keyClick(f.field, Qt::Key_Home);
  QVERIFY(!moved.isEmpty());
  // The signal's first argument is the new cursor position. The last emission is read because one
  // action may send several.
  QCOMPARE(moved.last().at(0).toLongLong(), 0);
  QTest::keyClick(f.field, Qt::Key_Right);
  QCOMPARE(moved.last().at(0).toLongLong(), 1);
  const int before = moved.count();
  // Clicks 40 pixels to the right of the cursor, which stands at 1; the exact landing place
  // depends on the font, so only "further than 1" is asked.
  QTest::mouseClick(f.field, Qt::LeftButton, {}, f.field->cursorRect().center() + QPoint(40, 0));
  QVERIFY(moved.count() > before);
  QVERIFY(moved.last().at(0).toLongLong() > 1);
}

void TokenFieldTest::LeavesAltToShortcuts() {
  Field f(QStringLiteral("1"));
  // A plain TInputField, to show that the base class leaves Alt alone as well.
  auto* names = new TInputField(&f.window);
  int fired = 0;
  auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_V), &f.window);
  connect(shortcut, &QShortcut::activated, [&] { ++fired; });
  QTest::keyClick(f.field, Qt::Key_V, Qt::AltModifier);
  QCOMPARE(fired, 1);
  // The shortcut firing is only half of it: the field must not type the "v" too.
  QCOMPARE(f.field->text(), QStringLiteral("1"));
  names->setFocus();
  QTest::keyClick(names, Qt::Key_V, Qt::AltModifier);
  QCOMPARE(fired, 2);
  QCOMPARE(names->text(), QString());
  QTest::keyClick(f.field, Qt::Key_V); // plain typing is typing
  QCOMPARE(f.field->text(), QStringLiteral("1v"));
}

// A million characters: the field draws the stretch around the cursor, in
// colour, at the end, at the start, and with everything selected.
void TokenFieldTest::DrawsLongTextsAroundTheCursor() {
  QString text;
  // Gives "0 0 + 1 + 2 + ..." once the first "0" is put in front. Only numbers and "+" occur, so
  // the "zz" added at the end is the sole unknown token.
  for (int i = 0; text.size() < 1000000; ++i) text += QStringLiteral(" %1 +").arg(i % 1000);
  text.prepend(u'0');
  Field f(text + QStringLiteral(" zz"));
  const QPalette& p = f.field->palette();
  // setText leaves the cursor at the end, which brings "zz" into view.
  QVERIFY(PixelsNear(f.field->grab().toImage(), TokenColour(TTokenKind::Unknown, p)) > 5); // "zz", at the end
  QTest::keyClick(f.field, Qt::Key_Home);
  // No unknown colour at the start shows that the drawn stretch followed the cursor.
  QCOMPARE(PixelsNear(f.field->grab().toImage(), TokenColour(TTokenKind::Unknown, p)), 0);
  QVERIFY(PixelsNear(f.field->grab().toImage(), TokenColour(TTokenKind::Keyword, p)) > 5);
  f.field->selectAll(); // the cursor at the end, the anchor a million characters before it
  QVERIFY(PixelsNear(f.field->grab().toImage(), p.color(QPalette::Highlight), 2) > 500);
  QTest::keyClick(f.field, Qt::Key_Home, Qt::ShiftModifier); // back to the anchor: nothing selected
  QCOMPARE(PixelsNear(f.field->grab().toImage(), p.color(QPalette::Highlight), 2), 0);
  // End drops the selection and puts the anchor at the end, so the next key selects backwards, the
  // reverse of selectAll.
  QTest::keyClick(f.field, Qt::Key_End);
  QTest::keyClick(f.field, Qt::Key_Home, Qt::ShiftModifier); // the anchor a million characters after the cursor
  // The selection covers the whole text, although only a stretch of it is drawn.
  QCOMPARE(f.field->selectedText().size(), f.field->text().size());
  QVERIFY(PixelsNear(f.field->grab().toImage(), p.color(QPalette::Highlight), 2) > 500);
}

QTEST_MAIN(TokenFieldTest)
#include "TokenField_test.moc"
