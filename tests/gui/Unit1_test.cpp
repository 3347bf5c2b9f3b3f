// The calculator window, driven through its fields with keystrokes, pastes and
// text changes, the way a user would.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <array>
#include <clocale>
#include <memory>

#include "common/LineField.h"
#include "common/Startup.h"
#include "gui/Unit1.h"

namespace {

// Operators take the value pushed last as their first operand. With y = 24: 24 + 2 = 26, 312 / 26
// = 12, 12 - 6 = 6, and 6 + 12 = 18, the result many tests start from.
const QString InitialExpression = QStringLiteral("6 y 2 + 312 / - 12 +");
const QString TooManyPops = QStringLiteral("Dépilage excessif !");
const QString BadValue = QStringLiteral("Représentation ASCII corrompue pour une variable !");
const QString UnknownToken = QStringLiteral("Expression ni fonction, ni variable, ni constante !");
const QString Overflow = QStringLiteral("Débordement en virgule flottante.");
const QString InvalidOperation = QStringLiteral("Opération en virgule flottante incorrecte.");

// Types Keys into Edit one key at a time; "\b" is Backspace. Beyond ASCII, a
// Latin-1 character comes with its key code (Qt's codes for Latin-1 keys are
// the upper-case characters), any other only with its text, as from an input method.
void TypeKeys(TLineField* edit, const QString& keys) {
  for (const QChar c : keys) {
    if (c == u'\b') {
      QTest::keyClick(edit, Qt::Key_Backspace);
    } else if (c.unicode() < 0x80) {
      QTest::keyClick(edit, static_cast<char>(c.unicode()));
    } else {
      // The upper case of some Latin-1 characters lies outside Latin-1, as for ÿ, which becomes
      // U+0178; these also go out with Key_unknown and their text.
      const char16_t upper = c.toUpper().unicode();
      const Qt::Key key = upper <= 0xFF ? static_cast<Qt::Key>(upper) : Qt::Key_unknown;
      QTest::sendKeyEvent(QTest::Click, edit, key, QString(c), Qt::NoModifier);
    }
  }
}

// Replaces the whole text by typing over a selection of all of it.
void Retype(TLineField* edit, const QString& text) {
  // A field that already holds the text gets no keys, so it causes no recalculation.
  if (edit->text() == text) return;
  edit->selectAll();
  // Typing no keys would leave the selected text in place, so an empty text needs a deletion of
  // its own.
  if (text.isEmpty())
    QTest::keyClick(edit, Qt::Key_Backspace);
  else
    TypeKeys(edit, text);
}

// A copy of what the box showed, since the box itself is closed before the test can look at it.
struct ShownBox {
  QMessageBox::Icon icon;
  QString title;
  QString text;
};

} // namespace

// Every test gets a new window from init, and cleanup fails it if boxes is not empty. A test that
// expects a message box must therefore check the list and clear it before it ends.
class Unit1Test : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();

  void commaLocaleIsApplied();
  void startState_data();
  void startState();
  void geometry_data();
  void geometry();
  void recalculation_data();
  void recalculation();
  void keystrokes_data();
  void keystrokes();
  void writeOrder_data();
  void writeOrder();
  void outputFieldsTriggerNothing_data();
  void outputFieldsTriggerNothing();
  void faultBox_data();
  void faultBox();
  void longTextsAreKeptWhole();
  void editMenuInFrench();
  void position();
  void fittedPosition_data();
  void fittedPosition();

private:
  // Numbers fields from 1, like the object names Edit1 to Edit6, while the array counts from 0.
  TLineField* Field(int n) const { return fields[n - 1]; }
  QStringList Texts() const;

  std::unique_ptr<TForm1> form;
  // Owned by the form: the pointers are valid from init until cleanup destroys the window.
  std::array<TLineField*, 6> fields{};
  QTimer boxCloser;
  QList<ShownBox> boxes; // every message box shown, closed with its OK button
};

// As the program does: Qt's own texts in French whatever the locale.
void Unit1Test::initTestCase() { QVERIFY(InstallFrenchQtTexts(*QCoreApplication::instance())); }

