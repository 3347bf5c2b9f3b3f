// The Atelier's window, driven with the keyboard and the mouse as a person
// would: labelled inputs recalculated on every keystroke, errors in place and
// never a modal box, the panels, the history, the options, the shortcuts.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

#include "AtelierWindow.h"
#include "InputField.h"
#include "StepModel.h"
#include "Theme.h"
#include "TokenField.h"

using namespace atelier;

class AtelierWindowTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void OpensWithLabelledInputsAndTheExample();
  void RecalculatesOnEveryKeystroke();
  void AnOverflowLosesNoKeystrokeAndShowsNoBox();
  void ShowsTheErrorInPlaceAndGoesToItsToken_data();
  void ShowsTheErrorInPlaceAndGoesToItsToken();
  void ShowsTwentyOneDigitsAndTheFraction();
  void CopiesTheResult();
  void TheStackPanelAndTheCursorFollowEachOther();
  void KeepsACalculationWhenTypingPausesNotEveryKeystroke();
  void KeepsACalculationOnEnterAndWhenTheInputsAreLeft();
  void RecallsSearchesDeletesAndClearsTheHistory();
  void InsertsAKeywordFromItsPanel();
  void OptionsChangeTheNumbersAndAreRemembered();
  void InputsComeBackAtTheNextStart();
  void EveryActionHasAShortcutOfItsOwn();
  void KeyboardReachesEverything();
  void FitsTheScreen();
  void FollowsADarkTheme();

private:
  void Open();
  TInputField* Input(const char* name) const { return FWindow->findChild<TInputField*>(QLatin1String(name)); }
  TTokenField* Expression() const { return FWindow->findChild<TTokenField*>(QStringLiteral("expression")); }
  QString Label(const char* name) const { return FWindow->findChild<QLabel*>(QLatin1String(name))->text(); }
  QTableView* View(const char* name) const { return FWindow->findChild<QTableView*>(QLatin1String(name)); }
  int HistoryRows() const { return View("historique")->model()->rowCount(); }

  std::unique_ptr<QTemporaryDir> FDir;
  std::unique_ptr<TAtelierWindow> FWindow;
};

