// The panel "Tracé": the current expression drawn over one of its variables,
// redrawn on every change of the window's inputs, up to five curves pinned
// beside it for comparison, exports of the drawing and of its points. While
// the expression does not compile (every other keystroke, in reverse
// Polish), the last curve that did stays drawn, dimmed; the vertical range
// follows the current curve, the pinned ones clipped to it.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "CurveSampling.h"
#include "PanelInputs.h"
#include "PlotWidget.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace trace {

class TracePanel : public QWidget {
  Q_OBJECT

public:
  static constexpr int kMaxPinned = 5;

  explicit TracePanel(QWidget* parent = nullptr);
  ~TracePanel() override;

  // The window's inputs; the curve follows them.
  // Extended: the expression is read in the extended language.
  void SetInput(const QString& expression, const QString& names, const QString& values, bool extended = false);
  void SetDecimalComma(bool on);
  // The range [From, To] the plot shows and Home goes back to; false when empty.
  bool SetRange(long double from, long double to);
  void SetPointCount(int count);
  void SetVariable(int index);
  // What a person chose, to be remembered: the variable (by name), the
  // range and the number of points.
  QString VariableName() const;
  Range Home() const noexcept { return FPlot->Home(); }
  int PointCount() const;
  // How long a sampling may take on the window's thread; a longer one (as
  // the last ones' speed predicts, by points and length of expressions) goes
  // to the worker.
  void SetSynchronousBudget(double milliseconds) { FBudgetMs = milliseconds; }
  // Whether the panel is in sight (a tab behind another is not, although Qt
  // counts it visible): out of sight it samples nothing, and once shown it
  // samples what it was given meanwhile. In sight until told otherwise.
  void SetShown(bool shown);
  bool Shown() const noexcept { return FShown; }

  // Pins the current curve (false when it has none or five are pinned).
  bool Pin();
  void Unpin();
  int PinnedCount() const noexcept { return static_cast<int>(FPinned.size()); }

  PlotWidget* Plot() const noexcept { return FPlot; }
  std::shared_ptr<const Samples> CurrentSamples() const { return FCurrent; }
  // The last curve that compiled, drawn dimmed while the expression does not; else null.
  std::shared_ptr<const Samples> LastSamples() const { return FShowingLast ? FLast : nullptr; }
  QString StatusText() const;
  bool Pending() const noexcept { return FPending; } // a sampling runs on the worker

  bool ExportImage(const QString& file, QString& error) const;
  bool ExportValues(const QString& file, QString& error) const;

signals:
  // New curves are shown.
  void Sampled();

private:
  struct Pinned {
    frontend::FunctionInput input;
    QString name;
    int color;
  };

  void BuildActions();
  void Resample();
  void Show(const PlotResult& result);
  void UpdateStatus();
  void ReadRange();
  void ExportImageDialog();
  void ExportValuesDialog();
  PlotRequest Request() const;

  PanelInputs FInputs;
  bool FDecimalComma = false;
  std::vector<Pinned> FPinned;
  std::shared_ptr<const Samples> FCurrent;
  QString FCurrentError;
  QString FCurrentVariable;
  frontend::Function FReader; // the cursor's f(x), on this thread
  // The last curve that compiled, and whether it stands in for the current one.
  std::shared_ptr<const Samples> FLast;
  frontend::FunctionInput FLastInput;
  QString FLastName;
  bool FShowingLast = false;

  CurveSampler FSampler; // this thread's engines
  SamplingWorker FWorker;
  std::uint64_t FGeneration = 0;
  bool FPending = false;
  bool FShown = true;
  bool FStale = false; // a sampling put off while out of sight
  double FBudgetMs = 8;
  // From the last sampling: the time per point and per byte of the
  // expressions, so that a far longer expression is not predicted as fast.
  double FSecondsPerUnit = 1e-6 / 16;
  double FPostedWork = 0; // the units of the sampling on the worker

  PlotWidget* FPlot;
  QComboBox* FVariable;
  QLineEdit* FFrom;
  QLineEdit* FTo;
  QSpinBox* FCount;
  QLabel* FStatus;
  QAction* FPinAction;
  QAction* FUnpinAction;
};

} // namespace trace