void Unit1Test::init() {
  boxes.clear();
  boxCloser.setInterval(10);
  // A modal box can keep the code that opened it waiting in an event loop of its own, so the test
  // cannot close it in its next statement. The timer keeps firing inside that loop and does it
  // instead.
  boxCloser.callOnTimeout(this, [this] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    // Recorded before the click, as the click closes the box.
    boxes.append({box->icon(), box->windowTitle(), box->text()});
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
      ok->click();
    else
      box->close();
  });
  boxCloser.start();

  form = std::make_unique<TForm1>();
  for (int n = 1; n <= 6; ++n) {
    // The fields are found by object name, so renaming one in the form stops each test here.
    fields[n - 1] = form->findChild<TLineField*>(QStringLiteral("Edit%1").arg(n));
    QVERIFY2(fields[n - 1], qPrintable(QStringLiteral("no field Edit%1").arg(n)));
  }
  form->show();
  // Keys and geometry are meaningful only once the window is really on the screen.
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void Unit1Test::cleanup() {
  // The window goes first, while the timer still runs, so a box opened during its destruction
  // would still be closed and recorded.
  form.reset();
  // Each init adds a connection to the same timer. Without this the handlers would pile up from
  // test to test, and one box could be recorded several times.
  boxCloser.disconnect();
  boxCloser.stop();
  // The texts are logged before the check below, which leaves the function when it fails and says
  // only that there was a box.
  for (const ShownBox& box : std::as_const(boxes)) qWarning("unexpected box: %s", qPrintable(box.text));
  QVERIFY2(boxes.isEmpty(), "a message box was shown");
}

// The order is Edit1 to Edit6, so Texts().mid(3) in the tests is the three outputs: result,
// message and type.
QStringList Unit1Test::Texts() const {
  QStringList texts;
  for (const TLineField* edit : fields) texts << edit->text();
  return texts;
}

// The comma-locale runs prove something only if the locale reached the process.
void Unit1Test::commaLocaleIsApplied() {
  if (!qEnvironmentVariableIsSet("POLONAISE_EXPECT_COMMA_LOCALE")) QSKIP("only under a comma locale");
  // Qt and the C library keep separate locale settings, so both are checked.
  QCOMPARE(QLocale::system().decimalPoint(), QStringLiteral(","));
  QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray(","));
}

void Unit1Test::startState_data() {
  QTest::addColumn<int>("field");
  QTest::addColumn<QString>("hint");
  QTest::addColumn<QString>("text");

  const auto row = [](const char* name, int field, const QString& hint, const QString& text) {
    QTest::newRow(name) << field << hint << text;
  };
  row("Edit1 expression", 1, "Expression polonaise inverse", InitialExpression);
  row("Edit2 names", 2, "Listes des variables", "x y");
  row("Edit3 values", 3, "Valeurs des variables", "2 24");
  row("Edit4 result", 4, "Résultat", "18");
  row("Edit5 message", 5, "Erreur spécifique", "");
  row("Edit6 type", 6, "Erreur type", "");
}

void Unit1Test::startState() {
  QFETCH(int, field);
  QFETCH(QString, hint);
  QFETCH(QString, text);

  TLineField* edit = Field(field);
  QCOMPARE(edit->text(), text);
  QCOMPARE(edit->toolTip(), hint);
  QCOMPARE(edit->accessibleName(), hint);
  // The hint must also reach screen readers through the accessibility interface, as the name of an
  // editable text whose value is the field's content.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit);
  QVERIFY(accessible);
  QCOMPARE(accessible->role(), QAccessible::EditableText);
  QCOMPARE(accessible->text(QAccessible::Name), hint);
  QCOMPARE(accessible->text(QAccessible::Value), text);
  QVERIFY(accessible->state().editable);
  // The Tab key goes through the fields in their order; the last one has no successor to check.
  if (field < 6) QCOMPARE(edit->nextInFocusChain(), Field(field + 1));
}

void Unit1Test::geometry_data() {
  QTest::addColumn<QSize>("windowSize"); // invalid: as built
  QTest::addColumn<int>("fieldWidth");

  QTest::newRow("as built") << QSize() << 581;
  // A field stays 23 pixels narrower than the window: 804 gives 781 and 404 gives 381.
  QTest::newRow("wider and taller") << QSize(804, 400) << 781;
  QTest::newRow("narrower") << QSize(404, 203) << 381;
}

