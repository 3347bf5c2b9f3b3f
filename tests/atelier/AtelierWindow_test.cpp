// The Atelier's window, driven with the keyboard and the mouse as a person
// would: labelled inputs recalculated on every keystroke, errors in place and
// never a modal box, the panels, the history, the options, the shortcuts.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStringListModel>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

#include "AtelierWindow.h"
#if POLONAISE_ATELIER_TRACE
#include "TablePanel.h"
#include "TracePanel.h"
#endif
#include "InputField.h"
#include "StepModel.h"
#include "Theme.h"
#include "TokenField.h"

using namespace atelier;

// Opens a real window on files in a temporary folder, sends it key and mouse events, and reads the
// outcome from child widgets looked up by object name. Qt Test calls init before a test function
// or data row and cleanup after it, so settings and history start empty. Open can be called again
// within a test: it closes the window and builds another on the same files, which is how a restart
// is imitated. Type and Retype go through key events rather than setText, so the window
// recalculates on intermediate texts too. The trace tests also read the plot's samples and the
// table's model directly.
class AtelierWindowTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void OpensWithLabelledInputsAndTheExample();
  void RecalculatesOnEveryKeystroke();
  void AnOverflowLosesNoKeystrokeAndShowsNoBox();
  // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
  // per row; the suffix must stay in step with the name.
  void ShowsTheErrorInPlaceAndGoesToItsToken_data();
  void ShowsTheErrorInPlaceAndGoesToItsToken();
  void ShowsTwentyOneDigitsAndTheFraction();
  void ReadsTheExpressionInInfixUnderIt();
  void ShowsEveryTextWhole();
  void ACommaWithoutTheOptionNamesIt();
  void CopiesTheResult();
  void TheStackPanelAndTheCursorFollowEachOther();
  void KeepsFinishedCalculationsNeverAPause();
  void KeepsACalculationOnEnterAndWhenTheInputsAreLeft();
  void RecallsSearchesDeletesAndClearsTheHistory();
  void SearchesTheCalculationsNotTheErrorsAndRecallsByKeyboard();
  void ReusesTheLastResultAndTheHistorys();
  void SaysOnceWhatCannotBeSaved();
  void InsertsAKeywordFromItsPanel();
  void OptionsChangeTheNumbersAndAreRemembered();
  void TheExtendedLanguageIsAnOptionOnByDefault();
  void InputsComeBackAtTheNextStart();
  void EveryActionHasAShortcutOfItsOwn();
  void KeyboardReachesEverything();
  void FitsTheScreen();
  void FollowsADarkTheme();
  void NoTwoActionsShareAKey();
  void TheKeysListNamesEveryShortcut();
#if POLONAISE_ATELIER_TRACE
  void ThePlotAndTheTableFollowTyping();
  void AHiddenPanelCatchesUpWhenShown();
  void OpensWithALongExpressionWithoutComputingThePanels();
  void PinsAndReframesFromTheInputs();
  void TheDecimalCommaReachesThePlotAndTheTable();
  void TheExtendedLanguageReachesThePlotAndTheTable();
  void ThePanelsChoicesComeBackAtTheNextStart();
#endif

private:
  // An empty path stands for the default file in FDir. Calling Open() twice without arguments
  // therefore reopens the files the first window wrote.
  void Open(const QString& settingsPath = QString(), const QString& historyPath = QString());
  // Null when no field has that object name. The object names are the contract between the window
  // and these tests: renaming a widget breaks the lookup at run time, not at compile time.
  TInputField* Input(const char* name) const { return FWindow->findChild<TInputField*>(QLatin1String(name)); }
  TTokenField* Expression() const { return FWindow->findChild<TTokenField*>(QStringLiteral("expression")); }
  // The label's text as stored, markup included: an error comes back with its </b> and <br>, and
  // with "<" written as &lt;. Expected strings have to be written in that form. The label must
  // exist, since the lookup is dereferenced at once.
  QString Label(const char* name) const { return FWindow->findChild<QLabel*>(QLatin1String(name))->text(); }
  QTableView* View(const char* name) const { return FWindow->findChild<QTableView*>(QLatin1String(name)); }
  // Counts the rows of the model the view shows, so while a search is typed this is the number of
  // matches, not the size of the whole history.
  int HistoryRows() const { return View("historique")->model()->rowCount(); }
  // Sent to whichever widget has the focus, so it also checks that Ctrl+F answers from there. Some
  // widget must have the focus.
  void ShowHistorySearch() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier); }
#if POLONAISE_ATELIER_TRACE
  trace::TracePanel* Trace() const { return FWindow->findChild<trace::TracePanel*>(); }
  trace::TablePanel* Table() const { return FWindow->findChild<trace::TablePanel*>(); }
  // The displayed text of a table cell. Column 0 is the value of the variable, column 1 the result
  // or its error; rows count from 0.
  QString Cell(int row, int column) const { return Table()->Model()->index(row, column).data().toString(); }
  void TypeInputs(const QString& expression, const QString& names, const QString& values);
#endif

  // Declared before FWindow so that, members being destroyed in reverse order, the window goes
  // before the folder holding its files. cleanup keeps the same order.
  std::unique_ptr<QTemporaryDir> FDir;
  std::unique_ptr<TAtelierWindow> FWindow;
};

namespace {

// Types Keys one at a time; "\b" is Backspace.
void Type(QWidget* w, const QString& keys) {
  // The keys go to w even if the focus moves meanwhile. A test that must notice a stolen focus
  // sends its keys to QApplication::focusWidget() instead, one character at a time.
  for (const QChar c : keys) {
    // Three routes: Backspace by its key code, ASCII by the char overload of keyClick, and the
    // rest, such as an accented letter, as text carried by an event with no known key.
    if (c == u'\b')
      QTest::keyClick(w, Qt::Key_Backspace);
    else if (c.unicode() < 0x80)
      QTest::keyClick(w, static_cast<char>(c.unicode()));
    else
      QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// Empties the field by selecting and erasing, as a person would, so the window sees the empty text
// and then the successive prefixes of the new one. It also moves the focus to the field, which
// matters to the history: going from one input to another does not count as leaving the inputs. An
// empty text just clears the field.
void Retype(TInputField* field, const QString& text) {
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  Type(field, text);
}

} // namespace

// The folder must exist before Open, which builds the default paths from it.
void AtelierWindowTest::init() {
  FDir = std::make_unique<QTemporaryDir>();
  Open();
}

// Runs after a failed test as well. The window is released first, while its settings and history
// files still have a folder; releasing the QTemporaryDir then removes the files.
void AtelierWindowTest::cleanup() {
  FWindow.reset();
  FDir.reset();
}

void AtelierWindowTest::Open(const QString& settingsPath, const QString& historyPath) {
  if (FWindow) FWindow->close(); // as a person closes it: what it remembers is written
  // Destroyed before the next window is built. With the assignment below alone, make_unique would
  // construct the new window while the old one was still alive, and both would hold the same
  // settings and history files.
  FWindow.reset();
  FWindow = std::make_unique<TAtelierWindow>(
      std::make_unique<TSettings>(settingsPath.isEmpty() ? FDir->filePath(QStringLiteral("atelier.ini"))
                                                         : settingsPath),
      historyPath.isEmpty() ? FDir->filePath(QStringLiteral("historique.tsv")) : historyPath);
#if POLONAISE_ATELIER_TRACE
  // Sampled on the window's thread whatever the machine's load, so that a
  // test sees the curve of the keystroke it just typed.
  Trace()->SetSynchronousBudget(1e9);
#endif
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  // QApplication::focusWidget() is null while no window of the application is active, and many
  // tests compare it or type into it. Hence the order: shown, exposed, activated, then the focus
  // given to the expression.
  FWindow->activateWindow();
  Expression()->setFocus();
}

// The example works out to 18 with x = 2 and y = 24. An operator takes the top of the stack as its
// left operand: 2 + 24 = 26, 312 / 26 = 12, 12 - 6 = 6, 12 + 6 = 18.
void AtelierWindowTest::OpensWithLabelledInputsAndTheExample() {
  QCOMPARE(FWindow->windowTitle(), QStringLiteral("Polonaise — atelier"));
  const std::pair<const char*, QString> inputs[] = {
      {"expression", "6 y 2 + 312 / - 12 +"}, {"variables", "x y"}, {"valeurs", "2 24"}};
  // Filled with the labels whose buddy is one of the inputs, in the order of the table above.
  // Comparing the whole list proves that an input has exactly one label, and that the label's
  // Alt+letter leads to it. The "&" marks that letter and is removed before comparing.
  QStringList labels;
  for (const auto& [name, text] : inputs) {
    TInputField* field = Input(name);
    QVERIFY(field);
    QCOMPARE(field->text(), text);
    QCOMPARE(field->placeholderText(), QStringLiteral("par exemple ") + text); // a hint once emptied
    for (QLabel* label : FWindow->findChildren<QLabel*>())
      if (label->buddy() == field) labels << label->text().remove(u'&');
    QVERIFY(!field->accessibleName().isEmpty());
  }
  QCOMPARE(labels, (QStringList{"Expression", "Variables", "Valeurs"}));
  QCOMPARE(Label("resultat"), QStringLiteral("18"));
  QCOMPARE(Label("chiffres21"), QStringLiteral("21 chiffres : 18"));
  QCOMPARE(Label("fraction"), QString());
  QCOMPARE(Label("erreur"), QString());
  // One row per token: 6, y, 2, +, 312, /, -, 12, +.
  QCOMPARE(View("pile")->model()->rowCount(), 9);
}

void AtelierWindowTest::RecalculatesOnEveryKeystroke() {
  TInputField* e = Expression();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Backspace);
  QCOMPARE(Label("erreur"), QString()); // nothing typed: no error, no result
  QCOMPARE(Label("resultat"), QString());
  QCOMPARE(Label("chiffres21"), QString());
  // Blanks count as nothing typed: no error and no token marked.
  Type(e, QStringLiteral("  "));
  QCOMPARE(Label("erreur"), QString());
  QCOMPARE(Expression()->ErrorToken(), -1);
  // Keys and focus changes that ask for something when there is nothing to calculate: keep the
  // calculation, copy the result, leave the inputs and come back. Nothing is compared here; the
  // typing below shows that the window still works.
  QTest::keyClick(e, Qt::Key_Return);
  QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  View("pile")->setFocus();
  e->setFocus();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Backspace);
  // What the result shows after successive keys, "erreur" standing for an empty result. With x =
  // 2: "12 x" leaves two values on the stack, which is an error until "*" joins them into 2 × 12 =
  // 24. The space after 12 changes nothing.
  QStringList seen;
  for (const char* key : {"1", "2", " ", "x", " ", "*"}) {
    Type(e, QString::fromLatin1(key));
    seen << (Label("resultat").isEmpty() ? QStringLiteral("erreur") : Label("resultat"));
  }
  QCOMPARE(seen, (QStringList{"1", "12", "12", "erreur", "erreur", "24"}));
  // The values are inputs like the expression: with x = 3 the same text gives 3 × 12 = 36.
  Retype(Input("valeurs"), QStringLiteral("3 1"));
  QCOMPARE(Label("resultat"), QStringLiteral("36"));
}

