/*
 * Builds and runs the main window of a calculator for postfix expressions: input fields, a result
 * under them, and dock panels around them. A change in a field goes through Recalculate, which
 * computes anew and hands the outcome to the labels, the stack panel and the trace panels; a
 * change of options goes through SetOptions and ends there too. The stack's current row and the
 * expression's cursor follow one another, with FSyncing keeping one from answering the other.
 * FUnfinished marks typed input not yet kept in the history. Construction order matters: inputs
 * and history model, then panels, then menus, then the saved layout.
 */
#include "AtelierWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDataStream>
#include <QDockWidget>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <tuple>

#include "HistoryModel.h"
#include "InfixReading.h"
#include "InputField.h"
#include "KeywordModel.h"
#include "StepModel.h"
#include "TokenField.h"
#include "TracePanels.h"

namespace atelier {
namespace {

// The focus policy is set after the interaction flags because QLabel changes its own policy when
// those flags are set. In the other order, Tab would no longer reach the label.
QLabel* SelectableLabel(const QString& name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  label->setFocusPolicy(Qt::StrongFocus);
  return label;
}

// The width that shows Text whole in a cell of View.
int CellWidth(const QAbstractItemView& view, const QString& text) {
  // Qt's item views leave the focus frame margin plus one pixel on both sides of a cell's text,
  // hence the doubling. With a frame margin of 2 this gives 6, and the fixed 6 below brings the
  // cell to 12 pixels more than the text.
  const int margin = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
  return view.fontMetrics().horizontalAdvance(text) + margin + 6;
}

// The keyword panel: family names across the row, every word whole.
void FitKeywordColumns(QTreeView& view) {
  const QAbstractItemModel* model = view.model();
  // The search for the widest word starts from the column's title, so the title stays whole even
  // when the words are shorter.
  int word = CellWidth(view, model->headerData(TKeywordModel::WordColumn, Qt::Horizontal).toString());
  for (int f = 0; f < model->rowCount(); ++f) {
    // Spanning is a property of the view's rows, not of the model, so it has to be set again after
    // the keyword set changes. SetOptions calls this function for that reason.
    view.setFirstColumnSpanned(f, QModelIndex(), true);
    const QModelIndex family = model->index(f, 0);
    for (int w = 0; w < model->rowCount(family); ++w)
      word = std::max(word, CellWidth(view, model->index(w, TKeywordModel::WordColumn, family).data().toString()));
  }
  view.setColumnWidth(TKeywordModel::WordColumn, word + view.indentation());
}

// Enter in a view acts on its current row, as a double-click does.
class TEnterFilter : public QObject {
public:
  // The filter is a child of the view it watches, so it goes with the view and the callers of new
  // keep no pointer to it.
  TEnterFilter(QAbstractItemView* view, std::function<void(const QModelIndex&)> act)
      : QObject(view), FView(view), FAct(std::move(act)) {
    view->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    // Without a current row the key is passed on, so FAct gets a valid index. Both Enter keys
    // count, the main one and the keypad's.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || !FView->currentIndex().isValid()) return false;
    FAct(FView->currentIndex());
    // Taken: the view does not see the key, so it cannot act on it a second time.
    return true;
  }

private:
  QAbstractItemView* FView;
  // What to do with the current row. The callers capture the window in it, so it must not be
  // called once the window is gone.
  std::function<void(const QModelIndex&)> FAct;
};

// Keys a widget gets first, to Act (which says whether it took the key).
class TKeyFilter : public QObject {
public:
  // Like the Enter filter, this one belongs to the widget it watches. Qt asks the filter installed
  // last first, so on a widget with several filters the order of creation decides who sees a key
  // first.
  TKeyFilter(QWidget* widget, std::function<bool(QKeyEvent*)> act) : QObject(widget), FAct(std::move(act)) {
    widget->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* e) override {
    // Events other than key presses do not reach FAct. Its answer is the filter's answer: true
    // stops the key here, false lets it go on to the widget.
    return e->type() == QEvent::KeyPress && FAct(static_cast<QKeyEvent*>(e));
  }

private:
  std::function<bool(QKeyEvent*)> FAct;
};

// A view reached by the keyboard with no row chosen chooses its first, so
// that Enter acts at once.
class TFirstRowFilter : public QObject {
public:
  explicit TFirstRowFilter(QAbstractItemView* view) : QObject(view), FView(view) { view->installEventFilter(this); }