// Fields keep their place and height and stretch with the window's width.
void Unit1Test::geometry() {
  QFETCH(QSize, windowSize);
  QFETCH(int, fieldWidth);

  if (windowSize.isValid()) {
    form->resize(windowSize);
    // The window system may apply the new size later, so the test waits for it before it measures
    // the fields.
    QTRY_COMPARE(form->size(), windowSize);
  }
  // Tops are 32 pixels apart, from 8 for Edit1 to 168 for Edit6, whose lower edge at 196 still
  // fits the smallest height tried, 203.
  for (int n = 1; n <= 6; ++n) QCOMPARE(Field(n)->geometry(), QRect(8, 8 + 32 * (n - 1), fieldWidth, 28));
}

void Unit1Test::recalculation_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("names");
  QTest::addColumn<QString>("values");
  QTest::addColumn<QString>("result");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("type");

  const auto row = [](const char* name, const QString& expression, const QString& names, const QString& values,
                      const QString& result, const QString& message, const QString& type) {
    QTest::newRow(name) << expression << names << values << result << message << type;
  };
  const QString xy = QStringLiteral("x y");
  const QString v = QStringLiteral("2 24");
  row("initial texts", InitialExpression, xy, v, "18", "", "");
  row("expression emptied", "", xy, v, "", TooManyPops, "Compilation");
  // The initial expression leaves a single value, so one more + finds no second operand.
  row("blank and + appended", InitialExpression + " +", xy, v, "", TooManyPops, "Compilation");
  row("one value for two names", InitialExpression, xy, "2", "", BadValue, "Convertion");
  // The value pushed first divides: this is 1 / 0, while the next row, with the operands
  // exchanged, is 0 / 1 and gives 0.
  row("divisor pushed first is zero", "0 1 /", xy, v, "", "/ : x = 0 !", "Domaine");
  row("zero divided by one", "1 0 /", xy, v, "0", "", "");
  row("half shown with a full stop", "2 1 /", xy, v, "0.5", "", "");
  row("constant with a full stop", "0.25 2 *", xy, v, "0.5", "", "");
  row("value with a full stop", "x", "x", "0.5", "0.5", "", "");
  // Unlike the value field of some front ends, the window takes a decimal comma nowhere: in an
  // expression it makes an unknown token, in a value a conversion error.
  row("constant with a comma", "0,5", xy, v, "", UnknownToken, "Compilation");
  row("value with a comma", "x", "x", "0,5", "", BadValue, "Convertion");
  row("plus-minus keyword", "3 ±", xy, v, "-3", "", "");
  // Names match whatever their case, accented letters included: É finds é = 2, and 2 + 1 = 3.
  row("accented name in capitals", "É 1 +", "é", "2", "3", "", "");
  row("non-Latin-1 token", "€ 1 +", xy, v, "", UnknownToken, "Compilation");
  row("non-Latin-1 token and name", "€", "€", "2", "", UnknownToken, "Compilation");
  // A conversion to Latin-1 that replaces € with a question mark would find this name and wrongly
  // give 2.
  row("non-Latin-1 token, name ?", "€", "?", "2", "", UnknownToken, "Compilation");
  row("non-Latin-1 value", "x", "x", "2€", "", BadValue, "Convertion");
}

void Unit1Test::recalculation() {
  QFETCH(QString, expression);
  QFETCH(QString, names);
  QFETCH(QString, values);
  QFETCH(QString, result);
  QFETCH(QString, message);
  QFETCH(QString, type);

  // Each key recalculates, so the window goes through many half-typed states here. Only the last
  // one is compared, but a message box on the way would still fail the test in cleanup.
  Retype(Field(1), expression);
  Retype(Field(2), names);
  Retype(Field(3), values);
  QCOMPARE(Texts(), QStringList({expression, names, values, result, message, type}));
}