// The described window loses keys to its error box; here every key typed at
// a person's pace lands in the field being typed in, and no box opens.
void AtelierWindowTest::AnOverflowLosesNoKeystrokeAndShowsNoBox() {
  TInputField* e = Expression();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Backspace);
  // 1e4000 fits an extended real, whose range ends near 1.19e4932, but the product 1e8000 does
  // not. The error thus appears at "*", with " 2 +" still to be typed while it is shown.
  const QString typed = QStringLiteral("1e4000 1e4000 * 2 +");
  for (const QChar c : typed) {
    // Sent to the widget that has the focus at that moment. Were a box or another field to take
    // it, the character would land there and the comparisons below would fail.
    Type(QApplication::focusWidget(), QString(c));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(QApplication::focusWidget(), e);
  }
  QCOMPARE(e->text(), typed);
  QVERIFY(FWindow->findChildren<QMessageBox*>().isEmpty());
  QCOMPARE(Label("erreur").contains(QStringLiteral("Processeur</b> : Débordement en virgule flottante !")), true);
  QVERIFY(Label("erreur").contains(QStringLiteral("jeton 3 : *")));
  // Tokens count from 0 here and from 1 in the message: "*" is index 2 and "jeton 3".
  QCOMPARE(Expression()->ErrorToken(), 2);
  QCOMPARE(Label("resultat"), QString());
  // The next keys go where the focus goes.
  QTest::keyClick(e, Qt::Key_Tab);
  // From Expression, the first Tab reached Variables; this one reaches Valeurs.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  Type(QApplication::focusWidget(), QStringLiteral("7"));
  QCOMPARE(Input("valeurs")->text(), QStringLiteral("7")); // Tab selects all: typing replaces
  QCOMPARE(e->text(), typed);
}

// The column "shown" is a piece of the error label's markup, and "token" is what F8 must select in
// the expression, empty when the error lies elsewhere.
void AtelierWindowTest::ShowsTheErrorInPlaceAndGoesToItsToken_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("values");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QString>("token");
  // The division fails at the third token although the expression goes on: the 0 pushed first is
  // the divisor, being the lower of the two operands.
  QTest::newRow("division") << "0 1 / 2 +"
                            << "2 24"
                            << "Domaine</b> : / : x = 0 !</span><br>jeton 3 : /"
                            << "/";
  QTest::newRow("unknown") << "y z +"
                           << "2 24"
                           << "jeton 2 : z"
                           << "z";
  // When "+" is reached the stack holds y alone, so the second token is the one at fault; the 2
  // after it comes too late.
  QTest::newRow("runs short") << "y + 2"
                              << "2 24"
                              << "Dépilage excessif !</span><br>jeton 2 : +"
                              << "+";
  // Nothing fails until the end, where two values remain. The message names the end of the
  // expression, but there has to be something to select, and that is the last token.
  QTest::newRow("left over") << "x y"
                             << "2 24"
                             << "Dépilage insuffisant !</span><br>fin de l'expression"
                             << "y";
  // The expression is right and the values are short by one, so there is no token to go to.
  QTest::newRow("values") << "x y +"
                          << "2"
                          << "1 valeur pour 2 variables"
                          << "";
}

void AtelierWindowTest::ShowsTheErrorInPlaceAndGoesToItsToken() {
  QFETCH(QString, expression);
  QFETCH(QString, values);
  QFETCH(QString, shown);
  QFETCH(QString, token);
  Retype(Input("valeurs"), values);
  Retype(Expression(), expression);
  QVERIFY2(Label("erreur").contains(shown), qPrintable(Label("erreur")));
  // The stack panel lists the tokens even when the calculation fails or, as with a missing value,
  // cannot run.
  QCOMPARE(FWindow->findChild<QTableView*>(QStringLiteral("pile"))->model()->index(0, 0).data().toString(),
           expression.section(u' ', 0, 0));
  // Starts from another field, so that F8 has to move the focus when there is a token to show and
  // has to leave it alone when there is none.
  Input("valeurs")->setFocus();
  QTest::keyClick(Input("valeurs"), Qt::Key_F8);
  if (token.isEmpty()) {
    QCOMPARE(Expression()->ErrorToken(), -1); // nothing in the expression to go to
    QCOMPARE(QApplication::focusWidget(), Input("valeurs"));
  } else {
    QCOMPARE(QApplication::focusWidget(), Expression());
    QCOMPARE(Expression()->selectedText(), token);
  }
}