  bool eventFilter(QObject*, QEvent* e) override {
    // A row that is already current is left alone, so coming back to the view does not lose the
    // user's place. An empty model has no row to choose.
    if (e->type() == QEvent::FocusIn && !FView->currentIndex().isValid() && FView->model()->rowCount() > 0)
      FView->setCurrentIndex(FView->model()->index(0, THistoryModel::ExpressionColumn));
    // The focus event goes on to the view in any case, which needs it to draw itself as focused.
    return false;
  }

private:
  QAbstractItemView* FView;
};

// Whether a calculation ran: to a result, or to an error on the way (not an
// expression that does not compile, nor values that do not fit it, as while
// they are being typed).
bool Ran(const TOutcome& o) { return !o.Failed() || o.Status == TStatus::Fault || o.ErrorCode >= 6; }

// The 21 digits of a kept calculation's result, computed again (the file
// keeps the digits shown); its shown text when it no longer computes.
QString Digits21Of(const THistoryEntry& e, const TOptions& options) {
  // The entry is computed with the options passed in, not with those in force when it was kept. An
  // expression that relies on the extended language may thus fail now, and the text kept with the
  // entry is used instead. The digits are returned by value, so they outlive this local
  // calculation.
  TCalculation calculation;
  const TOutcome& o = calculation.Calculate(e.Expression, e.Names, e.Values, options);
  return o.Failed() ? e.Result : o.Digits21;
}

// Every key of the window, for F1: the window's, then the panels' own.
QString ShortcutList(bool trace) {
  // The list is written by hand and nothing ties it to the actions. A shortcut changed in
  // BuildMenus or BuildPanels has to be changed here as well.
  QString rows;
  const auto section = [&](const QString& title) {
    rows += QStringLiteral("<tr><th colspan=\"2\" align=\"left\"><br>%1</th></tr>").arg(title);
  };
  // Both texts are escaped before they go into the table, so a key such as < would show as itself.
  // They are filled in by one call of arg with two values, which does not look for place marks
  // inside the text just inserted.
  const auto row = [&](const QString& keys, const QString& what) {
    rows +=
        QStringLiteral("<tr><td>%1&nbsp;&nbsp;</td><td>%2</td></tr>").arg(keys.toHtmlEscaped(), what.toHtmlEscaped());
  };
  row(QStringLiteral("Alt+E, Alt+V, Alt+L"), QStringLiteral("Expression, Variables, Valeurs"));
  row(QStringLiteral("Entrée, Ctrl+Entrée"), QStringLiteral("garder le calcul dans l'historique"));
  row(QStringLiteral("Ctrl+Espace"), QStringLiteral("compléter un mot-clé ou un nom"));
  row(QStringLiteral("Ctrl+Maj+C"), QStringLiteral("copier le résultat"));
  row(QStringLiteral("Ctrl+R"), QStringLiteral("réutiliser le résultat : ses 21 chiffres, au curseur du champ"));
  row(QStringLiteral("F8"), QStringLiteral("aller au jeton fautif"));
  // The last two panels have a key here only if the trace panels were built; the title texts on
  // the next lines follow the same test, so that keys and names stay paired.
  row(trace ? QStringLiteral("Alt+1, Alt+2, Alt+3, Alt+4, Alt+5") : QStringLiteral("Alt+1, Alt+2, Alt+3"),
      trace ? QStringLiteral("Pile, Historique, Mots-clés, Tracé, Tableau")
            : QStringLiteral("Pile, Historique, Mots-clés"));
  row(QStringLiteral("Ctrl+L"), QStringLiteral("revenir à l'expression"));
  row(QStringLiteral("Ctrl+F"), QStringLiteral("rechercher dans l'historique"));
  row(QStringLiteral("Ctrl+Maj+Suppr"), QStringLiteral("effacer l'historique (après confirmation)"));
  row(QStringLiteral("Ctrl+,"), QStringLiteral("virgule décimale"));
  row(QStringLiteral("Ctrl+Maj+L"), QStringLiteral("langage étendu (pi, racine, min...)"));
  row(QStringLiteral("Ctrl++, Ctrl+-"), QStringLiteral("plus ou moins de chiffres"));
  row(QStringLiteral("Ctrl+Maj+T"), QStringLiteral("thème suivant"));
  row(QStringLiteral("F1"), QStringLiteral("cette liste"));
  row(QStringLiteral("Ctrl+Q"), QStringLiteral("quitter"));
  section(QStringLiteral("Dans l'historique"));
  row(QStringLiteral("Entrée"), QStringLiteral("rappeler le calcul choisi"));
  row(QStringLiteral("Bas"), QStringLiteral("de la recherche à la liste"));
  row(QStringLiteral("Inser"), QStringLiteral("insérer le résultat choisi dans le champ"));
  row(QStringLiteral("Suppr"), QStringLiteral("supprimer le calcul choisi"));
  if (trace) {
    section(QStringLiteral("Tracé, quand il est affiché"));
    row(QStringLiteral("Ctrl+P"), QStringLiteral("épingler la courbe (cinq au plus)"));
    row(QStringLiteral("Ctrl+Maj+P"), QStringLiteral("retirer les courbes épinglées"));
    row(QStringLiteral("Ctrl+0"), QStringLiteral("revenir à l'intervalle choisi"));
    row(QStringLiteral("Ctrl+E"), QStringLiteral("exporter l'image, PNG ou SVG"));
    section(QStringLiteral("Dans le tracé"));
    row(QStringLiteral("+, -"), QStringLiteral("zoom avant, arrière"));
    row(QStringLiteral("flèches"), QStringLiteral("déplacer la vue"));
    row(QStringLiteral("Origine"), QStringLiteral("revenir à l'intervalle choisi"));
    row(QStringLiteral("Maj+←, Maj+→"), QStringLiteral("déplacer le curseur de lecture (avec Ctrl : de dix pixels)"));
    row(QStringLiteral("Échap"), QStringLiteral("cacher le curseur"));
    section(QStringLiteral("Dans le panneau Tracé ou Tableau"));
    row(QStringLiteral("Ctrl+Maj+E"), QStringLiteral("exporter les valeurs en CSV"));
    row(QStringLiteral("Ctrl+C"), QStringLiteral("copier les cellules choisies du tableau"));
  }
  return QStringLiteral("<table>") + rows + QStringLiteral("</table>");
}

} // namespace

// Missing settings are replaced by default ones, so FSettings is not null in the rest of the
// class.
TAtelierWindow::TAtelierWindow(std::unique_ptr<TSettings> settings, const QString& historyPath, QWidget* parent)
    : QMainWindow(parent), FSettings(settings ? std::move(settings) : std::make_unique<TSettings>()) {
  setObjectName(QStringLiteral("Atelier"));
  setWindowTitle(QStringLiteral("Polonaise — atelier"));
  // The desktop's palette and style are noted before SetTheme runs, since that call replaces both
  // for the whole application. They are what the system theme goes back to and what the other
  // palettes are derived from.
  FSystemPalette = QApplication::palette();
  FSystemStyle = QApplication::style()->name();
  FOptions = FSettings->Options();

  // BuildPanels needs the history model as the source of its filter and the error label as the
  // start of its tab order. BuildMenus needs the docks, whose toggle items it lists.
  BuildInputs();
  FHistory = new THistoryModel(historyPath.isEmpty() ? THistoryFile::DefaultPath() : historyPath, this);
  BuildPanels();
  BuildMenus();

  const TInputs inputs = FSettings->Inputs();
  // The fields are filled before their signals are connected. Three partial calculations are
  // avoided that way, and restored text does not count as unfinished, so closing at once does not
  // add it to the history.
  FExpression->setText(inputs.Expression);
  FNames->setText(inputs.Names);
  FValues->setText(inputs.Values);
  // Gives InsertInInput a field to fall back on before any field has had the focus.
  FLastInput = FExpression;
  for (TInputField* input : {static_cast<TInputField*>(FExpression), FNames, FValues}) {
    // One handler serves the three fields. FUnfinished is set on each change, also when the text
    // is replaced by the program, which is why RecallHistory clears it after its replacements and
    // not before.
    connect(input, &TLineField::textChanged, this, [this] {
      Recalculate();
      FUnfinished = true;
    });
    connect(input, &TInputField::Submitted, this, &TAtelierWindow::CommitToHistory);
  }
  connect(FExpression, &TInputField::CursorMoved, this, &TAtelierWindow::ExpressionCursorMoved);
  // Single shot, so that each start of the running timer puts the reading off again: a long
  // expression is read once the typing pauses, not at each key.
  FInfixTimer.setSingleShot(true);
  FInfixTimer.setInterval(TStepModel::FillDelay);
  connect(&FInfixTimer, &QTimer::timeout, this, &TAtelierWindow::ShowInfix);
  connect(qApp, &QApplication::focusChanged, this, &TAtelierWindow::FocusChanged);
  connect(FHistory, &THistoryModel::Notice, this, &TAtelierWindow::ShowNotice);
  if (!FHistory->Saved())
    ShowNotice(FHistory->LoadNotice()); // nothing will be written: said where the calculation is
  else if (!FHistory->LoadNotice().isEmpty())
    statusBar()->showMessage(FHistory->LoadNotice());
  QString reason;
  if (!FSettings->Writable(reason)) {
    // Remembered so that SaveSettings does not give the same kind of notice again when the window
    // closes.
    FSettingsTold = true;
    ShowNotice(reason);
  }
  // The last result at hand from the start: the newest one kept.
  for (int row = 0; row < FHistory->rowCount() && FLastResult.isEmpty(); ++row)
    if (!FHistory->Entry(row).Failed()) FLastResult = Digits21Of(FHistory->Entry(row), FOptions);

  if (!restoreGeometry(FSettings->Geometry())) {
    // The first start: most of the screen, within reason.
    QSize size(1200, 780);
    // On a screen with 1366 by 728 available, nine tenths are 1229 by 655, so the window starts at
    // 1200 by 655: each side is bounded apart.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);
  } else {
    FitScreen(FSettings->Geometry());
  }
  // The panels' sizes are kept for the window's own size: the layout takes
  // that size first, or the panels grow by what it lacks at each start.
  layout()->setGeometry(rect());
  // Qt finds the docks by their object names, so they must all exist before this call. It returns
  // false when there is no usable state, as on a first start.
  if (!restoreState(FSettings->WindowState())) {
    // The first start: the stack panel wide enough for all its columns.
    int width = FStackView->verticalHeader()->sizeHint().width() + 2 * FStackView->frameWidth() +
                FStackView->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    // Adds the columns to the row header, the frame and a scroll bar counted above, so that no
    // horizontal scrolling is needed at the start.
    for (int c = 0; c < TStepModel::ColumnCount; ++c) width += FStackView->columnWidth(c);
    // Half the window at most, so that wide columns do not crowd out the inputs.
    resizeDocks({FStackDock}, {std::min(width, this->width() / 2)}, Qt::Horizontal);
  }
  SetTheme(FSettings->Theme());
  // The first calculation, made once for the three restored fields. It comes after the signals are
  // connected and the panels built, because it fills all of them.
  Recalculate();
  // The trace panels are restored after Recalculate has handed them the inputs, so their saved
  // state is applied to the expression it goes with.
  if (FTracePanels) FTracePanels->Restore(FSettings->TraceState());
  FExpression->setFocus();
}

// A geometry left on a larger screen, made to fit this one with the frame
// it had (the window has none before it is shown).
void TAtelierWindow::FitScreen(const QByteArray& saved) {
  // The screen is the one under the window's middle. If the middle lies on no screen, as when a
  // second screen has been unplugged, the primary one is taken.
  const QScreen* screen = QGuiApplication::screenAt(geometry().center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // These are the first fields of what QWidget::saveGeometry writes: a magic number, a version in
  // two parts, the outer frame, then the window without its frame. The first three are read just
  // to get to the rectangles.
  QDataStream stream(saved);
  quint32 magic = 0;
  quint16 major = 0, minor = 0;
  QRect frame, normal;
  stream >> magic >> major >> minor >> frame >> normal;
  QMargins margins;
  // Data too short, or a window not inside its own frame, leaves the margins at zero. Otherwise
  // they are the frame's thickness: a frame starting at 100, 100 around a window starting at 104,
  // 130 gives 4 on the left and 30 at the top.
  if (stream.status() == QDataStream::Ok && frame.contains(normal))
    margins = QMargins(normal.left() - frame.left(), normal.top() - frame.top(), frame.right() - normal.right(),
                       frame.bottom() - normal.bottom());
  const QRect available = screen->availableGeometry().marginsRemoved(margins);
  QRect g = geometry();
  // A window that already fits keeps the place and size it was restored with.
  if (available.contains(g)) return;
  // The size is cut first: clamp below needs a lower bound no greater than the upper one, and that
  // holds once the window is no larger than the room there is.
  g.setSize(g.size().boundedTo(available.size()));
  // QRect's right is the last pixel inside, hence the + 1. With room from 0 to 1919 and a width of
  // 1200, the left edge may go from 0 to 720; a window left at 1500 moves to 720.
  g.moveLeft(std::clamp(g.left(), available.left(), available.right() + 1 - g.width()));
  g.moveTop(std::clamp(g.top(), available.top(), available.bottom() + 1 - g.height()));
  setGeometry(g);
}

// The widgets go after this object's own parts: nothing they or the
// application signal while they go (focus moving, selections emptied) may
// reach this object any more.
TAtelierWindow::~TAtelierWindow() {
  // The application is not a child of the window, so the search below would not find it and its
  // connection is cut here.
  QObject::disconnect(qApp, nullptr, this, nullptr);
  // findChildren goes down the whole tree, so widgets and models nested in the panels are covered
  // as well as direct children.
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

void TAtelierWindow::BuildInputs() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("calcul"));
  auto* layout = new QVBoxLayout(central);
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  // Sets up one field and its row in the form. The tooltip doubles as the accessible description,
  // so the two cannot drift apart.
  const auto addInput = [&](TInputField* field, const char* name, const QString& label, const QString& tip,
                            const QString& hint) {
    field->setObjectName(QLatin1StringView(name));
    field->setToolTip(tip);
    field->setPlaceholderText(hint);
    // The ampersand marks the mnemonic and must not be read aloud: "Va&leurs" becomes "Valeurs".
    field->setAccessibleName(QString(label).remove(u'&'));
    field->setAccessibleDescription(tip);
    auto* caption = new QLabel(label, central);
    // The buddy is what makes the mnemonic work: Alt and the marked letter move the focus to the
    // field.
    caption->setBuddy(field);
    form->addRow(caption, field);
  };
  FExpression = new TTokenField(central);
  // Room for 40 characters of an expression, whatever the panels beside
  // were left with: they give way first.
  FExpression->setMinimumWidth(
      FExpression->fontMetrics().horizontalAdvance(QStringLiteral("6 y 2 + 312 / - 12 + 6 y 2 + 312 / - 12 ")) +
      FExpression->minimumSizeHint().width());
  addInput(FExpression, "expression", QStringLiteral("&Expression"),
           QStringLiteral("Expression en notation polonaise inverse : jetons séparés par des blancs "
                          "(Ctrl+Espace complète un mot-clé ou un nom)"),
           QStringLiteral("par exemple 6 y 2 + 312 / - 12 +"));
  // Under the expression, how it reads in infix: which operand is which.
  FInfix = SelectableLabel(QStringLiteral("FInfix"), central);
  FInfix->setAccessibleName(QStringLiteral("Lecture infixe"));
  FInfix->setToolTip(QStringLiteral("L'expression lue en notation infixe : un opérateur prend comme premier "
                                    "opérande la valeur empilée en dernier (« x a / » se lit a / x)"));
  FInfix->setTextFormat(Qt::RichText);
  FInfix->setWordWrap(true);
  // One line is kept even when there is nothing to read, so the fields below do not move when the
  // first token is typed.
  FInfix->setMinimumHeight(FInfix->fontMetrics().height());
  // A row with no caption puts the reading in the column of the fields, right under the
  // expression.
  form->addRow(static_cast<QWidget*>(nullptr), FInfix);
  FNames = new TInputField(central);
  addInput(FNames, "variables", QStringLiteral("&Variables"),
           QStringLiteral("Noms des variables, séparés par des blancs"), QStringLiteral("par exemple x y"));
  FValues = new TInputField(central);
  addInput(FValues, "valeurs", QStringLiteral("Va&leurs"),
           QStringLiteral("Une valeur par variable, dans le même ordre"), QStringLiteral("par exemple 2 24"));
  layout->addLayout(form);

  // The result, large, with its 21 digits and its fraction beside it.
  auto* resultRow = new QHBoxLayout;
  auto* resultCaption = new QLabel(QStringLiteral("Résultat"), central);
  FResult = SelectableLabel(QStringLiteral("resultat"), central);
  FResult->setAccessibleName(QStringLiteral("Résultat"));
  QFont big = FResult->font();
  // The size is relative to the label's own font: 10 points become 18.
  big.setPointSizeF(big.pointSizeF() * 1.8);
  big.setBold(true);
  FResult->setFont(big);
  FCopy = new QToolButton(central);
  FCopy->setObjectName(QStringLiteral("copier"));
  FCopy->setText(QStringLiteral("Copier"));
  FCopy->setToolTip(QStringLiteral("Copier le résultat (Ctrl+Maj+C)"));
  FCopy->setAccessibleName(QStringLiteral("Copier le résultat"));
  // The button takes the focus on a click as well as by Tab. Clicking it from a field therefore
  // counts as leaving the inputs, and FocusChanged may keep the calculation at that moment.
  FCopy->setFocusPolicy(Qt::StrongFocus);
  connect(FCopy, &QToolButton::clicked, this, &TAtelierWindow::CopyResult);
  resultRow->addWidget(resultCaption);
  resultRow->addWidget(FResult, 1);
  resultRow->addWidget(FCopy);
  layout->addLayout(resultRow);

  auto* detailRow = new QHBoxLayout;
  FDigits21 = SelectableLabel(QStringLiteral("chiffres21"), central);
  FDigits21->setAccessibleName(QStringLiteral("21 chiffres significatifs"));
  FDigits21->setToolTip(QStringLiteral("Les 21 chiffres significatifs, qui relus redonnent exactement la même valeur"));
  FFraction = SelectableLabel(QStringLiteral("fraction"), central);
  FFraction->setAccessibleName(QStringLiteral("Fraction"));
  FFraction->setToolTip(QStringLiteral("La fraction égale au résultat jusqu'au dernier bit"));
  FDigits21->setMinimumHeight(FDigits21->fontMetrics().height()); // no jump when an error takes its place
  detailRow->addWidget(FDigits21);
  detailRow->addSpacing(24);
  detailRow->addWidget(FFraction);
  detailRow->addStretch();
  layout->addLayout(detailRow);

  // Errors in place: type and message, and the token to blame.
  FError = SelectableLabel(QStringLiteral("erreur"), central);
  FError->setAccessibleName(QStringLiteral("Erreur"));
  FError->setWordWrap(true);
  FError->setTextFormat(Qt::RichText);
  // Room for two lines, the error and its place, is held even while there is no error, so what
  // stands below does not jump as the expression changes between valid and invalid.
  FError->setMinimumHeight(2 * FError->fontMetrics().height());
  FError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(FError);
  // What the history or the settings cannot do (a file that cannot be
  // written), said once, where the calculation is.
  FNotice = SelectableLabel(QStringLiteral("avis"), central);
  FNotice->setAccessibleName(QStringLiteral("Avis"));
  FNotice->setWordWrap(true);
  // Notices come from elsewhere and may hold a path or a system message; as plain text, a < in
  // them is shown and not read as markup.
  FNotice->setTextFormat(Qt::PlainText);
  // Hidden until ShowNotice has something to say, so it takes no height before that.
  FNotice->hide();
  layout->addWidget(FNotice);
  // The column is as high as what it shows: the history takes the height
  // left below it, the panels on the right stand beside both.
  central->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  setCentralWidget(central);

  // setTabOrder links two widgets at a time, so the chain is built from front to back. BuildPanels
  // takes it up again from FError.
  setTabOrder(FExpression, FNames);
  setTabOrder(FNames, FValues);
  setTabOrder(FValues, FCopy);
  setTabOrder(FCopy, FResult);
  setTabOrder(FResult, FError);
}

// Makes a dock around content, with two separate actions: the dock's own toggle, for the menu, and
// one that carries the shortcut. Because the shortcut does not toggle, pressing it again keeps the
// panel open and just returns to it.
QDockWidget* TAtelierWindow::AddPanel(const QString& objectName, const QString& title, QWidget* content,
                                      Qt::DockWidgetArea area, const QKeySequence& shortcut, QWidget* focus) {
  auto* dock = new QDockWidget(title, this);
  // saveState and restoreState know a dock by this name. Changing it makes the place users gave
  // the panel be forgotten.
  dock->setObjectName(objectName);
  dock->setWidget(content);
  dock->setAccessibleName(title);
  addDockWidget(area, dock);
  // The menu item shows or hides the panel; the shortcut shows it and goes
  // to it (its item's tip names it).
  QAction* toggle = dock->toggleViewAction();
  toggle->setToolTip(QStringLiteral("%1 (%2)").arg(title, shortcut.toString(QKeySequence::NativeText)));
  auto* go = new QAction(this);
  go->setShortcut(shortcut);
  go->setShortcutContext(Qt::WindowShortcut);
  // Without a widget named for it, the focus goes to the content itself. This is settled before
  // the lambda below copies the pointer.
  if (!focus) focus = content;
  connect(go, &QAction::triggered, this, [this, dock, focus] { ShowPanel(dock, focus); });
  // The action is in no menu, so it has to be added to the window for its shortcut to answer.
  addAction(go);
  // The constructor builds the panels before the menus, so there is no menu yet for the docks made
  // then; BuildMenus adds their items itself.
  if (FViewMenu) FViewMenu->addAction(toggle);
  return dock;
}

void TAtelierWindow::BuildPanels() {
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
  // Gives the lower right corner to the docks on the right, so they run the full height and the
  // history stays under the inputs.
  setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);

