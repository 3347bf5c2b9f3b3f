#include "TracePanels.h"

#include <QDockWidget>

#include "AtelierWindow.h"

#if POLONAISE_ATELIER_TRACE

#include <QAction>
#include <QTableView>

#include "Export.h"
#include "TablePanel.h"
#include "TracePanel.h"

namespace atelier {

// The window is the QObject parent and deletes this object with itself, so the pointer Build
// returns is not the caller's to delete.
TTracePanels::TTracePanels(TAtelierWindow& window) : QObject(&window) {}

TTracePanels* TTracePanels::Build(TAtelierWindow& window, QDockWidget* beside) {
  auto* panels = new TTracePanels(window);
  panels->FPlot = new trace::TracePanel(&window);
  panels->FTable = new trace::TablePanel(&window);
  // Pinning, going back to the range and exporting the picture answer their
  // keys from the inputs too, while the plot is shown: a curve is pinned
  // right after typing it. Exporting the values stays each panel's own
  // (Ctrl+Maj+E in either).
  for (QAction* a : panels->FPlot->actions())
    if (a->objectName() != QLatin1String("exporter valeurs")) a->setShortcutContext(Qt::WindowShortcut);
  panels->FPlotDock =
      window.AddPanel(QStringLiteral("panneauTrace"), QStringLiteral("Tracé"), panels->FPlot, Qt::RightDockWidgetArea,
                      QKeySequence(Qt::ALT | Qt::Key_4), panels->FPlot->Plot());
  panels->FTableDock =
      window.AddPanel(QStringLiteral("panneauTableau"), QStringLiteral("Tableau"), panels->FTable,
                      Qt::RightDockWidgetArea, QKeySequence(Qt::ALT | Qt::Key_5), panels->FTable->View());
  window.tabifyDockWidget(beside, panels->FPlotDock);
  window.tabifyDockWidget(panels->FPlotDock, panels->FTableDock);
  // Nothing is sampled before the plot is in sight, not even what the
  // settings restore.
  panels->FPlot->SetShown(false);
  connect(panels->FPlotDock, &QDockWidget::visibilityChanged, panels, [panels](bool visible) {
    panels->FPlotShown = visible;
    panels->Feed();
    panels->FPlot->SetShown(visible);
  });
  connect(panels->FTableDock, &QDockWidget::visibilityChanged, panels, [panels](bool visible) {
    panels->FTableShown = visible;
    panels->Feed();
  });
  return panels;
}

void TTracePanels::SetInputs(const QString& expression, const QString& names, const QString& values, bool extended) {
  FExpression = expression;
  FNames = names;
  FValues = values;
  FExtended = extended;
  FPlotStale = FTableStale = true;
  Feed();
}

void TTracePanels::Feed() {
  // With the plot shown and the table behind it, three calls of SetInputs feed the plot three
  // times and the table not at all; showing the table then gives it the third input alone.
  if (FPlotStale && FPlotShown) {
    FPlot->SetInput(FExpression, FNames, FValues, FExtended);
    FPlotStale = false;
  }
  if (FTableStale && FTableShown) {
    FTable->SetInput(FExpression, FNames, FValues, FExtended);
    FTableStale = false;
  }
}

// Goes to both panels at once, shown or not, so it needs no stale mark.
void TTracePanels::SetDecimalComma(bool on) {
  FPlot->SetDecimalComma(on);
  FTable->SetDecimalComma(on);
}

void TTracePanels::Restore(const TTraceState& state) {
  // Both panels take the inputs now, shown or not, to find the variables by
  // name; the plot is sampled only once in sight.
  FPlot->SetInput(FExpression, FNames, FValues, FExtended);
  FTable->SetInput(FExpression, FNames, FValues, FExtended);
  // Both are up to date now; a mark left set would make Feed send the same inputs again at the
  // next showing, after the restored choices.
  FPlotStale = FTableStale = false;
  // A saved variable that is no longer among the names gives -1, and the panel's own choice is
  // then left alone.
  if (const int v = trace::VariableIndex(FNames, state.Variable); v >= 0) FPlot->SetVariable(v);
  if (const int v = trace::VariableIndex(FNames, state.TableVariable); v >= 0) FTable->SetVariable(v);
  FPlot->SetRange(state.From, state.To);
  FPlot->SetPointCount(state.Points);
  FTable->SetGrid(state.Start, state.Step, state.Count);
}

// The counterpart of Restore. Variables are saved by name rather than index, so names put in
// another order do not select a different one.
TTraceState TTracePanels::State() const {
  TTraceState state;
  state.Variable = FPlot->VariableName();
  state.From = FPlot->Home().lo;
  state.To = FPlot->Home().hi;
  state.Points = FPlot->PointCount();
  state.TableVariable = FTable->VariableName();
  state.Start = FTable->Start();
  state.Step = FTable->Step();
  state.Count = FTable->Count();
  return state;
}

} // namespace atelier

#else // built without Qt SVG: no panels, and nothing below is ever called

namespace atelier {

TTracePanels::TTracePanels(TAtelierWindow& window) : QObject(&window) {}
// Callers must test the result for null before using it.
TTracePanels* TTracePanels::Build(TAtelierWindow&, QDockWidget*) { return nullptr; }
void TTracePanels::SetInputs(const QString&, const QString&, const QString&, bool) {}
void TTracePanels::Feed() {}
void TTracePanels::SetDecimalComma(bool) {}
void TTracePanels::Restore(const TTraceState&) {}
TTraceState TTracePanels::State() const { return {}; }

} // namespace atelier

#endif
