// Every key the list of shortcuts (F1) names for the window does what the
// list says from each of the three inputs, the expression first, whether the
// window is the active one or not (without a window manager, keys go to the
// window under the pointer, which Qt does not take as active): no key is
// taken by the field's own editing keys (Ctrl+E is the end of the line on
// X11), and none is typed into it.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

#include "AtelierWindow.h"
#include "HistoryModel.h"
#include "InputField.h"
#include "Theme.h"
#include "TokenField.h"
#if POLONAISE_ATELIER_TRACE
#include "TracePanel.h"
#endif

using namespace atelier;

// Builds one row per key that the F1 list names and checks what each key does in a real window.
// initTestCase presses F1 once and parses the box's text into the three key lists, and the _data
// functions turn these into rows, so the rows follow the list itself. For each row, init opens a
// new window on an empty temporary folder and cleanup destroys both. The test then puts focus
// where the row says, may make another window active, presses the key and looks its check up in
// the table that Checks builds. A listed key with no check fails its row, so a key added to the
// list needs an entry here as well.
class ShortcutsTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();
  void EveryListedKeyDoesWhatTheListSays_data();
  void EveryListedKeyDoesWhatTheListSays();
  void EveryHistoryKeyDoesWhatTheListSays_data();
  void EveryHistoryKeyDoesWhatTheListSays();

private:
  // What a key does, checked after it is pressed in Field; Prepare puts the
  // window in the state the key needs first.
  struct TCheck {
    std::function<void(TInputField* field)> Prepare;
    std::function<void(TInputField* field)> Verify;
    bool ChangesText = false; // completion writes into the expression
  };
  std::map<QString, TCheck> Checks();
  void Open();
  TInputField* Input(const QString& name) const { return FWindow->findChild<TInputField*>(name); }
  TTokenField* Expression() const { return FWindow->findChild<TTokenField*>(QStringLiteral("expression")); }
  QDockWidget* Dock(const char* name) const { return FWindow->findChild<QDockWidget*>(QLatin1String(name)); }
  int HistoryRows() const { return FWindow->findChild<QTableView*>(QStringLiteral("historique"))->model()->rowCount(); }
  // QApplication's own focus widget would be null or belong to the other window once the Atelier
  // is left behind. The window's focus widget still names the child that would have the keys, so
  // the checks can be the same in both states.
  QWidget* Focus() const { return FWindow->focusWidget(); } // the window's, active or not
  // The modal window that Press opens, closed at once; null for none.
  QString ModalOpenedBy(const std::function<void()>& press);
  // Another window made the active one, the Atelier left behind it.
  void Deactivate();

  // The keys F1 lists for the window (section ""), for the history and for
  // the plot while it is shown, as it writes them.
  QStringList FWindowKeys, FHistoryKeys, FTraceKeys;
  // Declared before the window so that it is destroyed after it: the settings and the history are
  // given paths inside this folder.
  std::unique_ptr<QTemporaryDir> FDir;
  std::unique_ptr<TAtelierWindow> FWindow;
  std::unique_ptr<QWidget> FOther; // the active window when the Atelier is not
};

