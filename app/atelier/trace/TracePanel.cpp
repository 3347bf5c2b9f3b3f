#include "TracePanel.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "Export.h"
#include "FlowLayout.h"

namespace trace {

namespace {

// What a sampling costs, in points times bytes of the expressions.
double Work(const PlotRequest& request) {
  // An expression counts for at least 16 bytes, so that a very short one is not predicted as
  // nearly free. A single 5-byte expression over 2000 points is 32000 units; at the initial
  // FSecondsPerUnit that predicts 2 ms, within the default budget of 8.
  double bytes = 0;
  for (const frontend::FunctionInput& input : request.inputs)
    bytes += static_cast<double>(std::max<std::size_t>(input.expression.size(), 16));
  // At least 1, because measured times are divided by this value.
  return std::max(1.0, static_cast<double>(request.options.count) * bytes);
}

QToolButton* Button(QAction* action) {
  auto* button = new QToolButton;
  button->setDefaultAction(action);
  // The ampersand marks the keyboard letter and would otherwise end up in the name given to screen
  // readers.
  button->setAccessibleName(QString(action->text()).remove(QLatin1Char('&')));
  return button;
}

} // namespace

TracePanel::TracePanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Tracé"));
  setAccessibleName(QStringLiteral("Tracé"));
  FPlot = new PlotWidget(this);
  FVariable = NewVariableBox();
  FFrom = NewNumberField(QStringLiteral("-10"), QStringLiteral("Début de l'intervalle"));
  FTo = NewNumberField(QStringLiteral("10"), QStringLiteral("Fin de l'intervalle"));
  FCount = new QSpinBox;
  FCount->setRange(1000, 1000000);
  FCount->setSingleStep(1000);
  FCount->setValue(2000);
  FCount->setAccessibleName(QStringLiteral("Nombre de points"));
  FStatus = NewStatusLabel(QStringLiteral("État du tracé"));

  // Has to come after FPlot is created, as one action is connected to it, and before the two loops
  // below, which go through the actions it adds.
  BuildActions();
  // A push button: its menu's arrow has room beside the text.
  auto* exportButton = new QPushButton(QStringLiteral("E&xporter"));
  exportButton->setAccessibleName(QStringLiteral("Exporter"));
  auto* menu = new QMenu(exportButton);
  // An action's object name decides its place: those starting with "exporter" go into this menu,
  // the others become buttons in the row of controls.
  for (QAction* a : actions())
    if (a->objectName().startsWith(QLatin1String("exporter"))) menu->addAction(a);
  exportButton->setMenu(menu);

  // Their letters differ from the window's and the table's: all can be shown
  // at once. On a narrow panel they go on to further lines.
  auto* controls = new FlowLayout;
  controls->addWidget(NewGroup({NewLabel(QStringLiteral("Va&riable"), FVariable), FVariable}));
  controls->addWidget(
      NewGroup({NewLabel(QStringLiteral("I&ntervalle de"), FFrom), FFrom, NewLabel(QStringLiteral("&à"), FTo), FTo}));
  controls->addWidget(NewGroup({NewLabel(QStringLiteral("&Points"), FCount), FCount}));
  for (QAction* a : actions())
    if (!a->objectName().startsWith(QLatin1String("exporter"))) controls->addWidget(Button(a));
  controls->addWidget(exportButton);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(FPlot, 1);
  layout->addWidget(FStatus);
  setTabOrder(FVariable, FFrom);
  setTabOrder(FFrom, FTo);
  setTabOrder(FTo, FCount);
  setTabOrder(FCount, FPlot);

  // The plot asks this for the value at the cursor. It uses FReader, not the sampler's engines, so
  // FReader must be prepared again whenever the expression, the variable or the decimal comma
  // changes.
  FPlot->SetReader([this](long double x, long double& y, QString& message) {
    std::string text;
    if (FReader.At(x, y, text)) return true;
    message = QString::fromStdString(text);
    return false;
  });
  connect(FPlot, &PlotWidget::ViewChanged, this, &TracePanel::Resample);
  connect(FVariable, &QComboBox::currentIndexChanged, this, [this] {
    FReader.Prepare(FInputs.Input(FVariable->currentIndex(), FDecimalComma));
    Resample();
  });
  connect(FCount, &QSpinBox::valueChanged, this, &TracePanel::Resample);
  connect(FFrom, &QLineEdit::editingFinished, this, &TracePanel::ReadRange);
  connect(FTo, &QLineEdit::editingFinished, this, &TracePanel::ReadRange);
  // With the panel as context, Qt runs this on the panel's thread, even for a signal emitted from
  // another one.
  connect(&FWorker, &SamplingWorker::Finished, this, [this](std::shared_ptr<const PlotResult> result) {
    // A matching generation also means that FPostedWork still belongs to this result, so the speed
    // computed below divides by the right amount.
    if (result->generation != FGeneration) return;
    FPending = false;
    FSecondsPerUnit = result->seconds / FPostedWork;
    Show(*result);
  });
  UpdateStatus();
}