  FSteps = new TStepModel(this);
  FStackView = new QTableView(this);
  FStackView->setObjectName(QStringLiteral("pile"));
  FStackView->setAccessibleName(QStringLiteral("Pile, jeton par jeton"));
  FStackView->setModel(FSteps);
  FStackView->setSelectionBehavior(QAbstractItemView::SelectRows);
  FStackView->setSelectionMode(QAbstractItemView::SingleSelection);
  FStackView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FStackView->setWordWrap(false);
  // Fixed row heights: the header does not measure the rows, which matters when an expression has
  // many tokens.
  FStackView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FStackView->verticalHeader()->setDefaultSectionSize(FStackView->fontMetrics().height() + 6);
  const QFontMetrics metrics = FStackView->fontMetrics();
  FStackView->setColumnWidth(TStepModel::TokenColumn, metrics.horizontalAdvance(QStringLiteral("Jeton")) + 24);
  FStackView->setColumnWidth(TStepModel::OperationColumn,
                             metrics.horizontalAdvance(QStringLiteral("312 / 26 = 12")) + 16);
  FStackView->setColumnWidth(TStepModel::DepthColumn, metrics.horizontalAdvance(QStringLiteral("Prof.")) + 16);
  // The value columns start at the width of a sample number. FitStackColumns uses the same sample
  // and the same margin as its least width, so the two places should change together.
  for (int c = TStepModel::TopColumn; c < TStepModel::ColumnCount; ++c)
    FStackView->setColumnWidth(c, metrics.horizontalAdvance(QStringLiteral("-0.3333333")) + 8);
  // The operations and values in full: their columns widen for the rows in view.
  connect(FStackView->verticalScrollBar(), &QScrollBar::valueChanged, this, &TAtelierWindow::FitStackColumns);
  connect(FSteps, &QAbstractItemModel::dataChanged, this, &TAtelierWindow::FitStackColumns);
  // setModel above gave the view its selection model, so this connection has to come after it; one
  // made earlier would be to an object no longer in use.
  connect(FStackView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { StackRowChosen(current.row()); });