void AtelierWindowTest::ShowsTwentyOneDigitsAndTheFraction() {
  // The divisor is pushed first: "3 1 /" is 1 / 3. With 21 digits the rounding of the 64-bit
  // significand becomes visible, hence the 42 at the end; the fraction is found in spite of it.
  Retype(Expression(), QStringLiteral("3 1 /"));
  QCOMPARE(Label("resultat"), QStringLiteral("0.333333333333333"));
  QCOMPARE(Label("chiffres21"), QStringLiteral("21 chiffres : 0.333333333333333333342"));
  QCOMPARE(Label("fraction"), QStringLiteral("= 1/3"));
  // None for a transcendental result, whose fraction only restates its digits.
  for (const char* e : {"2 ln", "10 ln", "1.5 hsin"}) {
    Retype(Expression(), QString::fromLatin1(e));
    // Without this check an expression in error, which shows no fraction either, would pass.
    QVERIFY(!Label("resultat").isEmpty());
    QCOMPARE(Label("fraction"), QString());
  }
  // The result is text the user can select.
  QVERIFY(FWindow->findChild<QLabel*>(QStringLiteral("resultat"))->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// Under the expression, its infix reading: which operand is which, on every
// keystroke, the failing operator marked, in the window's number format.
void AtelierWindowTest::ReadsTheExpressionInInfixUnderIt() {
  auto* infix = FWindow->findChild<QLabel*>(QStringLiteral("FInfix"));
  QVERIFY(infix);
  QCOMPARE(infix->accessibleName(), QStringLiteral("Lecture infixe"));
  QVERIFY(infix->textInteractionFlags() & Qt::TextSelectableByMouse);
  // The reading lies between the expression and the variables. The positions are compared within
  // the same parent's coordinates, so the three widgets have to stay siblings.
  QVERIFY(infix->geometry().top() >= Expression()->geometry().bottom());
  QVERIFY(infix->geometry().bottom() <= Input("variables")->geometry().top());
  // The operand on top of the stack is written on the left, so the last number pushed, 12, opens
  // the reading though it comes near the end of the expression.
  QCOMPARE(infix->text(), QStringLiteral("12 + (312 / (2 + y) - 6)"));
  Expression()->setFocus();
  QTest::keyClick(Expression(), Qt::Key_End);
  Type(Expression(), QStringLiteral(" x"));
  QCOMPARE(infix->text(), QString()); // two values left: it reads nothing
  // x is now on top of the stack, so it becomes the numerator and the whole earlier expression the
  // divisor.
  Type(Expression(), QStringLiteral(" /"));
  QCOMPARE(infix->text(), QStringLiteral("x / (12 + (312 / (2 + y) - 6))"));
  QCOMPARE(infix->accessibleDescription(), QString());
  // A run error: its operator marked, in the error's colour.
  Retype(Expression(), QStringLiteral("0 x y - /"));
  Retype(Input("valeurs"), QStringLiteral("2 2"));
  // Asked of the palette rather than written here: the colour depends on whether the theme is
  // light or dark.
  const QString colour = ErrorColour(FWindow->palette()).name();
  QCOMPARE(infix->text(), QStringLiteral("(y - x) <span style=\"color:%1; text-decoration:underline; "
                                         "font-weight:bold\">/</span> 0")
                              .arg(colour));
  // The same information in words, since a screen reader conveys neither the colour nor the
  // underline.
  QCOMPARE(infix->accessibleDescription(), QStringLiteral("en erreur : /"));
  // Numbers as the window writes them: the decimal comma, and "; " between
  // the operands of a function then.
  TOptions options = FWindow->Options();
  options.DecimalComma = true;
  FWindow->SetOptions(options);
  // min lists its operands from the top of the stack: 0,25, pushed last, comes first, and the
  // product x 1,5 * second, itself turned round to 1,5 × x.
  Retype(Expression(), QStringLiteral("x 1,5 * 0,25 min"));
  QCOMPARE(infix->text(), QStringLiteral("min(0,25; 1,5 × x)"));
}

// The values of the stack panel, the keywords and their families, the
// history's columns: nothing cut.
void AtelierWindowTest::ShowsEveryTextWhole() {
  // Measures the text in the view's own font against a width given by the caller, because the
  // usable width differs: a tree's child rows lose the indentation, a table's cells do not.
  const auto fits = [](const QAbstractItemView* view, const QModelIndex& index, int width) {
    const QString text = index.data().toString();
    return view->fontMetrics().horizontalAdvance(text) <= width;
  };
  QTableView* stack = View("pile");
  // Values chosen for their long results: a tiny x to divide by and a y near the top of the range,
  // so that the columns meet exponents of four digits and a sign.
  Retype(Input("valeurs"), QStringLiteral("1e-30 -7.123456789e4000"));
  Retype(Expression(), QStringLiteral("x 3 / y * y x /^ -"));
  for (int r = 0; r < stack->model()->rowCount(); ++r)
    for (int c = TStepModel::OperationColumn; c < TStepModel::ColumnCount; ++c)
      QVERIFY2(fits(stack, stack->model()->index(r, c), stack->columnWidth(c)),
               qPrintable(stack->model()->index(r, c).data().toString()));
  // Row 2 is the "/" of "x 3 /": 3 / 1e-30 = 3e30. This makes sure the widths above were measured
  // on numbers with an exponent, not on short ones.
  QVERIFY(stack->model()->index(2, TStepModel::TopColumn).data().toString().contains(u'E'));

  auto* keywords = FWindow->findChild<QTreeView*>(QStringLiteral("motsCles"));
  const QAbstractItemModel* words = keywords->model();
  // The families are the top rows of the tree and the keywords their children, one level down, so
  // one indentation is taken off the width.
  for (int f = 0; f < words->rowCount(); ++f) {
    QVERIFY(keywords->isFirstColumnSpanned(f, QModelIndex())); // "Fonctions transcendantes" across the row
    const QModelIndex family = words->index(f, 0);
    for (int w = 0; w < words->rowCount(family); ++w)
      QVERIFY2(fits(keywords, words->index(w, 0, family), keywords->columnWidth(0) - keywords->indentation()),
               qPrintable(words->index(w, 0, family).data().toString()));
  }

  QTableView* history = View("historique");
  const QString expression = QStringLiteral("1 2 + 3 4 + * 5 6 + 7 8 + * / 9 -");
  Retype(Expression(), expression);
  QTest::keyClick(Expression(), Qt::Key_Return);
  // QTRY_COMPARE keeps the event loop running until the value matches or a timeout ends the wait,
  // so the row may be added after the key event has returned.
  QTRY_COMPARE(HistoryRows(), 1);
  QVERIFY(fits(history, history->model()->index(0, 1), history->columnWidth(1)));
  // The opposite bound: the column fits its text with at most 40 pixels to spare and does not
  // widen without need.
  QVERIFY(history->columnWidth(1) < history->fontMetrics().horizontalAdvance(expression) + 40);
}

void AtelierWindowTest::ACommaWithoutTheOptionNamesIt() {
  QAction* comma = nullptr;
  for (QAction* a : FWindow->findChildren<QAction*>())
    if (a->text() == QStringLiteral("&Virgule décimale")) comma = a;
  // The settings are new, so the option has to start unchecked; otherwise 1,5 would be accepted
  // and the hint would have no cause to appear.
  QVERIFY(comma && !comma->isChecked());
  Retype(Input("valeurs"), QStringLiteral("1,5 2"));
  // The key comes from the action itself, so changing the shortcut changes the expected hint with
  // it, and a message with a key written by hand would be caught.
  const QString hint = QStringLiteral("virgule décimale : Options, ") + comma->shortcut().toString();
  QVERIFY2(Label("erreur").contains(hint), qPrintable(Label("erreur")));
  // Changes the option without touching the text: the inputs already typed must be read again.
  comma->trigger();
  QCOMPARE(Label("erreur"), QString());
  QCOMPARE(Label("resultat"), QStringLiteral("84")); // 312 / (2 + 2) - 6 + 12
}

void AtelierWindowTest::CopiesTheResult() {
  // Emptied first, so that a text left from earlier cannot pass for the copied one.
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(Expression(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("18"));
  QCOMPARE(Expression()->text(), QStringLiteral("6 y 2 + 312 / - 12 +"));
  Retype(Expression(), QStringLiteral("0 1 /"));
  // With an error in place of a result, the button copies the message: plain text without the
  // label's markup, and the token in parentheses.
  QTest::mouseClick(FWindow->findChild<QAbstractButton*>(QStringLiteral("copier")), Qt::LeftButton);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Domaine : / : x = 0 ! (jeton 3 : /)"));
}

void AtelierWindowTest::TheStackPanelAndTheCursorFollowEachOther() {
  QTableView* stack = View("pile");
  stack->setFocus();
  // Row 4 is token 4, counting from 0: 6, y, 2, +, 312. The panel's rows and the expression's
  // tokens share their indices.
  stack->setCurrentIndex(stack->model()->index(4, 0));
  QCOMPARE(Expression()->selectedText(), QStringLiteral("312"));
  QCOMPARE(Expression()->MarkedToken(), 4);
  QTest::keyClick(stack, Qt::Key_Down);
  QCOMPARE(Expression()->selectedText(), QStringLiteral("/"));
  QCOMPARE(QApplication::focusWidget(), stack); // choosing a row leaves the focus in the panel
  Expression()->setFocus();
  // Home and two Rights put the cursor at position 2, just before the "y" of "6 y 2…", which is
  // token 1. The row follows the cursor possibly a little later, hence QTRY_COMPARE.
  QTest::keyClick(Expression(), Qt::Key_Home);
  QTest::keyClick(Expression(), Qt::Key_Right);
  QTest::keyClick(Expression(), Qt::Key_Right);
  QTRY_COMPARE(stack->currentIndex().row(), 1); // the cursor is at "y"
  QTest::keyClick(Expression(), Qt::Key_End);
  QTRY_COMPARE(stack->currentIndex().row(), 8);
  // A mark comes from choosing a row. When it is the cursor that leads, the row is selected but no
  // token stays marked.
  QCOMPARE(Expression()->MarkedToken(), -1);
}

// Typing pauses, half-typed texts and expressions written before their
// names are not calculations; Enter, or leaving the inputs once it ran, is.
void AtelierWindowTest::KeepsFinishedCalculationsNeverAPause() {
  QVERIFY(HistoryRows() == 0);
  QTest::keyClick(Expression(), Qt::Key_Return);
  QTRY_COMPARE(HistoryRows(), 1);
  Retype(Expression(), QStringLiteral("x sin"));
  // The wait gives a pause every chance to be taken for the end of the calculation. The next
  // count, 2 after Enter, shows that "x sin" was not kept.
  QTest::qWait(1500); // a pause in typing
  Type(Expression(), QStringLiteral(" x /"));
  QTest::keyClick(Expression(), Qt::Key_Return);
  QTRY_COMPARE(HistoryRows(), 2);
  const QAbstractItemModel* history = View("historique")->model();
  QCOMPARE(history->index(0, 1).data().toString(), QStringLiteral("x sin x /"));
  QCOMPARE(history->index(1, 1).data().toString(), QStringLiteral("6 y 2 + 312 / - 12 +"));
  // The expression before its names: no compile error kept on the way out.
  Retype(Expression(), QStringLiteral("a b +"));
  // With the names still "x y", a and b are unknown and the expression does not compile. Leaving
  // the inputs then keeps nothing, whereas Enter keeps even such an error.
  QVERIFY(Label("erreur").contains(QStringLiteral("Expression ni fonction")));
  View("pile")->setFocus();
  Retype(Input("variables"), QStringLiteral("a b"));
  Retype(Input("valeurs"), QStringLiteral("1"));
  View("pile")->setFocus(); // a value missing: not run yet
  Retype(Input("valeurs"), QStringLiteral("1 2"));
  // Still the two calculations from before: neither the unknown names nor the missing value was
  // kept, and the third waits for the inputs to be left.
  QCOMPARE(HistoryRows(), 2);
  View("pile")->setFocus();
  QTRY_COMPARE(HistoryRows(), 3);
  // Column 4 holds the result, here 1 + 2; the newest calculation is in row 0.
  QCOMPARE(history->index(0, 4).data().toString(), QStringLiteral("3"));
  // The same calculation again: moved to the top, not kept twice.
  Retype(Input("variables"), QStringLiteral("x y"));
  Retype(Input("valeurs"), QStringLiteral("2 24"));
  Retype(Expression(), QStringLiteral("6 y 2 + 312 / - 12 +"));
  QTest::keyClick(Expression(), Qt::Key_Return);
  QTRY_COMPARE(history->index(0, 1).data().toString(), QStringLiteral("6 y 2 + 312 / - 12 +"));
  QCOMPARE(HistoryRows(), 3);
  // Nothing typed since: leaving keeps nothing more.
  View("pile")->setFocus();
  Expression()->setFocus();
  // Closing is another way out of the inputs and must not keep the calculation again. The window
  // object survives close(), so its model can still be read.
  FWindow->close();
  QCOMPARE(HistoryRows(), 3);
}

void AtelierWindowTest::KeepsACalculationOnEnterAndWhenTheInputsAreLeft() {
  Retype(Expression(), QStringLiteral("0 1 /"));
  QTest::keyClick(Expression(), Qt::Key_Return);
  QTRY_COMPARE(HistoryRows(), 1);
  // An error is kept too, its message taking the place of the result in column 4.
  QCOMPARE(View("historique")->model()->index(0, 4).data().toString(),
           QStringLiteral("Domaine : / : x = 0 ! (jeton 3 : /)"));
  QTest::keyClick(Expression(), Qt::Key_Return); // the same again: kept once
  Retype(Input("valeurs"), QStringLiteral("5 5"));
  Input("variables")->setFocus(); // from one input to another: not finished yet
  // Lets pending events run before the count is read; a row added late would otherwise go unseen.
  QTest::qWait(50);
  QCOMPARE(HistoryRows(), 1);
  View("pile")->setFocus(); // the inputs left
  // Leaving the inputs keeps a calculation that compiled and then failed, as "0 1 /" does with the
  // new values. Column 3 shows those values.
  QTRY_COMPARE(HistoryRows(), 2);
  QCOMPARE(View("historique")->model()->index(0, 3).data().toString(), QStringLiteral("5 5"));
}

void AtelierWindowTest::RecallsSearchesDeletesAndClearsTheHistory() {
  for (const char* e : {"1 2 +", "3 4 *", "5 6 -"}) {
    Retype(Expression(), QString::fromLatin1(e));
    QTest::keyClick(Expression(), Qt::Key_Return);
  }
  QTRY_COMPARE(HistoryRows(), 3);
  QTableView* view = View("historique");
  // A fourth calculation under another name. Recalling an older one below must therefore bring
  // back "x y", not just the expression.
  Retype(Input("variables"), QStringLiteral("a"));
  QTest::keyClick(Input("variables"), Qt::Key_Return);
  QTRY_COMPARE(HistoryRows(), 4);
  // Recalled by a double-click: the three inputs come back.
  const QModelIndex older = view->model()->index(3, 1);
  QCOMPARE(older.data().toString(), QStringLiteral("1 2 +"));
  // The mouse events are aimed at a place in the viewport, so the row has to be scrolled into view
  // before its rectangle is asked for.
  view->scrollTo(older);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(older).center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(older).center());
  QCOMPARE(Expression()->text(), QStringLiteral("1 2 +"));
  QCOMPARE(Input("variables")->text(), QStringLiteral("x y"));
  QCOMPARE(Label("resultat"), QStringLiteral("3"));
  QCOMPARE(QApplication::focusWidget(), Expression());
  // Recalled with Enter.
  view->setFocus();
  // Recalling added no row, so the order is unchanged: "5 6 -" twice, then "3 4 *" at row 2 and "1
  // 2 +" at row 3.
  view->setCurrentIndex(view->model()->index(2, 1));
  QTest::keyClick(view, Qt::Key_Return);
  QCOMPARE(Expression()->text(), QStringLiteral("3 4 *"));
  QCOMPARE(Label("resultat"), QStringLiteral("12"));
  // Searched.
  auto* search = FWindow->findChild<QLineEdit*>(QStringLiteral("recherche"));
  QTest::keyClick(Expression(), Qt::Key_F, Qt::ControlModifier);
  QCOMPARE(QApplication::focusWidget(), search);
  Type(search, QStringLiteral("4 *"));
  QCOMPARE(HistoryRows(), 1);
  QCOMPARE(view->model()->index(0, 1).data().toString(), QStringLiteral("3 4 *"));
  // Deleted with the Delete key.
  view->setFocus();
  // Row 0 of the filtered list, not of the history. Once the search is cleared three of the four
  // remain, which shows that the calculation itself was removed and not merely hidden.
  view->setCurrentIndex(view->model()->index(0, 1));
  QTest::keyClick(view, Qt::Key_Delete);
  QTRY_COMPARE(HistoryRows(), 0);
  search->clear();
  QTRY_COMPARE(HistoryRows(), 3);
  // Cleared only once confirmed.
  for (const QString& button : {QStringLiteral("Garder"), QStringLiteral("Tout effacer")}) {
    // The confirmation is modal: the key or click that opens it does not return until the box is
    // closed. The answer has to be scheduled beforehand, and the zero timer fires in the box's own
    // event loop.
    QTimer::singleShot(0, [button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box);
      for (QAbstractButton* b : box->buttons())
        if (b->text() == button) b->click();
    });
    if (button == QStringLiteral("Garder")) // by its keys, then by its button
      QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    else
      FWindow->findChild<QPushButton*>(QStringLiteral("toutEffacer"))->click();
    // Refusing leaves the three calculations in place; the second turn of the loop accepts and
    // empties the list.
    QTRY_COMPARE(HistoryRows(), button == QStringLiteral("Garder") ? 3 : 0);
  }
}

void AtelierWindowTest::SearchesTheCalculationsNotTheErrorsAndRecallsByKeyboard() {
  Retype(Input("variables"), QStringLiteral("x"));
  Retype(Input("valeurs"), QStringLiteral("1"));
  // x is the one name defined, so y and z do not compile. Enter keeps the three calculations all
  // the same.
  for (const char* e : {"x exp", "y 2 *", "z 1 +"}) {
    Retype(Expression(), QString::fromLatin1(e));
    QTest::keyClick(Expression(), Qt::Key_Return); // two errors: "Expression ni fonction..."
  }
  QTRY_COMPARE(HistoryRows(), 3);
  auto* search = FWindow->findChild<QLineEdit*>(QStringLiteral("recherche"));
  QTableView* view = View("historique");
  // The searched texts and the rows expected. "exp" and "EXP" find one row, although two error
  // messages begin with "Expression"; "2.718" finds the same row through its result; "fonction"
  // occurs in the error messages alone and finds nothing.
  const std::pair<const char*, QStringList> searches[] = {
      {"exp", {"x exp"}}, {"2.718", {"x exp"}}, {"fonction", {}}, {"1 +", {"z 1 +"}}, {"EXP", {"x exp"}}};
  for (const auto& [text, found] : searches) {
    search->clear();
    Type(search, QString::fromLatin1(text));
    QStringList rows;
    for (int row = 0; row < HistoryRows(); ++row) rows << view->model()->index(row, 1).data().toString();
    QCOMPARE(rows, found);
  }
  // Down goes to the first found, Enter recalls it.
  search->clear();
  // Of the three expressions only "x exp" contains an e, so row 0 is known.
  Type(search, QStringLiteral("e"));
  QTest::keyClick(search, Qt::Key_Down);
  QCOMPARE(QApplication::focusWidget(), view);
  QCOMPARE(view->currentIndex().row(), 0);
  QTest::keyClick(view, Qt::Key_Return);
  QCOMPARE(Expression()->text(), QStringLiteral("x exp"));
  // Tab then Enter, and Enter in the box itself.
  const std::pair<bool, QString> ways[] = {{true, "1 +"}, {false, "y 2"}};
  for (const auto& [tab, text] : ways) {
    // Forgets the row chosen before, so that Enter has to find the first match without help from
    // an old selection.
    view->setCurrentIndex(QModelIndex());
    ShowHistorySearch();
    search->clear();
    Type(search, text);
    if (tab) {
      QTest::keyClick(search, Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), view);
      QTest::keyClick(view, Qt::Key_Return);
    } else {
      QTest::keyClick(search, Qt::Key_Return);
    }
    // The search is still in force, so row 0 is its first match.
    QCOMPARE(Expression()->text(), view->model()->index(0, 1).data().toString());
    QVERIFY(Expression()->text().contains(text));
    QCOMPARE(QApplication::focusWidget(), Expression());
  }
}

