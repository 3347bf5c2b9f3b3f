// The panels "Tracé" (the expression drawn over one of its variables) and
// "Tableau" (its table of values) in the Atelier's window: fed with the
// window's inputs and its decimal comma, their choices kept in its settings.
// A hidden panel costs nothing per keystroke: it catches up when shown.
#pragma once

#include <QObject>
#include <QString>

#include "Settings.h"

class QDockWidget;

namespace trace {
class TracePanel;
class TablePanel;
} // namespace trace

namespace atelier {

class TAtelierWindow;

class TTracePanels : public QObject {
  Q_OBJECT

public:
  // Adds both panels to Window (Alt+4 and Alt+5), tabbed with Beside; null
  // when the Atelier is built without them (no Qt SVG).
  static TTracePanels* Build(TAtelierWindow& window, QDockWidget* beside);

  // The window's inputs and language, on every change.
  void SetInputs(const QString& expression, const QString& names, const QString& values, bool extended);
  void SetDecimalComma(bool on);
  // The choices kept from the last run, once the inputs are set.
  void Restore(const TTraceState& state);
  TTraceState State() const;

  trace::TracePanel* Trace() const noexcept { return FPlot; }
  trace::TablePanel* Table() const noexcept { return FTable; }
  QDockWidget* TraceDock() const noexcept { return FPlotDock; }
  QDockWidget* TableDock() const noexcept { return FTableDock; }

private:
  explicit TTracePanels(TAtelierWindow& window);
  // Gives the inputs to the panels shown that do not have them yet.
  void Feed();

  trace::TracePanel* FPlot = nullptr;
  trace::TablePanel* FTable = nullptr;
  QDockWidget* FPlotDock = nullptr;
  QDockWidget* FTableDock = nullptr;
  QString FExpression, FNames, FValues;
  bool FExtended = false;
  bool FPlotStale = true, FTableStale = true;
  // Whether each panel is in sight: a tab behind another stays "visible" to
  // Qt, moved out of the window, so the docks' signals tell.
  bool FPlotShown = false, FTableShown = false;
};

} // namespace atelier