void Unit1Test::keystrokes_data() {
  QTest::addColumn<int>("field");
  QTest::addColumn<QString>("start");
  QTest::addColumn<QString>("keys");
  // Both lists need one entry for each character of keys, the Backspaces included.
  QTest::addColumn<QStringList>("results");  // Edit4 after each key
  QTest::addColumn<QStringList>("messages"); // Edit5 after each key

  const auto row = [](const char* name, int field, const QString& start, const QString& keys,
                      const QStringList& results, const QStringList& messages) {
    QTest::newRow(name) << field << start << keys << results << messages;
  };
  row("12 typed into an empty expression", 1, "", "12", {"1", "12"}, {"", ""});
  row("12 deleted from the end", 1, "12", "\b\b", {"1", ""}, {"", TooManyPops});
  row("plus-minus typed after 3", 1, "", "3 ±", {"3", "3", "-3"}, {"", "", ""});
  row("blank and + appended", 1, InitialExpression, " +", {"18", ""}, {"", TooManyPops});
  row("name repaired", 2, "x yy", "\b", {"18"}, {""});
  // The first Backspace leaves "2 2", so y = 2: 312 / 4 = 78, 78 - 6 = 72, and 72 + 12 = 84. The
  // next two leave one value for two names.
  row("value shortened", 3, "2 24", "\b\b\b", {"84", "", ""}, {"", BadValue, BadValue});
}

// Every keystroke recalculates with the text as it stands after that key.
void Unit1Test::keystrokes() {
  QFETCH(int, field);
  QFETCH(QString, start);
  QFETCH(QString, keys);
  QFETCH(QStringList, results);
  QFETCH(QStringList, messages);

  TLineField* edit = Field(field);
  // Setting the start text recalculates too, but its outcome is not compared; the lists begin with
  // the first key.
  edit->setText(start);
  for (qsizetype i = 0; i < keys.size(); ++i) {
    TypeKeys(edit, keys.at(i));
    QCOMPARE(Field(4)->text(), results.at(i));
    QCOMPARE(Field(5)->text(), messages.at(i));
  }
}

void Unit1Test::writeOrder_data() {
  QTest::addColumn<QString>("before"); // expression set before recording
  QTest::addColumn<int>("field");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("writes");

  // A compile error goes straight to the empty result, with no "0" before it, because no
  // evaluation has started. The rows for a value and an operator error do show the "0".
  QTest::newRow("compile error after a result")
      << InitialExpression << 1 << "" << QStringList{"Edit4=", "Edit5=" + TooManyPops, "Edit6=Compilation"};
  QTest::newRow("value error after a result")
      << InitialExpression << 3 << "2" << QStringList{"Edit4=0", "Edit4=", "Edit5=" + BadValue, "Edit6=Convertion"};
  QTest::newRow("operator error after a result")
      << InitialExpression << 1 << "0 1 /" << QStringList{"Edit4=0", "Edit4=", "Edit5=/ : x = 0 !", "Edit6=Domaine"};
  // The message and type are written even when there is no error, which is what clears the
  // previous one.
  QTest::newRow("result after an error") << "" << 1 << "2 1 /" << QStringList{"Edit4=0.5", "Edit5=", "Edit6="};
}

// The outputs change in the order result, message, type, and an evaluation
// that fails shows its "0" before the error empties the result.
void Unit1Test::writeOrder() {
  QFETCH(QString, before);
  QFETCH(int, field);
  QFETCH(QString, text);
  QFETCH(QStringList, writes);

  // Set before the connections are made, so that the writes it causes stay out of the log.
  Field(1)->setText(before);
  QStringList log;
  // The connections end with this object. It is declared after log, so it is destroyed first and
  // no lambda can write to a log that is gone.
  QObject recorder;
  for (int n = 4; n <= 6; ++n)
    connect(Field(n), &TLineField::textChanged, &recorder,
            [&log, n](const QString& t) { log << QStringLiteral("Edit%1=%2").arg(n).arg(t); });
  Field(field)->setText(text);
  QCOMPARE(log, writes);
}

void Unit1Test::outputFieldsTriggerNothing_data() {
  QTest::addColumn<int>("field");

  QTest::newRow("Edit4 result") << 4;
  QTest::newRow("Edit5 message") << 5;
  QTest::newRow("Edit6 type") << 6;
}