  auto* historyPanel = new QWidget(this);
  auto* historyLayout = new QVBoxLayout(historyPanel);
  historyLayout->setContentsMargins(2, 2, 2, 2);
  FHistorySearch = new QLineEdit(historyPanel);
  FHistorySearch->setObjectName(QStringLiteral("recherche"));
  FHistorySearch->setPlaceholderText(QStringLiteral("Rechercher (Ctrl+F)"));
  FHistorySearch->setAccessibleName(QStringLiteral("Rechercher dans l'historique"));
  FHistorySearch->setClearButtonEnabled(true);
  FHistoryFilter = new QSortFilterProxyModel(this);
  FHistoryFilter->setSourceModel(FHistory);
  FHistoryFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);
  // -1 makes the filter look in all columns, so a search matches the text of any of them.
  FHistoryFilter->setFilterKeyColumn(-1);
  FHistoryFilter->setFilterRole(THistoryModel::SearchRole); // not the errors' texts
  // The search is for fixed text, not a pattern: the + and * that are common in expressions stand
  // for themselves.
  connect(FHistorySearch, &QLineEdit::textChanged, FHistoryFilter, &QSortFilterProxyModel::setFilterFixedString);
  new TKeyFilter(FHistorySearch, [this](QKeyEvent* key) { return HistorySearchKey(key); });
  FHistoryView = new QTableView(historyPanel);
  FHistoryView->setObjectName(QStringLiteral("historique"));
  FHistoryView->setAccessibleName(QStringLiteral("Historique des calculs"));
  FHistoryView->setModel(FHistoryFilter);
  FHistoryView->setSelectionBehavior(QAbstractItemView::SelectRows);
  FHistoryView->setSelectionMode(QAbstractItemView::SingleSelection);
  FHistoryView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FHistoryView->setWordWrap(false);
  FHistoryView->verticalHeader()->hide();
  FHistoryView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FHistoryView->verticalHeader()->setDefaultSectionSize(FHistoryView->fontMetrics().height() + 6);
  FHistoryView->horizontalHeader()->setStretchLastSection(true);
  // Columns sized to what they hold in view, the result taking the rest.
  connect(FHistoryFilter, &QAbstractItemModel::modelReset, this, &TAtelierWindow::FitHistoryColumns);
  connect(FHistoryFilter, &QAbstractItemModel::layoutChanged, this, &TAtelierWindow::FitHistoryColumns);
  connect(FHistoryFilter, &QAbstractItemModel::rowsInserted, this, &TAtelierWindow::FitHistoryColumns);
  connect(FHistoryFilter, &QAbstractItemModel::rowsRemoved, this, &TAtelierWindow::FitHistoryColumns);
  connect(FHistoryView->verticalScrollBar(), &QScrollBar::valueChanged, this, &TAtelierWindow::FitHistoryColumns);
  connect(FHistoryView, &QTableView::doubleClicked, this, &TAtelierWindow::RecallHistory);
  new TEnterFilter(FHistoryView, [this](const QModelIndex& index) { RecallHistory(index); });
  new TFirstRowFilter(FHistoryView);
  // The context menu is made of the view's own actions, in the order in which they are added
  // further down.
  FHistoryView->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* historyButtons = new QHBoxLayout;
  auto* recall = new QPushButton(QStringLiteral("Rappeler"), historyPanel);
  recall->setObjectName(QStringLiteral("rappeler"));
  recall->setToolTip(QStringLiteral("Remet le calcul choisi dans les champs (Entrée ou double-clic)"));
  connect(recall, &QPushButton::clicked, this, [this] { RecallHistory(FHistoryView->currentIndex()); });
  auto* remove = new QPushButton(QStringLiteral("Supprimer"), historyPanel);
  remove->setObjectName(QStringLiteral("supprimer"));
  remove->setToolTip(QStringLiteral("Supprime le calcul choisi (Suppr)"));
  connect(remove, &QPushButton::clicked, this, &TAtelierWindow::DeleteHistoryEntry);
  auto* clear = new QPushButton(QStringLiteral("Tout effacer…"), historyPanel);
  clear->setObjectName(QStringLiteral("toutEffacer"));
  clear->setToolTip(QStringLiteral("Efface tout l'historique, après confirmation (Ctrl+Maj+Suppr)"));
  connect(clear, &QPushButton::clicked, this, &TAtelierWindow::ClearHistory);
  historyButtons->addWidget(recall);
  historyButtons->addWidget(remove);
  historyButtons->addStretch();
  historyButtons->addWidget(clear);
  historyLayout->addWidget(FHistorySearch);
  historyLayout->addWidget(FHistoryView);
  historyLayout->addLayout(historyButtons);
  auto* deleteKey = new QAction(FHistoryView);
  deleteKey->setShortcut(QKeySequence::Delete);
  // Answers just when this view has the focus. With a shortcut for the whole window, Suppr would
  // be taken from the text fields.
  deleteKey->setShortcutContext(Qt::WidgetShortcut);
  connect(deleteKey, &QAction::triggered, this, &TAtelierWindow::DeleteHistoryEntry);
  auto* recallItem = new QAction(QStringLiteral("Rappeler le calcul"), FHistoryView);
  connect(recallItem, &QAction::triggered, this, [this] { RecallHistory(FHistoryView->currentIndex()); });
  auto* insertResult = new QAction(QStringLiteral("Insérer le résultat dans le champ"), FHistoryView);
  insertResult->setObjectName(QStringLiteral("insererResultat"));
  insertResult->setShortcut(QKeySequence(Qt::Key_Insert));
  // Limited to the view for the same reason as the deletion key, so that Inser keeps its usual
  // meaning elsewhere.
  insertResult->setShortcutContext(Qt::WidgetShortcut);
  connect(insertResult, &QAction::triggered, this, [this] { InsertHistoryResult(FHistoryView->currentIndex()); });
  deleteKey->setText(QStringLiteral("Supprimer le calcul"));
  FHistoryView->addAction(recallItem);
  FHistoryView->addAction(insertResult);
  FHistoryView->addAction(deleteKey);
  // Its keys answer also when the window is not the active one (without a
  // window manager the keys go to the window under the pointer), where Qt's
  // shortcuts do not.
  new TKeyFilter(FHistoryView, [this](QKeyEvent* key) {
    // The keypad flag is dropped so that a key typed there matches the same shortcut. The other
    // modifiers stay, so Shift+Delete is not taken for Delete.
    const QKeySequence typed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(key->key())));
    for (QAction* a : FHistoryView->actions())
      if (a->isEnabled() && a->shortcuts().contains(typed)) {
        a->trigger();
        return true;
      }
    // Any other key goes on to the filters installed before this one. Enter is such a key, since
    // the recall action has no shortcut, and the Enter filter above handles it.
    return false;
  });

  FKeywords = new TKeywordModel(FOptions.Extended, this);
  FKeywordView = new QTreeView(this);
  FKeywordView->setObjectName(QStringLiteral("motsCles"));
  FKeywordView->setAccessibleName(QStringLiteral("Mots-clés, par famille"));
  FKeywordView->setModel(FKeywords);
  FKeywordView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FKeywordView->setUniformRowHeights(true);
  // Opened at the start, since a user looking for a word does not know in which family it is.
  // SetOptions opens the families again when the words change.
  FKeywordView->expandAll();
  FitKeywordColumns(*FKeywordView);
  FKeywordView->setColumnWidth(TKeywordModel::DescriptionColumn,
                               FKeywordView->fontMetrics().horizontalAdvance(u'm') * 30);
  connect(FKeywordView, &QTreeView::doubleClicked, this, &TAtelierWindow::InsertKeyword);
  new TEnterFilter(FKeywordView, [this](const QModelIndex& index) { InsertKeyword(index); });

  FStackDock = AddPanel(QStringLiteral("panneauPile"), QStringLiteral("Pile"), FStackView, Qt::RightDockWidgetArea,
                        QKeySequence(Qt::ALT | Qt::Key_1));
  FKeywordDock = AddPanel(QStringLiteral("panneauMotsCles"), QStringLiteral("Mots-clés"), FKeywordView,
                          Qt::RightDockWidgetArea, QKeySequence(Qt::ALT | Qt::Key_3));
  // Tabbing puts the second dock in front of the first, which is why the stack is raised again
  // once the trace panels have been built.
  tabifyDockWidget(FStackDock, FKeywordDock);
  // The shortcut leads to the list, not to the search box that stands first in the panel. With the
  // first-row filter on the view, Alt+2 then Enter recalls a calculation at once.
  FHistoryDock = AddPanel(QStringLiteral("panneauHistorique"), QStringLiteral("Historique"), historyPanel,
                          Qt::BottomDockWidgetArea, QKeySequence(Qt::ALT | Qt::Key_2), FHistoryView);
  // The result may be null, and the other uses of FTracePanels in this class test for that.
  FTracePanels = TTracePanels::Build(*this, FKeywordDock);
  if (FTracePanels) FTracePanels->SetDecimalComma(FOptions.DecimalComma);
  FStackDock->raise();
  setTabOrder(FError, FStackView);
  setTabOrder(FStackView, FHistorySearch);
  setTabOrder(FHistorySearch, FHistoryView);
  setTabOrder(FHistoryView, recall);
  setTabOrder(recall, remove);
  setTabOrder(remove, clear);
  setTabOrder(clear, FKeywordView);
}