namespace {

// "Ctrl+Maj+Suppr" as Qt reads it.
QKeySequence Key(const QString& french) {
  // Plain substring replacement, so only the words below are translated and the rest of the name
  // stays as it is: "Ctrl+Maj+Suppr" becomes "Ctrl+Shift+Del". A new French key name in the list
  // needs a line here, or Qt will not read it.
  QString portable = french;
  portable.replace(QStringLiteral("Maj"), QStringLiteral("Shift"))
      .replace(QStringLiteral("Inser"), QStringLiteral("Ins"))
      .replace(QStringLiteral("Bas"), QStringLiteral("Down"))
      .replace(QStringLiteral("Suppr"), QStringLiteral("Del"))
      .replace(QStringLiteral("Espace"), QStringLiteral("Space"))
      .replace(QStringLiteral("Entrée"), QStringLiteral("Return"));
  // The portable form is read the same way whatever the platform or the language of the session.
  return QKeySequence::fromString(portable, QKeySequence::PortableText);
}

void Press(QWidget* w, const QKeySequence& key) {
  // Only the first combination of the sequence is pressed, which is enough for keys made of a
  // single chord.
  const QKeyCombination k = key[0];
  QTest::keyClick(w, k.key(), k.keyboardModifiers());
}

// The keys of each section of the list: "" for the window's own.
std::map<QString, QStringList> ListedKeys(const QString& html) {
  // Rows met before the first heading go under the empty title, which is how the window's own keys
  // come to be found under "".
  std::map<QString, QStringList> keys;
  QString section;
  // One pattern with two alternatives keeps headings and keys in document order. Group 1 is filled
  // for a heading, group 2 for a row of keys. The dot does not match a line break, so each row of
  // the table has to stand on one line.
  static const QRegularExpression row(
      QStringLiteral("<tr><th[^>]*>(.*?)</th></tr>|<tr><td>(.*?)&nbsp;&nbsp;</td><td>.*?</td></tr>"));
  for (const QRegularExpressionMatch& m : row.globalMatch(html)) {
    if (!m.captured(1).isEmpty()) {
      // Converted to plain text so that tags and entities are gone and the section can be looked
      // up by the title as it is read on the screen.
      section = QTextDocumentFragment::fromHtml(m.captured(1)).toPlainText().trimmed();
      continue;
    }
    const QString cell = QTextDocumentFragment::fromHtml(m.captured(2)).toPlainText();
    // Split at a comma followed by a space, not at the comma alone: a cell ending in "Ctrl+,"
    // keeps that key whole, while two keys written "A, B" become two entries.
    for (const QString& k : cell.split(QStringLiteral(", "))) keys[section] << k.trimmed();
  }
  return keys;
}

} // namespace

void ShortcutsTest::initTestCase() {
  FDir = std::make_unique<QTemporaryDir>();
  Open();
  QTest::keyClick(Expression(), Qt::Key_F1);
  auto* box = FWindow->findChild<QMessageBox*>(QStringLiteral("raccourcis"));
  QVERIFY(box);
  const std::map<QString, QStringList> keys = ListedKeys(box->text());
  // at() throws when the section is missing, and the key looked for next shows that the section
  // was really parsed. Without these, a change in the list's markup could leave few rows or none
  // and the tests would pass without pressing anything.
  FWindowKeys = keys.at(QString());
  QVERIFY(FWindowKeys.contains(QStringLiteral("Ctrl+Maj+T")));
  FHistoryKeys = keys.at(QStringLiteral("Dans l'historique"));
  QVERIFY(FHistoryKeys.contains(QStringLiteral("Inser")));
#if POLONAISE_ATELIER_TRACE
  FTraceKeys = keys.at(QStringLiteral("Tracé, quand il est affiché"));
  QVERIFY(FTraceKeys.contains(QStringLiteral("Ctrl+E")));
#endif
  // cleanup does not run after initTestCase, so the window is closed here. Otherwise init would
  // replace the folder while this window still used it. The box of shortcuts is a child of the
  // window and goes with it.
  FWindow.reset();
}

void ShortcutsTest::init() {
  FDir = std::make_unique<QTemporaryDir>();
  Open();
}

void ShortcutsTest::cleanup() {
  // The window goes before the folder that holds its files.
  FWindow.reset();
  FOther.reset();
  FDir.reset();
}

void ShortcutsTest::Open() {
  // Both files lie in the row's own folder, so no settings or history of the user are read or
  // written and each row starts from the defaults with an empty history. The checks count on this:
  // one calculation makes exactly one row.
  FWindow = std::make_unique<TAtelierWindow>(std::make_unique<TSettings>(FDir->filePath(QStringLiteral("atelier.ini"))),
                                             FDir->filePath(QStringLiteral("historique.tsv")));
#if POLONAISE_ATELIER_TRACE
  FWindow->findChild<trace::TracePanel*>()->SetSynchronousBudget(1e9);
#endif
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  FWindow->activateWindow();
  // Each row starts from an active window; Deactivate takes that away afterwards when the row asks
  // for it.
  QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
}

QString ShortcutsTest::ModalOpenedBy(const std::function<void()>& press) {
  QString opened;
  // Set before the press, because a modal dialog run by the key keeps press() from returning. Its
  // nested event loop fires this timer, which notes the dialog's class and closes it, and press()
  // can then go on.
  QTimer::singleShot(0, this, [&opened] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      opened = QString::fromLatin1(modal->metaObject()->className());
      modal->close();
    }
  });
  press();
  // When the key opened no dialog, the timer has not fired yet. It must do so here, while the
  // local string it refers to still exists; it then finds no modal widget and the result stays
  // null.
  QTest::qWait(10);
  return opened;
}

