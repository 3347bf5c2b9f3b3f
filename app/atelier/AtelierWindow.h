// The Atelier's window: the three labelled inputs, recalculated on every
// change; the result (with its 21 digits and its fraction) or the error in
// place; and panels beside them: "Pile" (the stack, token by token),
// "Historique", "Mots-clés", "Tracé" and "Tableau". More panels go in with
// AddPanel.
#pragma once

#include <QMainWindow>
#include <QPalette>
#include <QTimer>

#include <memory>

#include "Calculation.h"
#include "Settings.h"
#include "Theme.h"

class QAction;
class QActionGroup;
class QDockWidget;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;
class QToolButton;
class QTreeView;

namespace atelier {

class TInputField;
class TTokenField;
class TStepModel;
class THistoryModel;
class TKeywordModel;
class TTracePanels;

class TAtelierWindow : public QMainWindow {
  Q_OBJECT

public:
  // Settings and the history file are the user's unless given (tests).
  explicit TAtelierWindow(std::unique_ptr<TSettings> settings = nullptr, const QString& historyPath = QString(),
                          QWidget* parent = nullptr);
  ~TAtelierWindow() override;

  // Adds a panel, with its item in the menu "Affichage"; Shortcut shows it
  // and gives the focus to Focus (by default the content itself).
  QDockWidget* AddPanel(const QString& objectName, const QString& title, QWidget* content, Qt::DockWidgetArea area,
                        const QKeySequence& shortcut, QWidget* focus = nullptr);

  // Keeps the calculation shown in the history, whatever its outcome (Enter
  // does it; leaving the inputs does it when the calculation ran, to a
  // result or a run error). A blank expression is never kept.
  void CommitToHistory();
  // Inserts the last finished result's 21 digits at the cursor of the input
  // last typed in (Ctrl+R).
  void ReuseResult();
  void SetOptions(const TOptions& options);
  const TOptions& Options() const { return FOptions; }
  void SetTheme(TTheme theme);
  const TOutcome& Outcome() const { return FCalculation.Outcome(); }

protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void BuildInputs();
  void BuildPanels();
  void BuildMenus();
  void Recalculate();
  void ShowOutcome();
  void ShowInfix();
  void FitStackColumns();
  void FitHistoryColumns();
  void CopyResult();
  void GoToError();
  void ShowPanel(QDockWidget* dock, QWidget* focus);
  void StackRowChosen(int row);
  void ExpressionCursorMoved(qsizetype position);
  void RecallHistory(const QModelIndex& proxyIndex);
  void InsertHistoryResult(const QModelIndex& proxyIndex);
  void InsertInInput(const QString& text);
  void ShowNotice(const QString& text);
  bool HistorySearchKey(QKeyEvent* key);
  void DeleteHistoryEntry();
  void ClearHistory();
  void InsertKeyword(const QModelIndex& index);
  void FocusChanged(QWidget* old, QWidget* now);
  void SaveSettings();
  void FitScreen(const QByteArray& savedGeometry);
  TTheme NextTheme() const;
  bool IsInput(const QWidget* w) const;

  std::unique_ptr<TSettings> FSettings;
  TOptions FOptions;
  TTheme FTheme = TTheme::System;
  QPalette FSystemPalette;
  QString FSystemStyle;
  TCalculation FCalculation;

  TTokenField* FExpression = nullptr;
  TInputField* FNames = nullptr;
  TInputField* FValues = nullptr;
  QLabel* FResult = nullptr;
  QLabel* FDigits21 = nullptr;
  QLabel* FFraction = nullptr;
  QLabel* FError = nullptr;
  QLabel* FNotice = nullptr; // what the history and the settings cannot do
  QLabel* FInfix = nullptr;  // the expression read in infix
  QToolButton* FCopy = nullptr;

  TStepModel* FSteps = nullptr;
  QTableView* FStackView = nullptr;
  THistoryModel* FHistory = nullptr;
  QSortFilterProxyModel* FHistoryFilter = nullptr;
  QTableView* FHistoryView = nullptr;
  QLineEdit* FHistorySearch = nullptr;
  TKeywordModel* FKeywords = nullptr;
  QTreeView* FKeywordView = nullptr;
  QDockWidget* FStackDock = nullptr;
  QDockWidget* FHistoryDock = nullptr;
  QDockWidget* FKeywordDock = nullptr;
  TTracePanels* FTracePanels = nullptr; // null when built without them
  QMenu* FViewMenu = nullptr;

  QAction* FCommaAction = nullptr;
  QAction* FExtendedAction = nullptr;
  QActionGroup* FDigitsGroup = nullptr;
  QActionGroup* FThemeGroup = nullptr;

  TInputField* FLastInput = nullptr; // the input last in focus, where results are inserted
  bool FUnfinished = false;          // the inputs changed since the calculation was last kept or recalled
  QString FLastResult;               // the 21 digits of the last result kept, for Ctrl+R
  bool FSettingsTold = false;
  QTimer FInfixTimer;    // beyond TStepModel::EagerTokens tokens, the infix reading waits for a pause
  int FInputsWidth = 0;  // the inputs' column after the last resize of the window
  bool FSyncing = false; // the stack panel and the expression's cursor follow each other
};

} // namespace atelier