// Runs after BuildPanels, because the view menu lists the docks, and before SetTheme, which ticks
// the right theme item. Actions that change an option do not touch the widgets: they pass an
// altered copy of the options to SetOptions.
void TAtelierWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&Fichier"));
  QAction* quit = file->addAction(QStringLiteral("&Quitter"), this, &QWidget::close);
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q)); // everywhere, as F1 says (Qt's Quit has none on some systems)

  QMenu* edit = menuBar()->addMenu(QStringLiteral("É&dition"));
  QAction* copy = edit->addAction(QStringLiteral("&Copier le résultat"), this, &TAtelierWindow::CopyResult);
  copy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  QAction* reuse = edit->addAction(QStringLiteral("Ré&utiliser le résultat"), this, &TAtelierWindow::ReuseResult);
  reuse->setObjectName(QStringLiteral("reutiliserResultat"));
  reuse->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  reuse->setStatusTip(QStringLiteral("Insère les 21 chiffres du dernier résultat gardé au curseur du champ"));
  QAction* error = edit->addAction(QStringLiteral("Aller au &jeton fautif"), this, &TAtelierWindow::GoToError);
  error->setShortcut(QKeySequence(Qt::Key_F8));
  QAction* complete = edit->addAction(QStringLiteral("Com&pléter le mot"), this, [this] {
    // The focus goes to the expression first, since the command can be given from any panel and
    // completion works on that field.
    FExpression->setFocus();
    FExpression->Complete();
  });
  complete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
  QAction* keep = edit->addAction(QStringLiteral("&Garder dans l'historique"), this, &TAtelierWindow::CommitToHistory);
  keep->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
  edit->addSeparator();
  QAction* expression = edit->addAction(QStringLiteral("Aller à l'&expression"), this,
                                        [this] { FExpression->setFocus(Qt::ShortcutFocusReason); });
  expression->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  QAction* search = edit->addAction(QStringLiteral("&Rechercher dans l'historique"), this,
                                    [this] { ShowPanel(FHistoryDock, FHistorySearch); });
  search->setShortcut(QKeySequence::Find);
  QAction* clear = edit->addAction(QStringLiteral("&Effacer l'historique…"), this, &TAtelierWindow::ClearHistory);
  clear->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));

  FViewMenu = menuBar()->addMenu(QStringLiteral("Affic&hage"));
  FViewMenu->setToolTipsVisible(true);
  // These docks were made before this menu existed, so their toggle items are added here and not
  // in AddPanel.
  for (QDockWidget* dock : {FStackDock, FHistoryDock, FKeywordDock}) FViewMenu->addAction(dock->toggleViewAction());
  if (FTracePanels)
    for (QDockWidget* dock : {FTracePanels->TraceDock(), FTracePanels->TableDock()})
      FViewMenu->addAction(dock->toggleViewAction());

  QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
  FCommaAction = options->addAction(QStringLiteral("&Virgule décimale"));
  FCommaAction->setCheckable(true);
  // Set before the connection to toggled, so restoring the option does not start a calculation
  // while the window is being built.
  FCommaAction->setChecked(FOptions.DecimalComma);
  FCommaAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  // toggled is also sent when the program changes the tick, so SetOptions blocks the signal when
  // it updates this item; otherwise the two would call each other.
  connect(FCommaAction, &QAction::toggled, this, [this](bool on) {
    TOptions o = FOptions;
    o.DecimalComma = on;
    SetOptions(o);
  });
  FExtendedAction = options->addAction(QStringLiteral("&Langage étendu"));
  FExtendedAction->setObjectName(QStringLiteral("langageEtendu"));
  FExtendedAction->setCheckable(true);
  FExtendedAction->setChecked(FOptions.Extended);
  FExtendedAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
  FExtendedAction->setStatusTip(
      QStringLiteral("Lire aussi les mots du langage étendu : pi, e, racine, log, min, max, dup, si..."));
  connect(FExtendedAction, &QAction::toggled, this, [this](bool on) {
    TOptions o = FOptions;
    o.Extended = on;
    SetOptions(o);
  });
  QMenu* digits = options->addMenu(QStringLiteral("&Chiffres du résultat"));
  FDigitsGroup = new QActionGroup(this);
  for (int d = TOptions::MinDigits; d <= TOptions::MaxDigits; ++d) {
    QAction* a = digits->addAction(d == TOptions::MinDigits ? QStringLiteral("&15 (le texte de la calculatrice)")
                                                            : QStringLiteral("&%1").arg(d));
    a->setCheckable(true);
    // The item carries its number of digits, so neither its label nor its position is read back
    // when it is chosen.
    a->setData(d);
    a->setChecked(d == FOptions.Digits);
    FDigitsGroup->addAction(a);
  }
  // triggered comes from a choice by the user, not from setChecked. SetOptions can therefore tick
  // these items without blocking their signals.
  connect(FDigitsGroup, &QActionGroup::triggered, this, [this](QAction* a) {
    TOptions o = FOptions;
    o.Digits = a->data().toInt();
    SetOptions(o);
  });
  QAction* more = options->addAction(QStringLiteral("&Plus de chiffres"), this, [this] {
    TOptions o = FOptions;
    // Stops at the largest number allowed: one more digit there leaves the options as they were.
    // The action below does the same at the lower end.
    o.Digits = std::min(o.Digits + 1, TOptions::MaxDigits);
    SetOptions(o);
  });
  more->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus));
  QAction* fewer = options->addAction(QStringLiteral("&Moins de chiffres"), this, [this] {
    TOptions o = FOptions;
    o.Digits = std::max(o.Digits - 1, TOptions::MinDigits);
    SetOptions(o);
  });
  fewer->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
  options->addSeparator();
  QMenu* theme = options->addMenu(QStringLiteral("&Thème"));
  FThemeGroup = new QActionGroup(this);
  const std::pair<TTheme, QString> themes[] = {{TTheme::System, QStringLiteral("Celui du &bureau")},
                                               {TTheme::Light, QStringLiteral("&Clair")},
                                               {TTheme::Dark, QStringLiteral("&Sombre")}};
  // No item is ticked here; SetTheme, called later by the constructor, ticks the one in use.
  for (const auto& [value, label] : themes) {
    QAction* a = theme->addAction(label);
    a->setCheckable(true);
    a->setData(static_cast<int>(value));
    FThemeGroup->addAction(a);
  }
  connect(FThemeGroup, &QActionGroup::triggered, this,
          [this](QAction* a) { SetTheme(static_cast<TTheme>(a->data().toInt())); });
  QAction* next = options->addAction(QStringLiteral("Thème &suivant"), this, [this] { SetTheme(NextTheme()); });
  next->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));

  QMenu* help = menuBar()->addMenu(QStringLiteral("A&ide"));
  QAction* keys = help->addAction(QStringLiteral("&Raccourcis clavier"), this, [this] {
    auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), ShortcutList(FTracePanels != nullptr),
                                QMessageBox::Close, this);
    box->setObjectName(QStringLiteral("raccourcis"));
    // The box frees itself when closed, and since it is not modal the fields can be used while the
    // list stays open.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
  });
  keys->setShortcut(QKeySequence::HelpContents);
}