TracePanel::~TracePanel() = default;

void TracePanel::BuildActions() {
  FPinAction =
      NewAction(this, QStringLiteral("Épin&gler"), QKeySequence(Qt::CTRL | Qt::Key_P), QStringLiteral("épingler"));
  FPinAction->setStatusTip(QStringLiteral("Garder la courbe pour la comparer aux suivantes (cinq au plus)"));
  connect(FPinAction, &QAction::triggered, this, &TracePanel::Pin);
  FUnpinAction = NewAction(this, QStringLiteral("Re&tirer les épinglées"),
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), QStringLiteral("retirer"));
  connect(FUnpinAction, &QAction::triggered, this, &TracePanel::Unpin);
  // Zooming by keys is the plot's own (+ and -): Ctrl++ and Ctrl+- are the
  // Atelier's, for the result's digits.
  QAction* home =
      NewAction(this, QStringLiteral("Recadrer"), QKeySequence(Qt::CTRL | Qt::Key_0), QStringLiteral("intervalle"));
  home->setToolTip(QStringLiteral("Revenir à l'intervalle choisi (Ctrl+0, ou Origine dans le tracé)"));
  home->setStatusTip(home->toolTip());
  connect(home, &QAction::triggered, FPlot, &PlotWidget::GoHome);
  QAction* image = NewAction(this, QStringLiteral("&Image PNG ou SVG…"), QKeySequence(Qt::CTRL | Qt::Key_E),
                             QStringLiteral("exporter image"));
  connect(image, &QAction::triggered, this, &TracePanel::ExportImageDialog);
  QAction* values = NewAction(this, QStringLiteral("&Valeurs CSV…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
                              QStringLiteral("exporter valeurs"));
  connect(values, &QAction::triggered, this, &TracePanel::ExportValuesDialog);
  FUnpinAction->setEnabled(false);
}

void TracePanel::SetInput(const QString& expression, const QString& names, const QString& values, bool extended) {
  if (!FInputs.Set(expression, names, values, extended)) return;
  FInputs.FillVariables(*FVariable);
  // Comes after the variable box is filled, since the index read here refers to the new list.
  FReader.Prepare(FInputs.Input(FVariable->currentIndex(), FDecimalComma));
  Resample();
}

void TracePanel::SetDecimalComma(bool on) {
  if (on == FDecimalComma) return;
  long double from = 0, to = 0;
  // Read under the old convention before the flag changes, and left as typed if either bound is
  // unreadable. Only the texts are rewritten: ReadRange is not called, so a zoomed view stays
  // where it is.
  const bool valid = ReadField(*FFrom, FDecimalComma, from) && ReadField(*FTo, FDecimalComma, to);
  FDecimalComma = on;
  if (valid) {
    WriteField(*FFrom, from, on);
    WriteField(*FTo, to, on);
  }
  FPlot->SetDecimalComma(on);
  FReader.Prepare(FInputs.Input(FVariable->currentIndex(), FDecimalComma));
  Resample();
}

bool TracePanel::SetRange(long double from, long double to) {
  // Written as a negation so that NaN is refused too, along with equal or reversed bounds.
  if (!(from < to) || !std::isfinite(from) || !std::isfinite(to)) return false;
  WriteField(*FFrom, from, FDecimalComma);
  WriteField(*FTo, to, FDecimalComma);
  // The range goes through the fields and is read back, so what the plot uses is what the fields
  // say.
  ReadRange();
  return true;
}

void TracePanel::ReadRange() {
  long double from = 0, to = 0;
  const bool fromOk = ReadField(*FFrom, FDecimalComma, from);
  const bool toOk = ReadField(*FTo, FDecimalComma, to);
  // The plot keeps its previous range and view while the fields are unreadable or reversed.
  if (!fromOk || !toOk || !(from < to)) {
    FStatus->setText(QStringLiteral("Intervalle illisible : il faut deux nombres, le premier plus petit"));
    return;
  }
  const Range range = Sane({from, to});
  // Leaving a field emits editingFinished even without a change, and this avoids a needless
  // sampling. Both tests matter: after a zoom the home range may be equal while the view differs,
  // and the same range entered again then brings the view back.
  if (range == FPlot->Home() && FPlot->ViewX() == range) return;
  FPlot->SetHome(range); // samples again
}