// Outputs are editable but recalculate nothing; the next recalculation
// overwrites what was typed.
void Unit1Test::outputFieldsTriggerNothing() {
  QFETCH(int, field);

  Field(1)->setText(QString()); // an error: every output holds text
  // All six texts are kept, so the comparison also shows that typing in one output changed neither
  // the inputs nor the other outputs.
  QStringList expected = Texts();
  expected[field - 1] += QStringLiteral("abc");
  TypeKeys(Field(field), QStringLiteral("abc"));
  QCOMPARE(Texts(), expected);

  TypeKeys(Field(1), QStringLiteral("7"));
  // The expression was empty, so it is now just 7, and the typed "abc" must be gone from whichever
  // output held it.
  QCOMPARE(Texts().mid(3), QStringList({"7", "", ""}));
}

void Unit1Test::faultBox_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("fault");
  QTest::addColumn<QString>("message");

  const auto row = [](const char* name, const QString& before, const QString& fault, const QString& message) {
    QTest::newRow(name) << before << fault << message;
  };
  // Each factor fits the extended range, which ends near 1.19e4932; only the product, 1e8000, is
  // beyond it. In the row with 1e5000 the constant itself is already too large.
  row("overflow in a product, after a result", InitialExpression, "1e4000 1e4000 *", Overflow);
  row("overflow in a product, after an error", "", "1e4000 1e4000 *", Overflow);
  row("constant beyond the range", InitialExpression, "1e5000", Overflow);
  row("invalid operation in a power", InitialExpression, "1e19 -2 ^", InvalidOperation);
}

// A fault leaves the outputs as they were, is shown in an error box titled
// like the window, and the window goes on once the box is closed.
void Unit1Test::faultBox() {
  QFETCH(QString, before);
  QFETCH(QString, fault);
  QFETCH(QString, message);

  Field(1)->setText(before);
  const QStringList outputs = Texts().mid(3);

  // Pasted rather than typed, so that the text changes in one step. Typing it would first compute
  // the beginnings, such as 1, and the outputs would no longer be those of the text before.
  QApplication::clipboard()->setText(fault);
  Field(1)->selectAll();
  QTest::keyClick(Field(1), Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(Field(1)->text(), fault);

  // There is no wait before this check: the box must have been shown and closed by the time the
  // key press returns.
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes[0].icon, QMessageBox::Critical);
  QCOMPARE(boxes[0].title, form->windowTitle());
  QCOMPARE(boxes[0].text, message);
  QCOMPARE(Texts().mid(3), outputs);
  // The box was expected; left in the list it would fail the test in cleanup.
  boxes.clear();

  Retype(Field(1), QStringLiteral("2 1 /"));
  QCOMPARE(Texts().mid(3), QStringList({"0.5", "", ""}));
}