// True also promises that w can be cast to TInputField, as FocusChanged and InsertInInput do. A
// null w, which Qt gives when nothing has the focus, is not an input.
bool TAtelierWindow::IsInput(const QWidget* w) const { return w == FExpression || w == FNames || w == FValues; }

// Computes from the three fields and refreshes all that depends on them. FCalculation comes first,
// since each later step reads its outcome or its classifier, and the step model is filled before
// the cursor looks for its row.
void TAtelierWindow::Recalculate() {
  const QString expression = FExpression->text();
  FCalculation.Calculate(expression, FNames->text(), FValues->text(), FOptions);
  const TTokenClassifier& classifier = FCalculation.Classifier();
  FExpression->SetClassifier(classifier);
  FExpression->SetCompletionWords(TKeywordModel::CompletionWords(classifier.Names(), FOptions.Extended));
  // Refilling the model can change the view's current row. Without the flag, StackRowChosen would
  // take that for a choice and select a token in the field under the user's typing.
  FSyncing = true;
  // The model gets a pointer to FCalculation, not a result of its own, so it has to be told again
  // after each calculation.
  FSteps->SetCalculation(expression, &FCalculation, FOptions.DecimalComma);
  FSyncing = false;
  ShowOutcome();
  // Up to this many tokens the infix reading is made at once. A longer expression waits for the
  // timer, which each change starts again, so the old reading stays in view until the typing
  // pauses.
  if (static_cast<int>(FSteps->Tokens().size()) <= TStepModel::EagerTokens)
    ShowInfix();
  else
    FInfixTimer.start();
  FitStackColumns();
  ExpressionCursorMoved(FExpression->cursorPosition()); // the panel's row follows the typing
  if (FTracePanels) FTracePanels->SetInputs(expression, FNames->text(), FValues->text(), FOptions.Extended);
}

// Shows either a result or an error and empties the labels of the other, so the two are not seen
// together. It reads FCalculation and computes nothing, so changeEvent can call it again just to
// take up new colours.
void TAtelierWindow::ShowOutcome() {
  const TOutcome& o = FCalculation.Outcome();
  const QPalette& p = palette();
  // Assistive technologies read what each label shows as its description
  // (its name says what it is) and hear of each change.
  const auto show = [](QLabel* label, const QString& text, const QString& plain) {
    label->setText(text);
    // Compared first, so that a description that stays the same is not announced again at each key
    // typed.
    if (label->accessibleDescription() != plain) label->setAccessibleDescription(plain);
  };
  // Judged by the tokens, not the text, so a field holding just blanks counts as empty too.
  const bool blank = FExpression->Tokens().empty(); // nothing typed yet: no result, and no error either
  if (!o.Failed() || blank) {
    show(FResult, blank ? QString() : o.Result, blank ? QString() : o.Result);
    show(FDigits21, blank ? QString() : QStringLiteral("21 chiffres : ") + o.Digits21, blank ? QString() : o.Digits21);
    show(FFraction, blank || o.Fraction.isEmpty() ? QString() : QStringLiteral("= ") + o.Fraction,
         blank ? QString() : o.Fraction);
    show(FError, QString(), QString());
    // -1 means no token to blame. It removes the earlier mark and leaves GoToError with nothing to
    // do.
    FExpression->SetErrorToken(-1);
    return;
  }
  show(FResult, QString(), QString());
  show(FDigits21, QString(), QString());
  show(FFraction, QString(), QString());
  // The label shows rich text, so type and message are escaped: an expression with a < in it would
  // otherwise break the markup.
  QString text = QStringLiteral("<span style=\"color:%1\"><b>%2</b> : %3</span>")
                     .arg(ErrorColour(p).name(), o.ErrorType.toHtmlEscaped(), o.ErrorMessage.toHtmlEscaped());
  if (!o.PlaceText.isEmpty()) text += QStringLiteral("<br>") + o.PlaceText.toHtmlEscaped();
  show(FError, text, o.Summary());
  int token = -1;
  if (o.Place == TPlace::Token) token = o.Index;
  // An error at the end of the expression is shown on the last token: with 5 tokens, that is index
  // 4. An error that lies elsewhere, as in the values, leaves -1 and marks nothing here.
  if (o.Place == TPlace::ExpressionEnd) token = static_cast<int>(FExpression->Tokens().size()) - 1;
  FExpression->SetErrorToken(token);
}

void TAtelierWindow::ShowInfix() {
  // A pending run is dropped, since this call does its work. It matters when a long expression has
  // just been cut short and is read at once.
  FInfixTimer.stop();
  const TOutcome& o = FCalculation.Outcome();
  // The reading is told of a failing token only when the error lies on one; an error found
  // elsewhere gives it no place to mark.
  const int failing = o.Failed() && o.Place == TPlace::Token ? o.Index : -1;
  const TInfixReading reading = ReadInfix(FExpression->text(), FNames->text(), FCalculation.Classifier(), failing);
  FInfix->setText(InfixHtml(reading, ErrorColour(palette()).name()));
  FInfix->setAccessibleDescription(
      reading.Mark < 0 ? QString()
                       : QStringLiteral("en erreur : %1").arg(reading.Text.mid(reading.Mark, reading.MarkLength)));
}

// Each column of the stack panel as wide as the widest text of the rows in
// view (Qt measures those only), never narrower than a short number.
void TAtelierWindow::FitStackColumns() {
  for (int c = TStepModel::OperationColumn; c < TStepModel::ColumnCount; ++c) {
    // The depth column keeps the width BuildPanels gave it.
    if (c == TStepModel::DepthColumn) continue;
    const int least = c == TStepModel::OperationColumn
                          ? FStackView->fontMetrics().horizontalAdvance(QStringLiteral("312 / 26 = 12")) + 16
                          : FStackView->fontMetrics().horizontalAdvance(QStringLiteral("-0.3333333")) + 8;
    // The cast to the base class is needed because QTableView declares sizeHintForColumn protected
    // while QAbstractItemView has it public. The call is virtual, so the table's own measure is
    // still the one used.
    FStackView->setColumnWidth(
        c, std::max(least, static_cast<const QAbstractItemView*>(FStackView)->sizeHintForColumn(c)));
  }
}