void ShortcutsTest::Deactivate() {
  // Kept in a member so that it stays open while the key is pressed and checked. Were it destroyed
  // at the end of this function, the Atelier could become active again.
  FOther = std::make_unique<QWidget>();
  FOther->setWindowTitle(QStringLiteral("ailleurs"));
  FOther->setGeometry(FWindow->geometry().right() - 100, 0, 100, 100);
  FOther->show();
  FOther->activateWindow();
  // A failing QVERIFY leaves only this function, so callers ask currentTestFailed() before they go
  // on.
  QVERIFY(QTest::qWaitForWindowActive(FOther.get()));
  QVERIFY(!FWindow->isActiveWindow());
}

// The table is keyed by the names as the list writes them, in French. Its expected numbers rest on
// the window's starting calculation, whose result is 18, and on the default options.
std::map<QString, ShortcutsTest::TCheck> ShortcutsTest::Checks() {
  const auto focusOn = [this](const QString& name) {
    return [this, name](TInputField*) {
      QVERIFY(Focus());
      QCOMPARE(Focus()->objectName(), name);
    };
  };
  // Showing the panel is not enough: the focus must also have moved to a widget inside it. The
  // name is captured as a bare pointer, so it has to be a string literal.
  const auto panel = [this](const char* dock) {
    return [this, dock](TInputField*) {
      QDockWidget* d = Dock(dock);
      QVERIFY(d->isVisible());
      QVERIFY2(Focus() && d->isAncestorOf(Focus()), dock);
    };
  };
  // Takes a pointer to a member of TOptions, so that one helper serves the comma, the language and
  // the digits whatever their types.
  const auto option = [this](auto member, auto expected) {
    return [this, member, expected](TInputField*) { QCOMPARE(FWindow->Options().*member, expected); };
  };
  std::map<QString, TCheck> checks {
    {"Alt+E", {{}, focusOn("expression")}}, {"Alt+V", {{}, focusOn("variables")}}, {"Alt+L", {{}, focusOn("valeurs")}},
        {"Entrée", {{}, [this](TInputField*) { QTRY_COMPARE(HistoryRows(), 1); }}},
        {"Ctrl+Entrée", {{}, [this](TInputField*) { QTRY_COMPARE(HistoryRows(), 1); }}},
        {"Ctrl+Espace",
         {[this](TInputField*) { Expression()->setText(QStringLiteral("2 ra")); },
          [this](TInputField*) {
            QCOMPARE(Focus(), Expression());
            // Either outcome counts as completion: a list of candidates is shown, or the text has
            // already been completed.
            QVERIFY(Expression()->Completer()->popup()->isVisible() || Expression()->text() != QStringLiteral("2 ra"));
            Expression()->Completer()->popup()->hide();
          },
          true}},
        {"Ctrl+Maj+C",
         {{}, [](TInputField*) { QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("18")); }}},
        {"Ctrl+R",
         {[](TInputField* field) { QTest::keyClick(field, Qt::Key_Return); },
          [this](TInputField* field) {
            // Ctrl+R needs an earlier result, hence the Return in the preparation. The 18 arrives
            // with a space on each side, so it cannot run into the token before it or the one
            // typed next.
            QCOMPARE(Focus(), field);
            QVERIFY2(field->text().endsWith(QStringLiteral(" 18 ")), qPrintable(field->text()));
          },
          true}},
        {"F8",
         {[this](TInputField*) { Expression()->setText(QStringLiteral("0 1 /")); },
          [this](TInputField*) {
            // In "0 1 /" the value pushed last is divided by the one below, so this is 1 / 0. The
            // division is the token that fails and the one to be selected.
            QCOMPARE(Focus(), Expression());
            QCOMPARE(Expression()->selectedText(), QStringLiteral("/"));
          }}},
        {"Alt+1", {{}, panel("panneauPile")}}, {"Alt+2", {{}, panel("panneauHistorique")}},
        {"Alt+3", {{}, panel("panneauMotsCles")}}, {"Alt+4", {{}, panel("panneauTrace")}},
        {"Alt+5", {{}, panel("panneauTableau")}}, {"Ctrl+L", {{}, focusOn("expression")}},
        {"Ctrl+F", {{}, focusOn("recherche")}}, {"Ctrl+,", {{}, option(&TOptions::DecimalComma, true)}},
        {"Ctrl+Maj+L", {{}, option(&TOptions::Extended, false)}}, {"Ctrl++", {{}, option(&TOptions::Digits, 16)}},
        {"Ctrl+-",
         {[this](TInputField*) {
            // Starting from 18 gives a known place to step down from, to 17. Ctrl++ above starts
            // from the default and expects 16.
            TOptions o = FWindow->Options();
            o.Digits = 18;
            FWindow->SetOptions(o);
          },
          option(&TOptions::Digits, 17)}},
        {"F1",
         {{},
          [this](TInputField*) {
            auto* box = FWindow->findChild<QMessageBox*>(QStringLiteral("raccourcis"));
            QVERIFY(box && box->isVisible());
            box->close();
          }}},
        {"Ctrl+Q", {{}, [this](TInputField*) { QTRY_VERIFY(!FWindow->isVisible()); }}},
#if POLONAISE_ATELIER_TRACE
        {"Ctrl+P",
         {{}, [this](TInputField*) { QCOMPARE(FWindow->findChild<trace::TracePanel*>()->PinnedCount(), 1); }}},
        {"Ctrl+Maj+P",
         {[](TInputField* field) { QTest::keyClick(field, Qt::Key_P, Qt::ControlModifier); },
          [this](TInputField*) { QCOMPARE(FWindow->findChild<trace::TracePanel*>()->PinnedCount(), 0); }}},
        {"Ctrl+0",
         {[this](TInputField* field) {
            // The range must first differ from -10 to 10, or a key that did nothing would pass.
            // One zoom step brings the width below 20, and the focus then returns to the field,
            // where the key is to be pressed.
            trace::PlotWidget* plot = FWindow->findChild<trace::TracePanel*>()->Plot();
            QTest::keyClick(plot, Qt::Key_Plus);
            QVERIFY(plot->ViewX().Width() < 20);
            field->setFocus();
          },
          [this](TInputField*) {
            QCOMPARE(FWindow->findChild<trace::TracePanel*>()->Plot()->ViewX(), (trace::Range{-10, 10}));
          }}},
#endif
  };
  return checks;
}