void TracePanel::SetPointCount(int count) { FCount->setValue(count); }

void TracePanel::SetVariable(int index) { FVariable->setCurrentIndex(index); }

QString TracePanel::VariableName() const { return FVariable->currentText(); }

int TracePanel::PointCount() const { return FCount->value(); }

PlotRequest TracePanel::Request() const {
  PlotRequest request;
  for (const Pinned& p : FPinned) request.inputs.push_back(p.input);
  request.inputs.push_back(FInputs.Input(FVariable->currentIndex(), FDecimalComma));
  if (FShowingLast) request.inputs.push_back(FLastInput); // sampled again for the view
  request.x = FPlot->ViewX();
  const Transform t = FPlot->Mapping();
  request.options.count = FCount->value();
  request.options.widthPx = t.width;
  request.options.heightPx = t.height;
  // Left empty in automatic mode, which lets the sampler choose the vertical range.
  if (!FPlot->AutomaticY()) request.options.yRange = FPlot->ViewY();
  return request;
}

void TracePanel::SetShown(bool shown) {
  FShown = shown;
  if (shown && FStale) Resample();
}

void TracePanel::Resample() {
  if (FInputs.Expression().trimmed().isEmpty()) {
    // Emptied: the last curve is forgotten, not left standing in.
    FLast.reset();
    FShowingLast = false;
  }
  // Out of sight, only a mark is left, however many changes arrive; SetShown then samples once,
  // with the inputs of that moment.
  if (!FShown) {
    FStale = true;
    return;
  }
  FStale = false;
  // Nothing to draw: the generation still advances, so that a sampling under way on the worker
  // cannot bring its curves back onto the emptied plot.
  if (FInputs.Expression().trimmed().isEmpty() && FPinned.empty()) {
    ++FGeneration;
    FWorker.Supersede(FGeneration);
    FPending = false;
    FCurrent.reset();
    FCurrentError.clear();
    FPlot->SetCurves({}, QString(), QString());
    UpdateStatus();
    return;
  }
  const PlotRequest request = Request();
  const double work = Work(request);
  ++FGeneration;
  // Predicted milliseconds against the budget. At the initial speed, 100000 points of a 32-byte
  // expression are 3.2 million units, or 200 ms, and go to the worker.
  if (FSecondsPerUnit * work * 1000 <= FBudgetMs) {
    // The worker may still be busy with an older request, which this result replaces.
    FWorker.Supersede(FGeneration);
    FPending = false;
    const PlotResult result = FSampler.Run(request);
    // Each finished sampling corrects the speed used for the next prediction, here as in the
    // worker's handler.
    FSecondsPerUnit = result.seconds / work;
    Show(result);
  } else {
    FWorker.Post(FGeneration, request); // the curves shown stay until it is done
    // Kept until the worker finishes, when the time it took is divided by it.
    FPostedWork = work;
    FPending = true;
    UpdateStatus();
  }
}

void TracePanel::Show(const PlotResult& result) {
  // The request's curves: the pinned ones, the current one, and the last
  // that compiled when it stood in for the current one.
  if (result.curves.empty()) return;
  // The pinned curves come first, so their number is the current curve's index; the bound keeps it
  // inside the result.
  const std::size_t current = std::min(FPinned.size(), result.curves.size() - 1);
  std::vector<PlotCurve> curves;
  Range pinnedY;
  for (std::size_t i = 0; i < current; ++i) {
    const CurveResult& c = result.curves[i];
    // A pinned curve without samples is left out of the drawing and of the common range.
    if (!c.samples) continue;
    const Range r = c.samples->yRange;
    pinnedY = pinnedY.Empty() ? r : Range{std::min(pinnedY.lo, r.lo), std::max(pinnedY.hi, r.hi)};
    curves.push_back({FPinned[i].name, FPinned[i].color, c.samples});
  }
  const CurveResult& c = result.curves[current];
  FCurrent = c.samples;
  FCurrentError = QString::fromStdString(c.error);
  FCurrentVariable = QString::fromStdString(c.variable);
  FShowingLast = false;
  if (FCurrent) {
    // These three are set together: the samples to draw, the input that lets Request sample them
    // again for another view, and the name to show beside them.
    FLast = FCurrent;
    FLastInput = FInputs.Input(FVariable->currentIndex(), FDecimalComma);
    FLastName = FInputs.Expression();
    curves.push_back({FInputs.Expression(), 0, FCurrent});
  } else if (FLast && !FCurrentError.isEmpty()) {
    if (current + 1 < result.curves.size() && result.curves[current + 1].samples)
      FLast = result.curves[current + 1].samples; // over the view asked for
    FShowingLast = true;
    curves.push_back({FLastName, 0, FLast, true});
  }
  // The vertical range is the current curve's (or the one standing in for
  // it): a pinned curve of another scale is clipped, not flattening it.
  const bool ownCurve = FCurrent || FShowingLast;
  FPlot->SetAutomaticY(ownCurve ? curves.back().samples->yRange : pinnedY);
  FPlot->SetCurves(std::move(curves), FInputs.Expression(), FCurrentVariable);
  UpdateStatus();
  emit Sampled();
}