// The history's columns as wide as what the rows in view hold, each at most
// half the view, the result taking the rest.
void TAtelierWindow::FitHistoryColumns() {
  // The floor of 120 covers a view that is very narrow or not yet laid out. In a view of 900
  // pixels the limit is 450: a text that asks for 600 gets 450, and one that asks for 200 gets
  // 200.
  const int most = std::max(FHistoryView->viewport()->width() / 2, 120);
  // Stops before the result column, which is stretched by the header and needs no width of its
  // own.
  for (int c = 0; c < THistoryModel::ResultColumn; ++c) {
    const int header = FHistoryView->horizontalHeader()->sectionSizeHint(c);
    FHistoryView->setColumnWidth(
        c, std::min(most, std::max(header, static_cast<const QAbstractItemView*>(FHistoryView)->sizeHintForColumn(c))));
  }
}

void TAtelierWindow::CopyResult() {
  const TOutcome& o = FCalculation.Outcome();
  // Nothing typed means nothing to copy, and the clipboard keeps what it had. An error is copied
  // like a result, through the same summary.
  if (FExpression->Tokens().empty()) return;
  QGuiApplication::clipboard()->setText(o.Summary());
  statusBar()->showMessage(QStringLiteral("Copié : %1").arg(o.Summary()), 3000);
}

void TAtelierWindow::GoToError() {
  // This is the token ShowOutcome marked last, or a negative number when no token is to blame.
  const int token = FExpression->ErrorToken();
  if (token < 0) return;
  FExpression->setFocus(Qt::ShortcutFocusReason);
  FExpression->SelectToken(token);
}

void TAtelierWindow::ShowPanel(QDockWidget* dock, QWidget* focus) {
  // Shown before it is focused, because a hidden widget cannot take the focus, and raised because
  // the panel may lie behind another tab.
  dock->show();
  dock->raise();
  focus->setFocus(Qt::ShortcutFocusReason);
}

// A row of the stack panel and a token of the expression share one number, so the row is used as
// the token's index as it stands.
void TAtelierWindow::StackRowChosen(int row) {
  if (FSyncing) return;
  // Selecting the token moves the field's cursor, which would call ExpressionCursorMoved and come
  // back to the panel.
  FSyncing = true;
  FExpression->SetMarkedToken(row);
  FExpression->SelectToken(row);
  FSyncing = false;
}

void TAtelierWindow::ExpressionCursorMoved(qsizetype position) {
  if (FSyncing) return;
  const int row = FSteps->RowAt(position);
  if (FExpression->hasFocus()) FExpression->SetMarkedToken(-1); // the mark is the panel's choice
  // No token at the cursor, or its row current already: the panel stays as it is and does not
  // scroll.
  if (row < 0 || row == FStackView->currentIndex().row()) return;
  // Without the flag, the new current row would make StackRowChosen select the token at the
  // cursor, and the next key typed would replace it.
  FSyncing = true;
  FStackView->setCurrentIndex(FSteps->index(row, TStepModel::TokenColumn));
  FStackView->scrollTo(FSteps->index(row, TStepModel::TokenColumn));
  FSyncing = false;
}

// Keeps what the fields hold now with the outcome already computed; an error is kept too. It is
// called when the user asks for it and by FocusChanged and closeEvent, which check first that the
// calculation ran.
void TAtelierWindow::CommitToHistory() {
  if (FExpression->Tokens().empty()) return; // nothing to keep
  const TOutcome& o = FCalculation.Outcome();
  THistoryEntry e;
  QDateTime now = QDateTime::currentDateTime();
  // The same instant with its offset from UTC fixed in it, so the time stays unambiguous if the
  // local time zone changes later.
  now = now.toOffsetFromUtc(now.offsetFromUtc());
  // Cut to the whole second: 14:05:09.730 becomes 14:05:09.000.
  e.Time = now.addMSecs(-now.time().msec());
  e.Expression = FExpression->text();
  e.Names = FNames->text();
  e.Values = FValues->text();
  if (o.Failed()) {
    e.ErrorType = o.ErrorType;
    e.ErrorMessage = o.ErrorDetail;
  } else {
    e.Result = o.Result;
    // A calculation that failed does not come here, so the last good result stays at hand for
    // reuse.
    FLastResult = o.Digits21;
  }
  // From now on, leaving the fields or closing the window does not keep the same calculation a
  // second time.
  FUnfinished = false;
  FHistory->Add(e);
}

void TAtelierWindow::ReuseResult() {
  if (FLastResult.isEmpty()) {
    statusBar()->showMessage(QStringLiteral("Aucun résultat gardé à réutiliser"), 3000);
    return;
  }
  InsertInInput(FLastResult);
}

void TAtelierWindow::InsertInInput(const QString& text) {
  QWidget* focus = QApplication::focusWidget();
  // The field with the focus, or the last that had it when the focus is in a panel, as when a
  // result is inserted from the history list.
  TInputField* input = IsInput(focus) ? static_cast<TInputField*>(focus) : FLastInput;
  input->setFocus(Qt::OtherFocusReason);
  input->InsertToken(text);
}

void TAtelierWindow::RecallHistory(const QModelIndex& proxyIndex) {
  if (!proxyIndex.isValid()) return;
  // A copy, so the entry stays the same through the replacements below whatever they set off. The
  // view's row is one of the filtered list and has to be mapped to the model's.
  const THistoryEntry e = FHistory->Entry(FHistoryFilter->mapToSource(proxyIndex).row());
  FNames->ReplaceText(e.Names);
  FValues->ReplaceText(e.Values);
  // Each replacement that changes a text starts a calculation, so the first ones mix old and new
  // fields. The expression comes last, and what is shown at the end rests on all three.
  FExpression->ReplaceText(e.Expression);
  FUnfinished = false; // a recalled calculation is in the history already
  FExpression->setFocus(Qt::OtherFocusReason);
}

void TAtelierWindow::InsertHistoryResult(const QModelIndex& proxyIndex) {
  if (!proxyIndex.isValid()) return;
  const THistoryEntry& e = FHistory->Entry(FHistoryFilter->mapToSource(proxyIndex).row());
  if (e.Failed()) {
    statusBar()->showMessage(QStringLiteral("Ce calcul n'a pas de résultat"), 3000);
    return;
  }
  // The 21 digits are inserted, not the shorter text in the list, so the new calculation loses no
  // precision by reusing the value.
  InsertInInput(Digits21Of(e, FOptions));
}

bool TAtelierWindow::HistorySearchKey(QKeyEvent* key) {
  const bool down = key->key() == Qt::Key_Down, enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  // Taken just without modifiers, the keypad flag aside; with Shift or Ctrl these keys keep their
  // meaning in the search box.
  if ((!down && !enter) || key->modifiers() & ~Qt::KeypadModifier) return false;
  // Nothing found: the key is still taken, so it does nothing.
  if (FHistoryFilter->rowCount() == 0) return true;
  const QModelIndex first = FHistoryFilter->index(0, THistoryModel::ExpressionColumn);
  if (enter) { // the first calculation found
    RecallHistory(first);
  } else {
    FHistoryView->setFocus(Qt::OtherFocusReason);
    // Set outright, since the first-row filter chooses a row only when there is none, and an
    // earlier choice could still be current further down.
    FHistoryView->setCurrentIndex(first);
  }
  return true;
}

void TAtelierWindow::ShowNotice(const QString& text) {
  if (text.isEmpty()) return;
  // A new notice goes on a line under the earlier ones instead of replacing them, so two troubles
  // met at the start can both be read.
  FNotice->setText(FNotice->text().isEmpty() ? text : FNotice->text() + u'\n' + text);
  FNotice->show();
}

void TAtelierWindow::DeleteHistoryEntry() {
  const QModelIndex current = FHistoryView->currentIndex();
  if (!current.isValid()) return;
  // Rows are numbered apart in the filtered list and in the model. If the search leaves rows 2 and
  // 5 of the model, the second row in view is 1 there but 5 here.
  FHistory->Remove(FHistoryFilter->mapToSource(current).row());
}

