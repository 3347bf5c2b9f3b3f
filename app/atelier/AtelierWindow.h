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

  // Adds the calculation shown to the history now (Enter, or the inputs
  // left, or a pause in typing do it too).
  void CommitToHistory();
  void SetOptions(const TOptions& options);
  const TOptions& Options() const { return FOptions; }
  void SetTheme(TTheme theme);
  const TOutcome& Outcome() const { return FCalculation.Outcome(); }

  static constexpr int HistoryPause = 1000; // ms of quiet typing after which a calculation is kept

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
  void CopyResult();
  void GoToError();
  void ShowPanel(QDockWidget* dock, QWidget* focus);
  void StackRowChosen(int row);
  void ExpressionCursorMoved(qsizetype position);
  void RecallHistory(const QModelIndex& proxyIndex);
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
  QLabel* FInfix = nullptr; // hidden until the infix reading is shown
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

  int FInputsWidth = 0; // the inputs' column after the last resize of the window
  QTimer FHistoryTimer;
  bool FSyncing = false; // the stack panel and the expression's cursor follow each other
};

} // namespace atelier