void ShortcutsTest::EveryListedKeyDoesWhatTheListSays_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("key");
  QTest::addColumn<bool>("active");
  QTest::addColumn<bool>("trace");
  // Every key is crossed with the three inputs and both states. A row's tag reads like "variables
  // Ctrl+R not active".
  for (const bool active : {true, false})
    for (const char* field : {"expression", "variables", "valeurs"}) {
      const auto add = [&](const QString& key, bool trace) {
        QTest::addRow("%s %s %s", field, qPrintable(key), active ? "active" : "not active")
            << QString::fromLatin1(field) << key << active << trace;
      };
      for (const QString& key : FWindowKeys) add(key, false);
      // This list stays empty in a build without the plot, so no rows are added for it.
      for (const QString& key : FTraceKeys) add(key, true);
    }
}

void ShortcutsTest::EveryListedKeyDoesWhatTheListSays() {
  QFETCH(QString, field);
  QFETCH(QString, key);
  QFETCH(bool, active);
  QFETCH(bool, trace);
  TInputField* input = Input(field);
  if (trace) { // the plot shown, the focus back in the field
    // Alt+4 moves the focus into the panel it shows, which is why the field is given the focus
    // again below.
    QTest::keyClick(input, Qt::Key_4, Qt::AltModifier);
    QVERIFY(Dock("panneauTrace")->isVisible());
  }
  input->setFocus();
  if (!active) {
    Deactivate();
    if (QTest::currentTestFailed()) return;
  }

  const QKeySequence sequence = Key(key);
  const QString typed = QStringLiteral("%1 (%2)").arg(key, sequence.toString());
  // This key and the next two are handled apart from the table, as they open a modal dialog or
  // have to be pressed twice.
  if (key == QStringLiteral("Ctrl+Maj+Suppr")) { // a confirmation first, the history kept when refused
    // A calculation is kept first, so that a deletion made without waiting for the answer would
    // show in the number of rows.
    QTest::keyClick(input, Qt::Key_Return);
    QTRY_COMPARE(HistoryRows(), 1);
    QCOMPARE(ModalOpenedBy([&] { Press(input, sequence); }), QStringLiteral("QMessageBox"));
    QCOMPARE(HistoryRows(), 1);
    return;
  }
  if (key == QStringLiteral("Ctrl+E")) { // the picture's file asked for
    const QString before = input->text();
    // From the start of the line, a move to its end would be seen; had the cursor been at the end
    // already, it would go unnoticed.
    input->setCursorPosition(0);
    QCOMPARE(ModalOpenedBy([&] { Press(input, sequence); }), QStringLiteral("QFileDialog"));
    QCOMPARE(input->cursorPosition(), 0); // not the end of the line
    QCOMPARE(input->text(), before);
    return;
  }
  if (key == QStringLiteral("Ctrl+Maj+T")) { // each press changes the look, the first one too
    // Each look is compared with the one just before it. A first press that only fixed the look
    // already on the screen would leave the colour unchanged and fail.
    QStringList looks{FWindow->palette().color(QPalette::Window).name()};
    for (int i = 0; i < 2; ++i) {
      Press(input, sequence);
      QTRY_VERIFY2(FWindow->palette().color(QPalette::Window).name() != looks.back(), qPrintable(typed));
      looks << FWindow->palette().color(QPalette::Window).name();
    }
    FWindow->SetTheme(TTheme::System);
    return;
  }
  const std::map<QString, TCheck> checks = Checks();
  const auto check = checks.find(key);
  if (check == checks.end()) QFAIL(qPrintable(QStringLiteral("no check for the listed key ") + typed));
  if (check->second.Prepare) check->second.Prepare(input);
  if (QTest::currentTestFailed()) return;
  // The preparation may have moved the focus or changed the text, so the focus is set again and
  // the text is read only now. The comparison at the end then sees just what the key itself did.
  input->setFocus();
  const QString before = input->text();
  Press(input, sequence);
  check->second.Verify(input);
  if (!check->second.ChangesText) QCOMPARE(input->text(), before); // nothing typed into the field
}