void TAtelierWindow::ClearHistory() {
  // The number asked about is the whole model's, not that of the rows a search leaves in view:
  // Clear removes the hidden ones as well.
  if (FHistory->rowCount() == 0) return;
  QMessageBox box(QMessageBox::Question, windowTitle(),
                  QStringLiteral("Effacer les %1 calculs de l'historique ? Cela ne peut pas être annulé.")
                      .arg(FHistory->rowCount()),
                  QMessageBox::NoButton, this);
  QPushButton* erase = box.addButton(QStringLiteral("Tout effacer"), QMessageBox::DestructiveRole);
  QPushButton* keep = box.addButton(QStringLiteral("Garder"), QMessageBox::RejectRole);
  // Enter and Escape both lead to keeping the history; erasing takes a deliberate choice of the
  // other button.
  box.setDefaultButton(keep);
  box.setEscapeButton(keep);
  box.exec();
  if (box.clickedButton() == erase) FHistory->Clear();
}

void TAtelierWindow::InsertKeyword(const QModelIndex& index) {
  const QString word = FKeywords->WordAt(index);
  // A row that gives no word inserts nothing and leaves the focus where it is.
  if (word.isEmpty()) return;
  FExpression->setFocus(Qt::OtherFocusReason);
  FExpression->InsertToken(word);
}

void TAtelierWindow::FocusChanged(QWidget* old, QWidget* now) {
  // Noted as the field is entered, so it is still known once the focus has moved on to a panel or
  // a button.
  if (IsInput(now)) FLastInput = static_cast<TInputField*>(now);
  // Leaving the inputs (not going from one to another) finishes a
  // calculation that ran; one that does not compile is still being typed.
  if (IsInput(old) && !IsInput(now) && FUnfinished && Ran(FCalculation.Outcome())) CommitToHistory();
}

// The one way by which options change: it stores them, brings the menu and the panels in line,
// passes them to the settings and computes again. The items are updated here because a change may
// come from a shortcut or from another item.
void TAtelierWindow::SetOptions(const TOptions& options) {
  FOptions = options;
  // The number of digits is brought into the allowed range whatever the caller gives, so one of
  // the items in the digits menu matches it.
  FOptions.Digits = std::clamp(options.Digits, TOptions::MinDigits, TOptions::MaxDigits);
  if (FCommaAction) {
    // Blocks toggled while the tick is set, as its handler would call this method again.
    const QSignalBlocker block(FCommaAction);
    FCommaAction->setChecked(FOptions.DecimalComma);
  }
  if (FExtendedAction) {
    const QSignalBlocker block(FExtendedAction);
    FExtendedAction->setChecked(FOptions.Extended);
  }
  if (FKeywords && FKeywordView) {
    // The set of words changes with the language, so the families are opened again and the column
    // is measured anew.
    FKeywords->SetExtended(FOptions.Extended);
    FKeywordView->expandAll();
    FitKeywordColumns(*FKeywordView);
  }
  if (FDigitsGroup)
    for (QAction* a : FDigitsGroup->actions()) a->setChecked(a->data().toInt() == FOptions.Digits);
  FSettings->SetOptions(FOptions);
  if (FTracePanels) FTracePanels->SetDecimalComma(FOptions.DecimalComma);
  // Comes last, since it reads FOptions and refreshes what the new options alter, from the decimal
  // comma to the words recognised.
  Recalculate();
}

void TAtelierWindow::SetTheme(TTheme theme) {
  // Restyling touches all the widgets of the application, so it is skipped when the theme is the
  // one in use. The menu tick and the settings are still updated in that case.
  const bool change = theme != FTheme;
  FTheme = theme;
  if (!change) {
  } else if (theme == TTheme::System) {
    // The palette is set after the style, so that it prevails over the colours the style brings.
    // The change of palette then reaches changeEvent, which rewrites the coloured texts.
    QApplication::setStyle(FSystemStyle);
    QApplication::setPalette(FSystemPalette);
  } else {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(PaletteFor(theme, FSystemPalette));
  }
  if (FThemeGroup)
    for (QAction* a : FThemeGroup->actions()) a->setChecked(a->data().toInt() == static_cast<int>(theme));
  FSettings->SetTheme(theme);
}

// A narrower window takes its width from the panels beside the inputs first
// (down to their smallest), not from the inputs.
void TAtelierWindow::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  QWidget* inputs = centralWidget();
  // Positive when the window gets narrower. On the first resize the old width is -1, which the
  // test below rules out.
  const int shrink = e->oldSize().width() - e->size().width();
  if (FInputsWidth > inputs->width() && shrink > 0 && e->oldSize().width() > 0) {
    // The inputs take back what they lost, but no more than the window did. If the window goes
    // from 1200 to 1100 and the inputs from 500 to 430, the panel gives up 70 more pixels.
    const int lost = std::min(FInputsWidth - inputs->width(), shrink);
    for (QDockWidget* dock : findChildren<QDockWidget*>()) {
      // The tab in front: those behind it are moved out of the window.
      if (dockWidgetArea(dock) != Qt::RightDockWidgetArea || dock->isFloating() || !dock->isVisible() ||
          !rect().contains(dock->geometry().center()))
        continue;
      resizeDocks({dock}, {dock->width() - lost}, Qt::Horizontal);
      // One dock is enough: the tabs of an area share their width.
      break;
    }
  }
  // Noted for the next resize, which compares the inputs' new width with this one.
  FInputsWidth = inputs->width();
}

// Shown, the window asks for the keyboard: without a window manager nobody
// else gives it, and its shortcuts answer only in the active window. The
// history read back from its file is fitted once its view has its size (it
// had none when the file was read).
void TAtelierWindow::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // A spontaneous event comes from the window system, as when a minimised window is restored; the
  // first-show work is not repeated then.
  if (e->spontaneous()) return;
  activateWindow();
  // Run from the event loop, after the layout has given the view its size.
  QTimer::singleShot(0, this, &TAtelierWindow::FitHistoryColumns);
}

// The next theme that looks different from this one: the desktop's is
// often the light one already (Fusion, light), and a key that changes
// nothing seems not to work.
TTheme TAtelierWindow::NextTheme() const {
  // Sums up how a theme looks by its style and two background colours. It works the palette out
  // without applying it, so nothing flickers.
  const auto look = [this](TTheme t) {
    const QPalette p = t == TTheme::System ? FSystemPalette : PaletteFor(t, FSystemPalette);
    const QString style = t == TTheme::System ? FSystemStyle : QStringLiteral("Fusion");
    // Lower case, because a style may report its name as "fusion" where the code writes "Fusion".
    return std::make_tuple(style.toLower(), p.color(QPalette::Window).rgb(), p.color(QPalette::Base).rgb());
  };
  // Tries the two other themes in turn, counting modulo 3, and takes the first that looks
  // different. If the desktop already looks like the light theme, going on from the desktop's
  // passes over the light one and lands on the dark one.
  for (int step = 1; step < 3; ++step) {
    const auto candidate = static_cast<TTheme>((static_cast<int>(FTheme) + step) % 3);
    if (look(candidate) != look(FTheme)) return candidate;
  }
  // Both others look like this one: the next is taken all the same, so the key still moves the
  // choice in the menu.
  return static_cast<TTheme>((static_cast<int>(FTheme) + 1) % 3);
}

void TAtelierWindow::changeEvent(QEvent* e) {
  if (e->type() == QEvent::PaletteChange && FError) { // the error's colour follows the palette
    // The colour is written into the text of the labels as a name, so a repaint would keep the old
    // one; both texts have to be made again.
    ShowOutcome();
    ShowInfix();
  }
  QMainWindow::changeEvent(e);
}

// Gathers the state of the window into the settings and has them written. The constructor reads
// the same pieces back at the next start.
void TAtelierWindow::SaveSettings() {
  TInputs inputs;
  inputs.Expression = FExpression->text();
  inputs.Names = FNames->text();
  inputs.Values = FValues->text();
  FSettings->SetInputs(inputs);
  FSettings->SetOptions(FOptions);
  FSettings->SetTheme(FTheme);
  FSettings->SetGeometry(saveGeometry());
  FSettings->SetWindowState(saveState());
  if (FTracePanels) FSettings->SetTraceState(FTracePanels->State());
  QString reason;
  // Sync stands first in the test, so it runs even when the notice has been given already;
  // FSettingsTold silences just the message.
  if (!FSettings->Sync(reason) && !FSettingsTold) {
    FSettingsTold = true;
    ShowNotice(reason);
  }
}

void TAtelierWindow::closeEvent(QCloseEvent* e) {
  // Closing does not count on a focus change to keep the last calculation. If FocusChanged kept it
  // already, FUnfinished is false and it is not added twice.
  if (FUnfinished && Ran(FCalculation.Outcome())) CommitToHistory(); // the inputs are left
  SaveSettings();
  // Comes after the entry that may have been added above, so that the wait covers it too before
  // the window goes.
  FHistory->WaitForWriter();
  QMainWindow::closeEvent(e);
}

} // namespace atelier