void AtelierWindowTest::ReusesTheLastResultAndTheHistorys() {
  QTest::keyClick(Expression(), Qt::Key_R, Qt::ControlModifier);
  QCOMPARE(Expression()->text(), QStringLiteral("6 y 2 + 312 / - 12 +")); // nothing kept yet
  Retype(Expression(), QStringLiteral("3 1 /"));
  QTest::keyClick(Expression(), Qt::Key_Return);
  // The result is inserted with 21 digits whatever the display shows, so that a calculation taken
  // up again does not start from a number rounded to 15.
  const QString third = QStringLiteral("0.333333333333333333342");
  // At the cursor of the field typed in, as a token of its own.
  Retype(Expression(), QStringLiteral("2 *"));
  QTest::keyClick(Expression(), Qt::Key_Home);
  QTest::keyClick(Expression(), Qt::Key_R, Qt::ControlModifier);
  // A space is added after the number; without it the inserted digits would run into the 2.
  QCOMPARE(Expression()->text(), third + QStringLiteral(" 2 *"));
  QCOMPARE(Label("resultat"), QStringLiteral("0.666666666666667"));
  QTest::keyClick(Expression(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // Valeurs, all selected
  // Tab selected the whole text of Valeurs, so the insertion replaces "2 24" instead of joining
  // it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
  QCOMPARE(Input("valeurs")->text(), third + u' ');
  // A half-typed expression's result is not the last one kept.
  Retype(Expression(), QStringLiteral("7 "));
  // "7 " already shows a result, but it was not kept: what is inserted is still the 1/3 of the
  // last Enter.
  QTest::keyClick(Expression(), Qt::Key_R, Qt::ControlModifier);
  QCOMPARE(Expression()->text(), QStringLiteral("7 ") + third + u' ');
  // The history's: by the list's key, into the input last typed in.
  QTest::keyClick(Expression(), Qt::Key_Return);
  // The second row is "7 0.33…", kept by Enter as an error with two values left. The rest of the
  // test relies on this: row 0 has no result, row 1 has one.
  QTRY_COMPARE(HistoryRows(), 2);
  Retype(Input("valeurs"), QStringLiteral("1 "));
  QTableView* view = View("historique");
  view->setFocus();
  view->setCurrentIndex(view->model()->index(1, 1)); // 3 1 /
  QTest::keyClick(view, Qt::Key_Insert);
  QCOMPARE(QApplication::focusWidget(), Input("valeurs"));
  QCOMPARE(Input("valeurs")->text(), QStringLiteral("1 ") + third + u' ');
  // And from its menu; an error has no result to give.
  auto* insert = view->findChild<QAction*>(QStringLiteral("insererResultat"));
  // Under Qt::ActionsContextMenu the view's menu is built from its own actions, so belonging to
  // actions() is what puts the insertion in the menu.
  QVERIFY(insert && view->actions().contains(insert));
  QCOMPARE(view->contextMenuPolicy(), Qt::ActionsContextMenu);
  view->setFocus();
  view->setCurrentIndex(view->model()->index(0, 1)); // "7 0.33…": two values left, an error
  insert->trigger();
  QCOMPARE(Input("valeurs")->text(), QStringLiteral("1 ") + third + u' ');
  // After a restart, the newest result kept.
  Open();
  // The new window has no last result of its own, so it must look in the saved history, and pass
  // over the newest row, an error, to reach the 1/3 below it.
  Retype(Expression(), QString());
  QTest::keyClick(Expression(), Qt::Key_R, Qt::ControlModifier);
  QCOMPARE(Expression()->text(), third + u' ');
}

// As root too, whom permissions do not stop: folders that are files.
void AtelierWindowTest::SaysOnceWhatCannotBeSaved() {
  // An ordinary file used as a folder in both paths below, so that neither the settings nor the
  // history can be written.
  QFile file(FDir->filePath(QStringLiteral("fichier")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();
  Open(FDir->filePath(QStringLiteral("fichier/atelier.ini")), FDir->filePath(QStringLiteral("fichier/historique.tsv")));
  auto* notice = FWindow->findChild<QLabel*>(QStringLiteral("avis"));
  QVERIFY(notice->isVisible());
  QVERIFY2(notice->text().startsWith(QStringLiteral("Les réglages ne peuvent pas être enregistrés (%1 : un élément du "
                                                    "chemin n'est pas un dossier)")
                                         .arg(FDir->filePath(QStringLiteral("fichier/atelier.ini")))),
           qPrintable(notice->text()));
  for (const char* e : {"1 2 +", "3 4 *", "5 6 -"}) {
    Retype(Expression(), QString::fromLatin1(e));
    QTest::keyClick(Expression(), Qt::Key_Return);
  }
  QTRY_COMPARE(HistoryRows(), 3); // kept for the session
  // Three calculations failed to be saved, yet the notice speaks of it once.
  QCOMPARE(notice->text().count(QStringLiteral("L'historique n'est pas enregistré")), 1);
  QVERIFY(notice->text().contains(QStringLiteral("un élément du chemin n'est pas un dossier) : les calculs de cette "
                                                 "session restent dans la liste.")));
  QTest::keyClick(Expression(), Qt::Key_Comma, Qt::ControlModifier); // a setting changed, then written
  FWindow->close();
  // The settings failed when the window opened and are written again on closing; the notice must
  // not gain a second sentence about them.
  QCOMPARE(notice->text().count(QStringLiteral("Les réglages")), 1);
}

void AtelierWindowTest::InsertsAKeywordFromItsPanel() {
  Retype(Expression(), QStringLiteral("2"));
  QTest::keyClick(Expression(), Qt::Key_3, Qt::AltModifier);
  auto* keywords = FWindow->findChild<QTreeView*>(QStringLiteral("motsCles"));
  QTRY_COMPARE(QApplication::focusWidget(), keywords);
  // The family is reached by its position, then its title is checked: a reordered panel fails here
  // with a clear message and not further on with the wrong keyword.
  const QModelIndex transcendental = keywords->model()->index(3, 0);
  QCOMPARE(transcendental.data().toString(), QStringLiteral("Fonctions transcendantes"));
  const QModelIndex exp = keywords->model()->index(0, 0, transcendental);
  QCOMPARE(exp.data().toString(), QStringLiteral("exp"));
  keywords->setCurrentIndex(exp);
  QTest::keyClick(keywords, Qt::Key_Return);
  // The keyword is set apart from its neighbours: a space is put before it, as the text ended on
  // the 2, and another after it.
  QCOMPARE(Expression()->text(), QStringLiteral("2 exp "));
  QCOMPARE(QApplication::focusWidget(), Expression());
  QCOMPARE(Label("resultat"), QStringLiteral("7.38905609893065"));
}

void AtelierWindowTest::OptionsChangeTheNumbersAndAreRemembered() {
  Retype(Expression(), QStringLiteral("2 x /"));
  Retype(Input("variables"), QStringLiteral("x"));
  Retype(Input("valeurs"), QStringLiteral("1,5"));
  QVERIFY(Label("erreur").contains(QStringLiteral("valeur 1 : 1,5")));
  QTest::keyClick(Input("valeurs"), Qt::Key_Comma, Qt::ControlModifier);
  // The divisor is pushed first: "2 x /" is 1,5 / 2.
  QCOMPARE(Label("resultat"), QStringLiteral("0,75"));
  QTest::keyClick(Input("valeurs"), Qt::Key_Plus, Qt::ControlModifier);
  Retype(Input("valeurs"), QStringLiteral("1"));
  QCOMPARE(Label("resultat"), QStringLiteral("0,5"));
  // 1 / 2 has too few digits to show the new precision; 1 / 3 fills the 16.
  Retype(Expression(), QStringLiteral("3 x /"));
  QCOMPARE(Label("resultat"), QStringLiteral("0,3333333333333333")); // 16 digits
  QCOMPARE(FWindow->Options().Digits, 16);
  Open();
  QCOMPARE(FWindow->Options().DecimalComma, true);
  QCOMPARE(FWindow->Options().Digits, 16);
  QCOMPARE(Label("resultat"), QStringLiteral("0,3333333333333333"));
  // Ten presses from 16 would give 26: the count stops at 21. Ten back from there would give 11,
  // and it stops at 15.
  for (int i = 0; i < 10; ++i) QTest::keyClick(Expression(), Qt::Key_Plus, Qt::ControlModifier);
  QCOMPARE(FWindow->Options().Digits, 21);
  for (int i = 0; i < 10; ++i) QTest::keyClick(Expression(), Qt::Key_Minus, Qt::ControlModifier);
  QCOMPARE(FWindow->Options().Digits, 15);
  QCOMPARE(Label("resultat"), QStringLiteral("0,333333333333333"));
}

// Ctrl+Maj+L: the calculation, the colours, the keyword panel, completion
// and recalled calculations read the extended language or not; the choice
// is remembered.
void AtelierWindowTest::TheExtendedLanguageIsAnOptionOnByDefault() {
  auto* option = FWindow->findChild<QAction*>(QStringLiteral("langageEtendu"));
  QVERIFY(option && option->isCheckable() && option->isChecked());
  QCOMPARE(option->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
  QVERIFY(FWindow->Options().Extended);
  auto* keywords = FWindow->findChild<QTreeView*>(QStringLiteral("motsCles"))->model();
  // Asks for the completer's model at each call, because the list must be read again after the
  // option has changed.
  const auto completion = [this] {
    return qobject_cast<QStringListModel*>(Expression()->Completer()->model())->stringList();
  };
  // With e = 7, 2 + 7 = 9, whose square root is 3. Were e taken for a constant of the language,
  // the result would differ.
  TypeInputs(QStringLiteral("e 2 + racine"), QStringLiteral("e"), QStringLiteral("7"));
  // On: a name e keeps its meaning and its colour; racine is a keyword.
  QCOMPARE(Label("resultat"), QStringLiteral("3"));
  const QString text = Expression()->text();
  const QColor variable = Expression()->ColourAt(0), keyword = Expression()->ColourAt(text.indexOf(u'+'));
  QVERIFY(variable != keyword);
  QCOMPARE(Expression()->ColourAt(text.indexOf(QStringLiteral("racine"))), keyword);
  QCOMPARE(keywords->index(keywords->rowCount() - 1, 0).data().toString(), QStringLiteral("Langage étendu"));
  QVERIFY(FWindow->findChild<QTreeView*>(QStringLiteral("motsCles"))
              ->isExpanded(keywords->index(keywords->rowCount() - 1, 0)));
  QVERIFY(completion().contains(QStringLiteral("racine")));
  QTest::keyClick(Expression(), Qt::Key_Return);
  QTRY_COMPARE(HistoryRows(), 1);
  // An extended word's error in place, with its token.
  Retype(Expression(), QStringLiteral("-1 racine"));
  // The label holds markup, so the "<" of the message appears as &lt;.
  QVERIFY(Label("erreur").contains(QStringLiteral("Racine : x &lt; 0 !")));
  QVERIFY(Label("erreur").contains(QStringLiteral("jeton 2 : racine")));
  QCOMPARE(Expression()->ErrorToken(), 1);

  // Counted before the option is turned off; the panel must then lose exactly one family, the
  // extended one.
  const int families = keywords->rowCount();
  QTest::keyClick(Expression(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
  QVERIFY(!FWindow->Options().Extended && !option->isChecked());
  QVERIFY(Label("erreur").contains(QStringLiteral("Expression ni fonction, ni variable, ni constante !")));
  QVERIFY(Label("erreur").contains(QStringLiteral("jeton 2 : racine")));
  QCOMPARE(keywords->rowCount(), families - 1);
  QVERIFY(!completion().contains(QStringLiteral("racine")));
  // Position 3 in "-1 racine" is the r. The word is no longer a keyword and takes the error's
  // colour.
  QCOMPARE(Expression()->ColourAt(3), ErrorColour(Expression()->palette())); // racine, unknown
  // A calculation recalled is read as the option says now.
  View("historique")->setFocus();
  // Row 0 is "e 2 + racine", the one calculation kept, which gave 3 when it was recorded. Recalled
  // now it fails at its fourth token: the option in force counts, not the one of that time.
  View("historique")->setCurrentIndex(View("historique")->model()->index(0, 1));
  QTest::keyClick(View("historique"), Qt::Key_Return);
  QCOMPARE(Expression()->text(), QStringLiteral("e 2 + racine"));
  QVERIFY(Label("erreur").contains(QStringLiteral("jeton 4 : racine")));
  Open();
  QVERIFY(!FWindow->Options().Extended);
  QVERIFY(!FWindow->findChild<QAction*>(QStringLiteral("langageEtendu"))->isChecked());
  // The recalled inputs came back with the restart, so turning the option on again is enough to
  // find 3.
  QTest::keyClick(Expression(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(Label("resultat"), QStringLiteral("3"));
}

void AtelierWindowTest::InputsComeBackAtTheNextStart() {
  Retype(Expression(), QStringLiteral("x x *"));
  Retype(Input("variables"), QStringLiteral("x"));
  Retype(Input("valeurs"), QStringLiteral("9"));
  FWindow->findChild<QDockWidget*>(QStringLiteral("panneauHistorique"))->hide();
  FWindow->resize(700, 500);
  FWindow->close();
  Open();
  QCOMPARE(Expression()->text(), QStringLiteral("x x *"));
  QCOMPARE(Input("valeurs")->text(), QStringLiteral("9"));
  QCOMPARE(Label("resultat"), QStringLiteral("81"));
  QCOMPARE(FWindow->size(), QSize(700, 500));
  // isHidden rather than !isVisible: it is true for a panel closed on purpose, not for one merely
  // behind another tab.
  QVERIFY(FWindow->findChild<QDockWidget*>(QStringLiteral("panneauHistorique"))->isHidden());
}

void AtelierWindowTest::EveryActionHasAShortcutOfItsOwn() {
  // Key to action name, so that a clash can name both actions.
  QMap<QString, QString> owners;
  // A std::function, since the lambda calls itself for the submenus and needs a name to do so. A
  // submenu's own entry is not asked for a key.
  std::function<void(QMenu*)> visit = [&](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      if (a->menu()) {
        visit(a->menu());
        continue;
      }
      if (a->actionGroup()) continue; // a choice in a list (digits, theme), each list has keys of its own
      const QString name = a->text().remove(u'&');
      QVERIFY2(!a->shortcut().isEmpty() || !a->toolTip().isEmpty(), qPrintable(name));
      QKeySequence key = a->shortcut();
      if (key.isEmpty()) { // a panel's item: its key is on the window, named in its tip
        const QString tip = a->toolTip();
        // Takes what follows the last "(" and drops the closing parenthesis: a tip ending in
        // "(Alt+1)" gives Alt+1. The tip is written for people, hence the native form.
        key = QKeySequence(tip.section(u'(', -1).chopped(1), QKeySequence::NativeText);
      }
      QVERIFY2(!key.isEmpty(), qPrintable(name));
      QVERIFY2(!owners.contains(key.toString()), qPrintable(name + " / " + owners.value(key.toString())));
      owners.insert(key.toString(), name);
    }
  };
  for (QAction* a : FWindow->menuBar()->actions()) visit(a->menu());
  // A walk that found no menus would pass the checks above; this lower bound prevents it.
  QVERIFY(owners.size() >= 15);
}

void AtelierWindowTest::KeyboardReachesEverything() {
  // The inputs by their labels' letters, the panels by Alt and a digit.
  QTest::keyClick(Expression(), Qt::Key_L, Qt::AltModifier);
  QCOMPARE(QApplication::focusWidget(), Input("valeurs"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
  QCOMPARE(QApplication::focusWidget(), Input("variables"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::AltModifier);
  QCOMPARE(QApplication::focusWidget(), View("pile"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::AltModifier);
  QCOMPARE(QApplication::focusWidget(), View("historique"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
  QCOMPARE(QApplication::focusWidget(), Expression());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
  QCOMPARE(QApplication::focusWidget(), Expression());
  // Tab goes through the inputs, then the result's button.
  QStringList order;
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(order, (QStringList{"variables", "valeurs", "copier"}));
  // Everything the keyboard reaches has a name for assistive technologies.
  for (QWidget* w : FWindow->findChildren<QWidget*>()) {
    if (!w->isVisible() || !(w->focusPolicy() & Qt::TabFocus) || qobject_cast<QAbstractButton*>(w) ||
        qobject_cast<QTabBar*>(w))
      continue; // buttons and tabs are named by their texts
    if (qobject_cast<QAbstractItemView*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
      continue; // a view's or a spin box's own parts
    QVERIFY2(!w->accessibleName().isEmpty(),
             qPrintable(w->metaObject()->className() + QStringLiteral(" ") + w->objectName()));
  }
}

void AtelierWindowTest::FitsTheScreen() {
  const QRect available = FWindow->screen()->availableGeometry();
  // The frame's geometry, title bar and borders included, against the part of the screen left free
  // by the system's bars.
  QVERIFY2(available.contains(FWindow->frameGeometry()), qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                                                        .arg(FWindow->frameGeometry().width())
                                                                        .arg(FWindow->frameGeometry().height())
                                                                        .arg(available.width())
                                                                        .arg(available.height())));
  // The window must also be able to fit when its contents ask for their least size, not just at
  // the size it opened with.
  const QSize minimum = FWindow->minimumSizeHint();
  QVERIFY(minimum.width() <= available.width() && minimum.height() <= available.height());
  for (const char* name : {"resultat", "erreur"}) {
    auto* label = FWindow->findChild<QLabel*>(QLatin1String(name));
    QVERIFY2(label->height() >= label->sizeHint().height(), name);
  }
  for (const char* name : {"expression", "variables", "valeurs"}) {
    TInputField* field = Input(name);
    QVERIFY2(field->height() >= field->sizeHint().height(), name);
    QVERIFY2(field->width() >= 200, name);
  }
}

void AtelierWindowTest::FollowsADarkTheme() {
  // An error on purpose: its colour is written into the label's markup, so a change of palette
  // does not reach it unless the text is rebuilt.
  Retype(Expression(), QStringLiteral("0 1 /"));
  // Covers both changes whatever theme the machine starts in, and ends on dark, the choice the
  // reopened window must remember.
  for (TTheme theme : {TTheme::Dark, TTheme::Light, TTheme::Dark}) {
    FWindow->SetTheme(theme);
    QTRY_COMPARE(IsDark(FWindow->palette()), theme == TTheme::Dark);
    const QPalette p = FWindow->palette();
    QVERIFY(Label("erreur").contains(ErrorColour(p).name())); // the error's colour follows the palette
    QCOMPARE(Expression()->palette().color(QPalette::Base), p.color(QPalette::Base));
#if POLONAISE_ATELIER_TRACE
    QCOMPARE(trace::IsDark(Trace()->Plot()->palette()), theme == TTheme::Dark); // the plot's colours too
#endif
  }
  Open(); // remembered
  QTRY_VERIFY(IsDark(FWindow->palette()));
  FWindow->SetTheme(TTheme::System);
}

namespace {

// Where a key works: the whole window (Widget null), or a widget and what
// lies within it.
struct TKeyUse {
  QString Name;
  const QWidget* Widget = nullptr;
  const QObject* Owner = nullptr; // an action on a widget and on its button is one action
};

// Whether one key could reach both uses from some focus. A use without a widget covers the window
// and so meets any other; two widgets meet when one contains the other. The same owner on two
// widgets is no clash.
bool Overlap(const TKeyUse& a, const TKeyUse& b) {
  if (a.Owner && a.Owner == b.Owner) return false;
  return !a.Widget || !b.Widget || a.Widget == b.Widget || a.Widget->isAncestorOf(b.Widget) ||
         b.Widget->isAncestorOf(a.Widget);
}

// A key as the list of shortcuts writes it: "Ctrl+Maj+Suppr".
QString French(const QKeySequence& key) {
  // Starts from the portable text, which does not depend on the machine's language, then replaces
  // the key names: Ctrl+Shift+Del becomes Ctrl+Maj+Suppr. A shortcut using another named key needs
  // its replacement added here if the list translates it.
  return key.toString(QKeySequence::PortableText)
      .replace(QStringLiteral("Shift"), QStringLiteral("Maj"))
      .replace(QStringLiteral("Del"), QStringLiteral("Suppr"))
      .replace(QStringLiteral("Ins"), QStringLiteral("Inser"))
      .replace(QStringLiteral("Space"), QStringLiteral("Espace"))
      .replace(QStringLiteral("Return"), QStringLiteral("Entrée"));
}

} // namespace

// Every key, the panels' included, and every Alt+letter of a label, a
// button or a menu, reaches one action wherever the focus is: two on one key
// in the same place would both be lost ("ambiguous shortcut").
void AtelierWindowTest::NoTwoActionsShareAKey() {
  QMap<QString, QList<TKeyUse>> uses;
  // Compares a use with those already recorded for the same key, then records it, so a pair is
  // examined once whatever the order of the calls. A text without a mnemonic gives an empty
  // sequence and is skipped.
  const auto add = [&](const QKeySequence& key, const QString& name, const QWidget* where, const QObject* owner) {
    if (key.isEmpty()) return;
    const TKeyUse use{name, where, owner};
    for (const TKeyUse& other : uses.value(key.toString()))
      QVERIFY2(!Overlap(other, use), qPrintable(key.toString() + ": " + name + " / " + other.Name));
    uses[key.toString()].append(use);
  };
  for (QAction* a : FWindow->findChildren<QAction*>()) {
    for (const QKeySequence& key : a->shortcuts()) {
      // Local shortcuts are recorded for the widgets carrying the action, the others for the whole
      // window. The same key may thus serve two panels, provided neither contains the other.
      const bool local =
          a->shortcutContext() == Qt::WidgetShortcut || a->shortcutContext() == Qt::WidgetWithChildrenShortcut;
      const QString name = a->text().isEmpty() ? a->objectName() : a->text();
      if (!local) {
        add(key, name, nullptr, a);
        continue;
      }
      for (QObject* o : a->associatedObjects())
        if (auto* w = qobject_cast<QWidget*>(o)) add(key, name, w, a);
    }
  }
  // A label's Alt+letter works through its buddy; without one the letter leads nowhere and takes
  // no key.
  for (QLabel* l : FWindow->findChildren<QLabel*>())
    if (l->buddy()) add(QKeySequence::mnemonic(l->text()), l->text(), nullptr, l);
  for (QAbstractButton* b : FWindow->findChildren<QAbstractButton*>()) add(b->shortcut(), b->text(), nullptr, b);
  for (QAction* a : FWindow->menuBar()->actions()) add(QKeySequence::mnemonic(a->text()), a->text(), nullptr, a);
  // One key from a label and one from an action, as proof that both kinds were collected.
  QVERIFY(uses.contains(QStringLiteral("Alt+E")));
  QVERIFY(uses.contains(QStringLiteral("Ctrl++")));
}

// F1 lists every key an action answers, the panels' too.
void AtelierWindowTest::TheKeysListNamesEveryShortcut() {
  QTest::keyClick(Expression(), Qt::Key_F1);
  auto* box = FWindow->findChild<QMessageBox*>(QStringLiteral("raccourcis"));
  QVERIFY(box);
  // The list is not modal, so F1 returns at once and the box may appear a little later.
  QTRY_VERIFY(box->isVisible());
  const QString list = box->text();
  for (QAction* a : FWindow->findChildren<QAction*>())
    for (const QKeySequence& key : a->shortcuts())
      QVERIFY2(list.contains(French(key)), qPrintable(French(key) + " " + a->text()));
  QVERIFY(!QApplication::activeModalWidget()); // the list stays beside the window
  box->close();
}

#if POLONAISE_ATELIER_TRACE

// The expression comes last, so its names and values are in place when it is typed, and the focus
// ends in it, where the tests send their next keys.
void AtelierWindowTest::TypeInputs(const QString& expression, const QString& names, const QString& values) {
  Retype(Input("variables"), names);
  Retype(Input("valeurs"), values);
  Retype(Expression(), expression);
}

// Alt+4 and Alt+5 go to the panels; what is typed in the expression is drawn
// and tabulated at once, a failing point a gap in the curve, counted, and its
// error in place in the table.
void AtelierWindowTest::ThePlotAndTheTableFollowTyping() {
  QTest::keyClick(Expression(), Qt::Key_4, Qt::AltModifier);
  QCOMPARE(QApplication::focusWidget(), Trace()->Plot());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
  QCOMPARE(QApplication::focusWidget(), Trace()->findChild<QComboBox*>());
  // No value is given for x: the plot supplies it point by point.
  TypeInputs(QStringLiteral("x sin"), QStringLiteral("x"), QString());
  auto samples = Trace()->CurrentSamples();
  QVERIFY(samples);
  QCOMPARE(Trace()->Plot()->Scene().title, QStringLiteral("x sin"));
  QCOMPARE(Trace()->Plot()->Scene().curves.size(), std::size_t{1});
  QCOMPARE(samples->failed, std::size_t{0});
  QVERIFY(samples->Size() >= 2000);
  QCOMPARE(trace::CurvePolylines(*samples, Trace()->Plot()->Mapping()).size(), std::size_t{1});
  QCOMPARE(Trace()->StatusText(), QStringLiteral("%1 points").arg(samples->Size()));

  Retype(Expression(), QStringLiteral("x 1 /"));
  // Asked for again after typing: the earlier samples belong to "x sin".
  samples = Trace()->CurrentSamples();
  QCOMPARE(Trace()->Plot()->Scene().title, QStringLiteral("x 1 /"));
  QCOMPARE(samples->failed, std::size_t{1});
  // One failing point, at x = 0, must cut the curve in two or more pieces; joined up, it would
  // show a steep line that 1/x does not have.
  QVERIFY(trace::CurvePolylines(*samples, Trace()->Plot()->Mapping()).size() >= 2); // a gap at 0, not a line
  QCOMPARE(Trace()->StatusText(), QStringLiteral("%1 points, 1 en erreur ; la première : Domaine : / : x = 0 ! "
                                                 "(jeton 3 : /)")
                                      .arg(samples->Size()));

  QTest::keyClick(Expression(), Qt::Key_5, Qt::AltModifier);
  QCOMPARE(QApplication::focusWidget(), Table()->View());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
  QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Début"));
  const QAbstractItemModel* table = Table()->View()->model();
  QCOMPARE(table->headerData(0, Qt::Horizontal).toString(), QStringLiteral("x"));
  QCOMPARE(table->headerData(1, Qt::Horizontal).toString(), QStringLiteral("x 1 /"));
  // The default grid starts at -10 with a step of 0.5, so row 20 is 0 and row 21 is 0.5. The
  // results are 1 / -10, the error, and 1 / 0.5.
  const std::pair<int, QStringList> rows[] = {
      {0, {"-10", "-0.1"}}, {20, {"0", "Domaine : / : x = 0 ! (jeton 3 : /)"}}, {21, {"0.5", "2"}}};
  for (const auto& [row, cells] : rows) QCOMPARE((QStringList{Cell(row, 0), Cell(row, 1)}), cells);
  // The top of the stack is the base: 0.5 to the power 2, not 2 to the power 0.5.
  Retype(Expression(), QStringLiteral("2 x ^"));
  QCOMPARE(Cell(21, 1), QStringLiteral("0.25"));
}

// A panel behind another tab is not computed on each keystroke; shown, it
// has the inputs of the moment.
void AtelierWindowTest::AHiddenPanelCatchesUpWhenShown() {
  QTest::keyClick(Expression(), Qt::Key_1, Qt::AltModifier);                         // the stack's tab in front
  QVERIFY(Trace()->visibleRegion().isEmpty() && Table()->visibleRegion().isEmpty()); // both behind the stack's tab
  TypeInputs(QStringLiteral("x 3 *"), QStringLiteral("x"), QString());
  QVERIFY(Trace()->Plot()->Scene().title != QStringLiteral("x 3 *"));
  QVERIFY(Table()->Model()->HeaderText(1) != "x 3 *");
  QTest::keyClick(Expression(), Qt::Key_4, Qt::AltModifier);
  QCOMPARE(Trace()->Plot()->Scene().title, QStringLiteral("x 3 *"));
  // Showing the plot brought the plot up to date and left the table alone: a panel catches up when
  // it is itself shown.
  QVERIFY(Table()->Model()->HeaderText(1) != "x 3 *");
  FWindow->findChild<QDockWidget*>(QStringLiteral("panneauTableau"))->toggleViewAction()->trigger(); // closed
  QTest::keyClick(Expression(), Qt::Key_5, Qt::AltModifier);
  QCOMPARE(Table()->Model()->HeaderText(1), std::string("x 3 *"));
  // Row 1 is x = -9.5, and 3 × -9.5 = -28.5.
  QCOMPARE(Cell(1, 1), QStringLiteral("-28.5"));
}

// A 100,000-token expression kept from the last run, the panels' choices
// with it: the window is made without sampling the plot behind its tab nor
// tabulating the table, whatever the settings restore.
void AtelierWindowTest::OpensWithALongExpressionWithoutComputingThePanels() {
  FWindow.reset();
  QString expression = QStringLiteral("x");
  // 50,000 times two tokens after the x: 100,001 in all.
  for (int i = 0; i < 50000; ++i) expression += QStringLiteral(" 1 +");
  {
    // Closed by the braces before the window opens its own settings on the same file. Sync writes
    // the file and reports a failure with its reason.
    TSettings settings(FDir->filePath(QStringLiteral("atelier.ini")));
    settings.SetInputs({expression, QStringLiteral("x"), QString()});
    TTraceState state;
    state.From = -1;
    state.To = 1;
    state.Points = 5000;
    settings.SetTraceState(state);
    QString reason;
    QVERIFY(settings.Sync(reason));
  }
  // Built here and not through Open, which would show the window and let the plot sample on the
  // window's thread for as long as it takes.
  FWindow = std::make_unique<TAtelierWindow>(std::make_unique<TSettings>(FDir->filePath(QStringLiteral("atelier.ini"))),
                                             FDir->filePath(QStringLiteral("historique.tsv")));
  QCOMPARE(Expression()->text().size(), expression.size());
  QCOMPARE(Trace()->Home(), (trace::Range{-1, 1}));
  QCOMPARE(Trace()->PointCount(), 5000);
  QVERIFY(!Trace()->CurrentSamples());
  // Nothing sampled and nothing waiting to be: the work was not just put off to a moment later.
  QVERIFY(!Trace()->Pending());
  QCOMPARE(Table()->Model()->RowsEvaluated(), std::size_t{0});
}

// Pinning and going back to the range answer from the expression field while
// the plot is shown: type, pin, type the next.
void AtelierWindowTest::PinsAndReframesFromTheInputs() {
  TypeInputs(QStringLiteral("x sin"), QStringLiteral("x"), QString());
  QTest::keyClick(Expression(), Qt::Key_4, Qt::AltModifier);
  QTest::keyClick(Trace()->Plot(), Qt::Key_Plus); // the plot's own zoom
  // The default range, -10 to 10, is 20 wide.
  QVERIFY(Trace()->Plot()->ViewX().Width() < 20);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
  QCOMPARE(QApplication::focusWidget(), Expression());
  QTest::keyClick(Expression(), Qt::Key_P, Qt::ControlModifier);
  QCOMPARE(Trace()->PinnedCount(), 1);
  QTest::keyClick(Expression(), Qt::Key_0, Qt::ControlModifier);
  QCOMPARE(Trace()->Plot()->ViewX(), (trace::Range{-10, 10}));
  Retype(Expression(), QStringLiteral("x cos"));
  const auto& curves = Trace()->Plot()->Scene().curves;
  // The pinned curve comes first and the current one last. Retyping changed the current one and
  // left the pinned "x sin" as it was.
  QCOMPARE(curves.size(), std::size_t{2});
  QCOMPARE(curves[0].name, QStringLiteral("x sin"));
  QCOMPARE(curves[1].name, QStringLiteral("x cos"));
  QCOMPARE(Expression()->text(), QStringLiteral("x cos")); // the keys took nothing from the field
  QTest::keyClick(Expression(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(Trace()->PinnedCount(), 0);
  // Ctrl++ stays the digits' key, in the plot too.
  Trace()->Plot()->setFocus();
  // Plain + zooms the plot, but with Ctrl it must reach the window's action: the digits go from 15
  // to 16 and the range does not move.
  QTest::keyClick(Trace()->Plot(), Qt::Key_Plus, Qt::ControlModifier);
  QCOMPARE(FWindow->Options().Digits, 16);
  QCOMPARE(Trace()->Plot()->ViewX(), (trace::Range{-10, 10}));
}

// Ctrl+, writes the plot's labels, its range fields and the table's numbers
// with a comma, and the values are read with it.
void AtelierWindowTest::TheDecimalCommaReachesThePlotAndTheTable() {
  QTest::keyClick(Expression(), Qt::Key_5, Qt::AltModifier);
  // Bounds with a decimal part, so that the range fields have a comma to show.
  Trace()->SetRange(-2.5L, 2.5L);
  QTest::keyClick(Expression(), Qt::Key_Comma, Qt::ControlModifier);
  QVERIFY(FWindow->Options().DecimalComma);
  TypeInputs(QStringLiteral("x y *"), QStringLiteral("x y"), QStringLiteral("0 1,5"));
  QVERIFY(Label("erreur").isEmpty());
  // Row 21 is x = 0,5, and 0,5 × 1,5 = 0,75. The 0 typed as the value of x plays no part, the grid
  // providing x.
  QCOMPARE(Cell(21, 0), QStringLiteral("0,5"));
  QCOMPARE(Cell(21, 1), QStringLiteral("0,75"));
  QTest::keyClick(Expression(), Qt::Key_4, Qt::AltModifier); // the plot, behind the table until now
  QVERIFY(Trace()->Plot()->Scene().decimalComma);
  const auto samples = Trace()->CurrentSamples();
  QVERIFY(samples && samples->failed == 0);
  // Compared exactly: 2.5, 1.5 and their product 3.75 are exact in binary, and the last sample
  // falls on the end of the range.
  QCOMPARE(samples->ys.back(), 2.5L * 1.5L);
  QStringList fields;
  // Picked out by their accessible names, the two ends of the range and the table's step, then
  // sorted so that the order in which the widgets are found does not matter.
  for (QLineEdit* e : FWindow->findChildren<QLineEdit*>())
    if (e->accessibleName().contains(QStringLiteral("intervalle")) || e->accessibleName() == QStringLiteral("Pas"))
      fields << e->text();
  fields.sort();
  QCOMPARE(fields, (QStringList{"-2,5", "0,5", "2,5"}));
}

// The extended language reaches the plot and the table: "x racine" has a gap
// below 0 with it, and does not compile without it.
void AtelierWindowTest::TheExtendedLanguageReachesThePlotAndTheTable() {
  QTest::keyClick(Expression(), Qt::Key_5, Qt::AltModifier);
  TypeInputs(QStringLiteral("x racine"), QStringLiteral("x"), QString());
  QCOMPARE(Cell(0, 1), QStringLiteral("Domaine : Racine : x < 0 ! (jeton 2 : racine)"));
  // Row 28 is -10 + 28 × 0.5 = 4, whose square root is 2.
  QCOMPARE(Cell(28, 1), QStringLiteral("2"));
  QTest::keyClick(Expression(), Qt::Key_4, Qt::AltModifier);
  auto samples = Trace()->CurrentSamples();
  // Over -10 to 10 the points below 0 fail and the others do not, so both counts must be non-zero.
  QVERIFY(samples && samples->failed > 0 && samples->failed < samples->Size());
  QTest::keyClick(Expression(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
  const QString unknown = QStringLiteral("Expression ni fonction, ni variable, ni constante ! (jeton 2 : racine)");
  QVERIFY2(Trace()->StatusText().contains(unknown), qPrintable(Trace()->StatusText()));
  QTest::keyClick(Expression(), Qt::Key_5, Qt::AltModifier);
  QVERIFY2(Table()->StatusText().contains(unknown), qPrintable(Table()->StatusText()));
}

// The plot's variable, range and points, the table's variable and grid.
void AtelierWindowTest::ThePanelsChoicesComeBackAtTheNextStart() {
  TypeInputs(QStringLiteral("x y *"), QStringLiteral("x y"), QStringLiteral("2 3"));
  QTest::keyClick(Expression(), Qt::Key_4, Qt::AltModifier);
  // Variables count from 0: 1 is y. The plot and the table each have their own choice.
  Trace()->SetVariable(1);
  QVERIFY(Trace()->SetRange(-0.125L, 3));
  Trace()->SetPointCount(5000);
  Table()->SetVariable(1);
  QVERIFY(Table()->SetGrid(1, 0.25L, 7));
  Open();
  QCOMPARE(Trace()->VariableName(), QStringLiteral("y"));
  QCOMPARE(Trace()->Home(), (trace::Range{-0.125L, 3}));
  QCOMPARE(Trace()->PointCount(), 5000);
  QVERIFY(Trace()->isVisible()); // in front, as it was left
  QCOMPARE(Trace()->Plot()->Scene().variable, QStringLiteral("y"));
  QCOMPARE(Trace()->CurrentSamples()->xs.front(), -0.125L);
  QCOMPARE(Table()->VariableName(), QStringLiteral("y"));
  QCOMPARE(Table()->Model()->rowCount(), 7);
  // The last of 7 rows: 1 + 6 × 0.25 = 2.5.
  QCOMPARE(Cell(6, 0), QStringLiteral("2.5"));
  QCOMPARE(Cell(6, 1), QStringLiteral("5")); // 2 × 2.5
  // A file edited by hand cannot give an empty range or a zero step.
  Trace()->SetRange(1, 2);
  // Closed before the file is edited, so that what the window writes on its way out does not
  // replace the edits.
  FWindow->close();
  {
    // Leaves its scope before Open: the destructor of QSettings writes the changes to the file.
    QSettings raw(FDir->filePath(QStringLiteral("atelier.ini")), QSettings::IniFormat);
    // The saved range ended at 2, so starting it at 5 leaves it empty. The whole default range
    // comes back, not just the bound that was changed.
    raw.setValue(QStringLiteral("trace/de"), QStringLiteral("5"));
    raw.setValue(QStringLiteral("tableau/pas"), QStringLiteral("0"));
    raw.setValue(QStringLiteral("tableau/nombre"), QStringLiteral("beaucoup"));
  }
  Open();
  QCOMPARE(Trace()->Home(), (trace::Range{-10, 10}));
  QCOMPARE(Table()->Step(), 0.5L);
  // The default grid: from -10 to 10 by 0.5, both ends included, is 20 / 0.5 + 1 = 41 rows.
  QCOMPARE(Table()->Count(), qint64{41});
}

#endif

// Provides main with a QApplication and runs the slots. The class is declared in a .cpp file, so
// the code moc generates for it has to be included after it.
QTEST_MAIN(AtelierWindowTest)
#include "AtelierWindow_test.moc"