QString TracePanel::StatusText() const { return FStatus->text(); }

void TracePanel::UpdateStatus() {
  FPinAction->setEnabled(FCurrent && PinnedCount() < kMaxPinned);
  FUnpinAction->setEnabled(PinnedCount() > 0);
  QString text;
  // In order of precedence: a sampling under way hides an earlier error, and an error hides the
  // point count. With none of these the line is empty.
  if (FPending) {
    text = QStringLiteral("Calcul en cours…");
  } else if (!FCurrentError.isEmpty()) {
    text = FCurrentError;
    if (FShowingLast) text += QStringLiteral(" ; estompée, la dernière courbe calculée : ") + FLastName;
  } else if (FCurrent) {
    text = QStringLiteral("%1 points").arg(FCurrent->Size());
    // The message is inserted last, so that a percent sign with a digit in it is not taken for a
    // placeholder.
    if (FCurrent->failed > 0)
      text += QStringLiteral(", %1 en erreur ; la première : %2")
                  .arg(FCurrent->failed)
                  .arg(QString::fromStdString(FCurrent->FirstError()));
  }
  FStatus->setText(text);
}

bool TracePanel::Pin() {
  if (!FCurrent || PinnedCount() >= kMaxPinned) return false;
  // The lowest colour no pinned curve has.
  int color = 1;
  while (std::any_of(FPinned.begin(), FPinned.end(), [&](const Pinned& p) { return p.color == color; })) ++color;
  // Keeps the input with the variable and decimal convention of this moment, so later edits do not
  // alter the pinned curve, while each request can still sample it for a new view.
  FPinned.push_back({FInputs.Input(FVariable->currentIndex(), FDecimalComma), FInputs.Expression(), color});
  Resample();
  return true;
}

void TracePanel::Unpin() {
  FPinned.clear();
  // Samples again even though curves were only removed; with a blank expression this empties the
  // plot.
  Resample();
}

bool TracePanel::ExportImage(const QString& file, QString& error) const {
  PlotScene scene = FPlot->Scene();
  // The scene is a copy, so hiding the cursor and the selection band here does not affect the
  // screen.
  scene.cursor.shown = false;
  scene.band = QRectF();
  // Each dimension is raised on its own: a plot of 300 by 400 is exported as 480 by 400.
  const QSize size = FPlot->size().expandedTo(QSize(480, 300));
  return ExportPlotImage(file, scene, size, FPlot->palette(), error);
}

bool TracePanel::ExportValues(const QString& file, QString& error) const {
  if (!FCurrent) {
    error = QStringLiteral("aucune courbe à exporter");
    return false;
  }
  return ExportSamplesCsv(file, *FCurrent, FCurrentVariable, FInputs.Expression(), FDecimalComma, error);
}

void TracePanel::ExportImageDialog() {
  const QString file =
      QFileDialog::getSaveFileName(this, QStringLiteral("Exporter le tracé"), QStringLiteral("trace.png"),
                                   QStringLiteral("Image PNG (*.png);;Image SVG (*.svg)"));
  QString error;
  // An empty name means the dialog was cancelled. An error stays in the status line until the next
  // update replaces it.
  if (!file.isEmpty() && !ExportImage(file, error)) FStatus->setText(error);
}

void TracePanel::ExportValuesDialog() {
  const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Exporter les valeurs"),
                                                    QStringLiteral("trace.csv"), QStringLiteral("CSV (*.csv)"));
  QString error;
  if (!file.isEmpty() && !ExportValues(file, error)) FStatus->setText(error);
}

} // namespace trace