// A pasted expression far longer than a line edit holds by default is
// computed whole, not cut short.
void Unit1Test::longTextsAreKeptWhole() {
  QString expression = QStringLiteral("1");
  // Each number is added at once, so at most two values are on the stack however long the text
  // grows. The sum is 8000 * 8001 / 2 = 32004000.
  for (int k = 2; k <= 8000; ++k) expression += QStringLiteral(" %1 +").arg(k);
  // A QLineEdit holds 32767 characters unless told otherwise, so the text must be clearly longer
  // for the test to prove something.
  QVERIFY(expression.size() > 50000);
  QApplication::clipboard()->setText(expression);
  Field(1)->selectAll();
  QTest::keyClick(Field(1), Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(Field(1)->text(), expression);
  QCOMPARE(Texts().mid(3), QStringList({"32004000", "", ""}));
}

// The fields' edit menu speaks French, and its entries act on the field like
// keys do, recalculating on each change.
void Unit1Test::editMenuInFrench() {
  // The menu as a right click would show it now.
  const auto labels = [this] {
    // Built anew for each look, because the entries are enabled or disabled according to the
    // field's state when the menu is created. The caller owns the menu.
    const std::unique_ptr<QMenu> menu(Field(1)->createStandardContextMenu());
    QStringList texts;
    // Whatever follows a tab is the keyboard shortcut, which is cut off here; separators appear as
    // empty texts.
    for (const QAction* action : menu->actions()) texts << action->text().section(u'\t', 0, 0);
    return texts;
  };
  const auto choose = [this](const QString& label) {
    const std::unique_ptr<QMenu> menu(Field(1)->createStandardContextMenu());
    for (QAction* action : menu->actions()) {
      if (action->text().section(u'\t', 0, 0) != label) continue;
      QVERIFY2(action->isEnabled(), qPrintable(label));
      action->trigger();
      return;
    }
    QFAIL(qPrintable(label));
  };

  QCOMPARE(labels(), QStringList({"&Annuler", "&Rétablir", "", "Co&uper", "Cop&ier", "Co&ller", "Supprimer", "",
                                  "Tout sélectionner"}));
  // Selecting comes first, since cutting is possible only with a selection; choose fails on a
  // disabled entry.
  choose("Tout sélectionner");
  choose("Co&uper");
  QCOMPARE(QApplication::clipboard()->text(), InitialExpression);
  QCOMPARE(Texts().mid(3), QStringList({"", TooManyPops, "Compilation"}));
  choose("&Annuler");
  // Undoing the cut must bring back the outputs as well as the expression, which shows that the
  // undo recalculated.
  QCOMPARE(Texts(), QStringList({InitialExpression, "x y", "2 24", "18", "", ""}));
}

// Where the window opens on the screen the test runs on (set by CTest): at its
// place when it fits there, else moved onto the screen.
void Unit1Test::position() {
  // The position is given as X,Y; anything that does not split into two parts skips the test.
  const QStringList expected = qEnvironmentVariable("POLONAISE_EXPECT_POSITION").split(u',');
  if (expected.size() != 2) QSKIP("POLONAISE_EXPECT_POSITION=X,Y not set");
  const QRect frame = form->frameGeometry();
  QCOMPARE(frame.topLeft(), QPoint(expected[0].toInt(), expected[1].toInt()));
  // The whole frame has to fit, title bar and borders included, and within the area that panels
  // leave free.
  QVERIFY(form->screen()->availableGeometry().contains(frame));
}

void Unit1Test::fittedPosition_data() {
  QTest::addColumn<QRect>("available");
  QTest::addColumn<QPoint>("position");

  const auto row = [](const char* name, const QRect& available, const QPoint& position) {
    QTest::newRow(name) << available << position;
  };
  row("fits", QRect(0, 0, 1280, 800), QPoint(256, 185));
  // 256 + 612 = 868 and 185 + 237 = 422, so the window just touches the right and lower edges and
  // stays in place.
  row("fits to the pixel", QRect(0, 0, 868, 422), QPoint(256, 185));
  // The window moves only as far as needed, and each direction is treated by itself: 867 - 612 =
  // 255 while the height stays at 185.
  row("one pixel too narrow", QRect(0, 0, 867, 800), QPoint(255, 185));
  row("too low", QRect(0, 0, 1280, 400), QPoint(256, 163));
  // Both directions are too small here: 640 - 612 = 28 and 400 - 237 = 163.
  row("scaled twice on 1280 x 800", QRect(0, 0, 640, 400), QPoint(28, 163));
  // The area need not start at 0. Here 185 lies above its top, so the window moves down to 200,
  // while 256 is already inside.
  row("panel above and left", QRect(64, 200, 1216, 600), QPoint(256, 200));
  row("second screen on the right", QRect(1280, 0, 1024, 768), QPoint(1280, 185));
  // When the window cannot fit, the upper left corner of the area wins over the other edges, which
  // keeps the title bar within reach: 500 - 612 would be negative, and x stays 0.
  row("screen smaller than the window", QRect(0, 30, 500, 200), QPoint(0, 30));
}

// The designed outer size is 612 x 237 at (256, 185).
void Unit1Test::fittedPosition() {
  QFETCH(QRect, available);
  QFETCH(QPoint, position);
  QCOMPARE(TForm1::FittedPosition(QPoint(256, 185), QSize(612, 237), available), position);
}

QTEST_MAIN(Unit1Test)
#include "Unit1_test.moc"