namespace {

// Types Keys one at a time; "\b" is Backspace.
void Type(QWidget* w, const QString& keys) {
  for (const QChar c : keys) {
    if (c == u'\b')
      QTest::keyClick(w, Qt::Key_Backspace);
    else if (c.unicode() < 0x80)
      QTest::keyClick(w, static_cast<char>(c.unicode()));
    else
      QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

void Retype(TInputField* field, const QString& text) {
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  Type(field, text);
}

} // namespace

void AtelierWindowTest::init() {
  FDir = std::make_unique<QTemporaryDir>();
  Open();
}

void AtelierWindowTest::cleanup() {
  FWindow.reset();
  FDir.reset();
}

void AtelierWindowTest::Open() {
  if (FWindow) FWindow->close(); // as a person closes it: what it remembers is written
  FWindow.reset();
  FWindow = std::make_unique<TAtelierWindow>(std::make_unique<TSettings>(FDir->filePath(QStringLiteral("atelier.ini"))),
                                             FDir->filePath(QStringLiteral("historique.tsv")));
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  FWindow->activateWindow();
  Expression()->setFocus();
}

void AtelierWindowTest::OpensWithLabelledInputsAndTheExample() {
  QCOMPARE(FWindow->windowTitle(), QStringLiteral("Polonaise — atelier"));
  const std::pair<const char*, QString> inputs[] = {
      {"expression", "6 y 2 + 312 / - 12 +"}, {"variables", "x y"}, {"valeurs", "2 24"}};
  QStringList labels;
  for (const auto& [name, text] : inputs) {
    TInputField* field = Input(name);
    QVERIFY(field);
    QCOMPARE(field->text(), text);
    for (QLabel* label : FWindow->findChildren<QLabel*>())
      if (label->buddy() == field) labels << label->text().remove(u'&');
    QVERIFY(!field->accessibleName().isEmpty());
  }
  QCOMPARE(labels, (QStringList{"Expression", "Variables", "Valeurs"}));
  QCOMPARE(Label("resultat"), QStringLiteral("18"));
  QCOMPARE(Label("chiffres21"), QStringLiteral("21 chiffres : 18"));
  QCOMPARE(Label("fraction"), QString());
  QCOMPARE(Label("erreur"), QString());
  QCOMPARE(View("pile")->model()->rowCount(), 9);
}

void AtelierWindowTest::RecalculatesOnEveryKeystroke() {
  TInputField* e = Expression();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Backspace);
  QVERIFY(Label("erreur").contains(QStringLiteral("Dépilage excessif !")));
  QStringList seen;
  for (const char* key : {"1", "2", " ", "x", " ", "*"}) {
    Type(e, QString::fromLatin1(key));
    seen << (Label("resultat").isEmpty() ? QStringLiteral("erreur") : Label("resultat"));
  }
  QCOMPARE(seen, (QStringList{"1", "12", "12", "erreur", "erreur", "24"}));
  Retype(Input("valeurs"), QStringLiteral("3 1"));
  QCOMPARE(Label("resultat"), QStringLiteral("36"));
}

// The described window loses keys to its error box; here every key typed at
// a person's pace lands in the field being typed in, and no box opens.
void AtelierWindowTest::AnOverflowLosesNoKeystrokeAndShowsNoBox() {
  TInputField* e = Expression();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Backspace);
  const QString typed = QStringLiteral("1e4000 1e4000 * 2 +");
  for (const QChar c : typed) {
    Type(QApplication::focusWidget(), QString(c));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(QApplication::focusWidget(), e);
  }
  QCOMPARE(e->text(), typed);
  QVERIFY(FWindow->findChildren<QMessageBox*>().isEmpty());
  QCOMPARE(Label("erreur").contains(QStringLiteral("Processeur</b> : Débordement en virgule flottante !")), true);
  QVERIFY(Label("erreur").contains(QStringLiteral("jeton 3 : *")));
  QCOMPARE(Expression()->ErrorToken(), 2);
  QCOMPARE(Label("resultat"), QString());
  // The next keys go where the focus goes.
  QTest::keyClick(e, Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  Type(QApplication::focusWidget(), QStringLiteral("7"));
  QCOMPARE(Input("valeurs")->text(), QStringLiteral("7")); // Tab selects all: typing replaces
  QCOMPARE(e->text(), typed);
}

void AtelierWindowTest::ShowsTheErrorInPlaceAndGoesToItsToken_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("values");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QString>("token");
  QTest::newRow("division") << "0 1 / 2 +"
                            << "2 24"
                            << "Domaine</b> : / : x = 0 !</span><br>jeton 3 : /"
                            << "/";
  QTest::newRow("unknown") << "y z +"
                           << "2 24"
                           << "jeton 2 : z"
                           << "z";
  QTest::newRow("runs short") << "y + 2"
                              << "2 24"
                              << "Dépilage excessif !</span><br>jeton 2 : +"
                              << "+";
  QTest::newRow("left over") << "x y"
                             << "2 24"
                             << "Dépilage insuffisant !</span><br>fin de l'expression"
                             << "y";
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
  QCOMPARE(FWindow->findChild<QTableView*>(QStringLiteral("pile"))->model()->index(0, 0).data().toString(),
           expression.section(u' ', 0, 0));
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
  Retype(Expression(), QStringLiteral("3 1 /"));
  QCOMPARE(Label("resultat"), QStringLiteral("0.333333333333333"));
  QCOMPARE(Label("chiffres21"), QStringLiteral("21 chiffres : 0.333333333333333333342"));
  QCOMPARE(Label("fraction"), QStringLiteral("= 1/3"));
  Retype(Expression(), QStringLiteral("2 ln"));
  QCOMPARE(Label("fraction"), QString());
  // The result is text the user can select.
  QVERIFY(FWindow->findChild<QLabel*>(QStringLiteral("resultat"))->textInteractionFlags() & Qt::TextSelectableByMouse);
}