// The history's keys, pressed where the list says, active or not: the
// calculation kept at the start is recalled, reached from the search box, its
// result inserted into the input last typed in, or deleted.
void ShortcutsTest::EveryHistoryKeyDoesWhatTheListSays_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<bool>("active");
  for (const bool active : {true, false})
    for (const QString& key : FHistoryKeys)
      QTest::addRow("%s %s", qPrintable(key), active ? "active" : "not active") << key << active;
}

void ShortcutsTest::EveryHistoryKeyDoesWhatTheListSays() {
  QFETCH(QString, key);
  QFETCH(bool, active);
  // Noted before the expression is overwritten below, since recalling the row must bring this text
  // back.
  const QString kept = Expression()->text();
  QTest::keyClick(Expression(), Qt::Key_Return);
  QTRY_COMPARE(HistoryRows(), 1);
  auto* view = FWindow->findChild<QTableView*>(QStringLiteral("historique"));
  auto* search = FWindow->findChild<QLineEdit*>(QStringLiteral("recherche"));
  QTest::keyClick(Expression(), Qt::Key_2, Qt::AltModifier);
  // A current row is needed for the keys that act on one; row 0 is the only calculation kept.
  view->setCurrentIndex(view->model()->index(0, 1));
  // Differs from the kept expression, so that a recall is told apart from a key that did nothing.
  Expression()->setText(QStringLiteral("2 3 *")); // the input last typed in, left
  // "Bas" is the one key pressed in the search box, from where it must reach the table. The others
  // are pressed in the table itself. The cast gives both branches the same pointer type.
  QWidget* where = key == QStringLiteral("Bas") ? static_cast<QWidget*>(search) : view;
  where->setFocus();
  if (!active) {
    Deactivate();
    if (QTest::currentTestFailed()) return;
  }
  Press(where, Key(key));
  if (key == QStringLiteral("Entrée")) {
    QCOMPARE(Expression()->text(), kept);
    QCOMPARE(Focus(), Expression());
  } else if (key == QStringLiteral("Bas")) {
    QCOMPARE(Focus(), view);
    QCOMPARE(view->currentIndex().row(), 0);
  } else if (key == QStringLiteral("Inser")) {
    QCOMPARE(Focus(), Expression());
    // The result goes after the text already there, with a space before it and one behind.
    QCOMPARE(Expression()->text(), QStringLiteral("2 3 * 18 "));
  } else if (key == QStringLiteral("Suppr")) {
    QTRY_COMPARE(HistoryRows(), 0);
  } else {
    QFAIL(qPrintable(QStringLiteral("no check for the history's key ") + key));
  }
}

QTEST_MAIN(ShortcutsTest)
#include "Shortcuts_test.moc"