void AtelierWindowTest::CopiesTheResult() {
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(Expression(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("18"));
  QCOMPARE(Expression()->text(), QStringLiteral("6 y 2 + 312 / - 12 +"));
  Retype(Expression(), QStringLiteral("0 1 /"));
  QTest::mouseClick(FWindow->findChild<QAbstractButton*>(QStringLiteral("copier")), Qt::LeftButton);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Domaine : / : x = 0 ! (jeton 3 : /)"));
}

void AtelierWindowTest::TheStackPanelAndTheCursorFollowEachOther() {
  QTableView* stack = View("pile");
  stack->setFocus();
  stack->setCurrentIndex(stack->model()->index(4, 0));
  QCOMPARE(Expression()->selectedText(), QStringLiteral("312"));
  QCOMPARE(Expression()->MarkedToken(), 4);
  QTest::keyClick(stack, Qt::Key_Down);
  QCOMPARE(Expression()->selectedText(), QStringLiteral("/"));
  QCOMPARE(QApplication::focusWidget(), stack); // choosing a row leaves the focus in the panel
  Expression()->setFocus();
  QTest::keyClick(Expression(), Qt::Key_Home);
  QTest::keyClick(Expression(), Qt::Key_Right);
  QTest::keyClick(Expression(), Qt::Key_Right);
  QTRY_COMPARE(stack->currentIndex().row(), 1); // the cursor is at "y"
  QTest::keyClick(Expression(), Qt::Key_End);
  QTRY_COMPARE(stack->currentIndex().row(), 8);
  QCOMPARE(Expression()->MarkedToken(), -1);
}

void AtelierWindowTest::KeepsACalculationWhenTypingPausesNotEveryKeystroke() {
  QCOMPARE(HistoryRows(), 0);
  Retype(Expression(), QStringLiteral("2 3 +"));
  QCOMPARE(HistoryRows(), 0); // not on every keystroke
  QTRY_COMPARE_WITH_TIMEOUT(HistoryRows(), 1, 10000);
  const QAbstractItemModel* history = View("historique")->model();
  QCOMPARE(history->index(0, 1).data().toString(), QStringLiteral("2 3 +"));
  QCOMPARE(history->index(0, 4).data().toString(), QStringLiteral("5"));
  QTest::qWait(2 * TAtelierWindow::HistoryPause); // nothing new typed: nothing more kept
  QCOMPARE(HistoryRows(), 1);
}

void AtelierWindowTest::KeepsACalculationOnEnterAndWhenTheInputsAreLeft() {
  Retype(Expression(), QStringLiteral("0 1 /"));
  QTest::keyClick(Expression(), Qt::Key_Return);
  QTRY_COMPARE(HistoryRows(), 1);
  QCOMPARE(View("historique")->model()->index(0, 4).data().toString(),
           QStringLiteral("Domaine : / : x = 0 ! (jeton 3 : /)"));
  QTest::keyClick(Expression(), Qt::Key_Return); // the same again: kept once
  Retype(Input("valeurs"), QStringLiteral("5 5"));
  Input("variables")->setFocus(); // from one input to another: not finished yet
  QTest::qWait(50);
  QCOMPARE(HistoryRows(), 1);
  View("pile")->setFocus(); // the inputs left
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
  Retype(Input("variables"), QStringLiteral("a"));
  QTest::keyClick(Input("variables"), Qt::Key_Return);
  QTRY_COMPARE(HistoryRows(), 4);
  // Recalled by a double-click: the three inputs come back.
  const QModelIndex older = view->model()->index(3, 1);
  QCOMPARE(older.data().toString(), QStringLiteral("1 2 +"));
  view->scrollTo(older);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(older).center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(older).center());
  QCOMPARE(Expression()->text(), QStringLiteral("1 2 +"));
  QCOMPARE(Input("variables")->text(), QStringLiteral("x y"));
  QCOMPARE(Label("resultat"), QStringLiteral("3"));
  QCOMPARE(QApplication::focusWidget(), Expression());
  // Recalled with Enter.
  view->setFocus();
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
  view->setCurrentIndex(view->model()->index(0, 1));
  QTest::keyClick(view, Qt::Key_Delete);
  QTRY_COMPARE(HistoryRows(), 0);
  search->clear();
  QTRY_COMPARE(HistoryRows(), 3);
  // Cleared only once confirmed.
  for (const QString& button : {QStringLiteral("Garder"), QStringLiteral("Tout effacer")}) {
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
    QTRY_COMPARE(HistoryRows(), button == QStringLiteral("Garder") ? 3 : 0);
  }
}

void AtelierWindowTest::InsertsAKeywordFromItsPanel() {
  Retype(Expression(), QStringLiteral("2"));
  QTest::keyClick(Expression(), Qt::Key_3, Qt::AltModifier);
  auto* keywords = FWindow->findChild<QTreeView*>(QStringLiteral("motsCles"));
  QTRY_COMPARE(QApplication::focusWidget(), keywords);
  const QModelIndex transcendental = keywords->model()->index(3, 0);
  QCOMPARE(transcendental.data().toString(), QStringLiteral("Fonctions transcendantes"));
  const QModelIndex exp = keywords->model()->index(0, 0, transcendental);
  QCOMPARE(exp.data().toString(), QStringLiteral("exp"));
  keywords->setCurrentIndex(exp);
  QTest::keyClick(keywords, Qt::Key_Return);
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
  QCOMPARE(Label("resultat"), QStringLiteral("0,75"));
  QTest::keyClick(Input("valeurs"), Qt::Key_Plus, Qt::ControlModifier);
  Retype(Input("valeurs"), QStringLiteral("1"));
  QCOMPARE(Label("resultat"), QStringLiteral("0,5"));
  Retype(Expression(), QStringLiteral("3 x /"));
  QCOMPARE(Label("resultat"), QStringLiteral("0,3333333333333333")); // 16 digits
  QCOMPARE(FWindow->Options().Digits, 16);
  Open();
  QCOMPARE(FWindow->Options().DecimalComma, true);
  QCOMPARE(FWindow->Options().Digits, 16);
  QCOMPARE(Label("resultat"), QStringLiteral("0,3333333333333333"));
  for (int i = 0; i < 10; ++i) QTest::keyClick(Expression(), Qt::Key_Plus, Qt::ControlModifier);
  QCOMPARE(FWindow->Options().Digits, 21);
  for (int i = 0; i < 10; ++i) QTest::keyClick(Expression(), Qt::Key_Minus, Qt::ControlModifier);
  QCOMPARE(FWindow->Options().Digits, 15);
  QCOMPARE(Label("resultat"), QStringLiteral("0,333333333333333"));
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
  QVERIFY(FWindow->findChild<QDockWidget*>(QStringLiteral("panneauHistorique"))->isHidden());
}

void AtelierWindowTest::EveryActionHasAShortcutOfItsOwn() {
  QMap<QString, QString> owners;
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
        key = QKeySequence(tip.section(u'(', -1).chopped(1), QKeySequence::NativeText);
      }
      QVERIFY2(!key.isEmpty(), qPrintable(name));
      QVERIFY2(!owners.contains(key.toString()), qPrintable(name + " / " + owners.value(key.toString())));
      owners.insert(key.toString(), name);
    }
  };
  for (QAction* a : FWindow->menuBar()->actions()) visit(a->menu());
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
    if (w->parent() && qobject_cast<QAbstractItemView*>(w->parentWidget())) continue; // a view's own parts
    QVERIFY2(!w->accessibleName().isEmpty(),
             qPrintable(w->metaObject()->className() + QStringLiteral(" ") + w->objectName()));
  }
}

void AtelierWindowTest::FitsTheScreen() {
  const QRect available = FWindow->screen()->availableGeometry();
  QVERIFY2(available.contains(FWindow->frameGeometry()), qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                                                        .arg(FWindow->frameGeometry().width())
                                                                        .arg(FWindow->frameGeometry().height())
                                                                        .arg(available.width())
                                                                        .arg(available.height())));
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
  Retype(Expression(), QStringLiteral("0 1 /"));
  for (TTheme theme : {TTheme::Dark, TTheme::Light, TTheme::Dark}) {
    FWindow->SetTheme(theme);
    QTRY_COMPARE(IsDark(FWindow->palette()), theme == TTheme::Dark);
    const QPalette p = FWindow->palette();
    QVERIFY(Label("erreur").contains(ErrorColour(p).name())); // the error's colour follows the palette
    QCOMPARE(Expression()->palette().color(QPalette::Base), p.color(QPalette::Base));
  }
  Open(); // remembered
  QTRY_VERIFY(IsDark(FWindow->palette()));
  FWindow->SetTheme(TTheme::System);
}

QTEST_MAIN(AtelierWindowTest)
#include "AtelierWindow_test.moc"
