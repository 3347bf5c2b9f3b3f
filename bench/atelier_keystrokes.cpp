// The Atelier with long expressions: the time of one keystroke in the
// expression (the edit, the recalculation, the colours, the stack panel's
// rows in view, and the repaint of the window), and what it is made of.
//   atelier_keystrokes [TOKENS...]      (by default 1000 10000 100000)
// With --trace, a keystroke in the README's W2 with the panel Tracé in front:
// handled and painted, and until its curve is drawn (sampled on the window's
// thread when that fits in a frame, else on the panel's worker).
//   atelier_keystrokes --trace [POINTS...]   (by default 2000 100000)
// Run it on a display (bench/atelier.sh starts one under Xvfb).
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "AtelierWindow.h"
#if POLONAISE_ATELIER_TRACE
#include <QSignalSpy>

#include "TracePanel.h"
#endif
#include "Calculation.h"
#include "StepModel.h"
#include "TokenField.h"
#include "common/Startup.h"

namespace {

// "1 1 + 1 + ...": Tokens tokens, valid, so that every keystroke compiles and
// runs the whole of it.
QString LongExpression(int tokens) {
  QString text = QStringLiteral("1");
  text.reserve(tokens * 4);
  for (int t = 1; t + 1 < tokens; t += 2) text += QStringLiteral(" 1 +");
  return text;
}

double ProcessMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void Settle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

struct Figures {
  double median, worst;
};

Figures Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[v.size() * 9 / 10]};
}

// An Atelier on settings and a history of its own, shown and exposed.
struct ShownWindow {
  QTemporaryDir dir;
  atelier::TAtelierWindow window{std::make_unique<atelier::TSettings>(dir.filePath(QStringLiteral("a.ini"))),
                                 dir.filePath(QStringLiteral("h.tsv"))};
  ShownWindow() {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "window not exposed\n");
  }
};

void Measure(int tokens) {
  const QString text = LongExpression(tokens);
  ShownWindow shown;
  atelier::TAtelierWindow& window = shown.window;
  auto* field = window.findChild<atelier::TTokenField*>(QStringLiteral("expression"));
  auto* stack = window.findChild<QTableView*>(QStringLiteral("pile"));
  auto* steps = static_cast<atelier::TStepModel*>(stack->model());
  field->setFocus();
  field->ReplaceText(text);
  QTest::keyClick(field, Qt::Key_End);
  Settle();
  QTest::qWait(200);

  // A keystroke: a blank typed at the end, then taken back, each handled and
  // painted; the panel's rows are filled in the same pass up to EagerTokens.
  // The wall-clock time, and the processor time this program spent on it
  // (which a busy machine does not stretch).
  std::vector<double> keystroke, processor;
  for (int i = 0; i < 60; ++i) {
    QElapsedTimer t;
    const double before = ProcessMs();
    t.start();
    QTest::keyClick(field, i % 2 ? Qt::Key_Backspace : Qt::Key_Space);
    Settle();
    keystroke.push_back(static_cast<double>(t.nsecsElapsed()) * 1e-6);
    processor.push_back(ProcessMs() - before);
  }
  // Its parts: the recalculation alone; the repaint of the expression field
  // (tokens coloured); the repaint of the stack panel with its rows in view.
  std::vector<double> recalculation, fieldPaint, panelPaint, panelFill;
  for (int i = 0; i < 15; ++i) {
    atelier::TCalculation c;
    QElapsedTimer t;
    t.start();
    c.Calculate(field->text(), QStringLiteral("x y"), QStringLiteral("2 24"), atelier::TOptions());
    recalculation.push_back(static_cast<double>(t.nsecsElapsed()) * 1e-6);
    t.restart();
    field->repaint();
    fieldPaint.push_back(static_cast<double>(t.nsecsElapsed()) * 1e-6);
    // The panel's rows in view, worked out from scratch for a new calculation.
    steps->SetCalculation(field->text(), &c, false);
    stack->scrollToBottom();
    t.restart();
    stack->viewport()->repaint();
    panelPaint.push_back(static_cast<double>(t.nsecsElapsed()) * 1e-6);
    t.restart();
    steps->FillPending(); // beyond EagerTokens: what the pause after typing costs
    panelFill.push_back(static_cast<double>(t.nsecsElapsed()) * 1e-6);
  }
  const Figures k = Of(keystroke), c = Of(processor), r = Of(recalculation), f = Of(fieldPaint), p = Of(panelPaint),
                l = Of(panelFill);
  std::printf("%7d tokens (%7lld characters): keystroke %6.2f ms (90%% %6.2f), processor %6.2f ms (90%% %6.2f) | "
              "recalculation %6.2f | expression painted %5.2f | panel painted %5.2f | panel rows after a pause %5.2f\n",
              tokens, static_cast<long long>(text.size()), k.median, k.worst, c.median, c.worst, r.median, f.median,
              p.median, tokens > atelier::TStepModel::EagerTokens ? l.median : 0.0);
  std::fflush(stdout);
}

#if POLONAISE_ATELIER_TRACE
void MeasureTrace(int points) {
  ShownWindow shown;
  atelier::TAtelierWindow& window = shown.window;
  auto* field = window.findChild<atelier::TTokenField*>(QStringLiteral("expression"));
  auto* trace = window.findChild<trace::TracePanel*>();
  window.findChild<QDockWidget*>(QStringLiteral("panneauTrace"))->raise(); // the plot in front, as Alt+4 does
  trace->SetPointCount(points);
  field->setFocus();
  field->ReplaceText(QStringLiteral("3 y + ln 10 y ± / exp x sin * x 1 + y y * x x * + / - +"));
  QTest::keyClick(field, Qt::Key_End);
  Settle();
  QTest::qWait(500);

  // A keystroke changes the text, so the curve is sampled again: "1" and "2"
  // typed in turn over the last constant's place would do the same.
  std::vector<double> keystroke, drawn;
  int onWorker = 0;
  for (int i = 0; i < 40; ++i) {
    QSignalSpy sampled(trace, &trace::TracePanel::Sampled);
    QElapsedTimer t;
    t.start();
    QTest::keyClick(field, i % 2 ? Qt::Key_Backspace : Qt::Key_Space);
    Settle();
    keystroke.push_back(static_cast<double>(t.nsecsElapsed()) * 1e-6);
    if (trace->Pending()) {
      ++onWorker;
      if (!sampled.wait(10000)) std::fprintf(stderr, "no curve\n");
      Settle();
    }
    drawn.push_back(static_cast<double>(t.nsecsElapsed()) * 1e-6);
    QTest::qWait(20);
  }
  const Figures k = Of(keystroke), d = Of(drawn);
  std::printf("%7d points (%zu sampled): keystroke %6.2f ms (90%% %6.2f) | curve drawn %6.2f ms (90%% %6.2f) | "
              "%d of 40 sampled on the worker\n",
              points, trace->CurrentSamples() ? trace->CurrentSamples()->Size() : 0, k.median, k.worst, d.median,
              d.worst, onWorker);
  std::fflush(stdout);
}
#endif

} // namespace

int main(int argc, char* argv[]) {
  KeepFreedMemoryForReuse();
  QApplication app(argc, argv);
  const bool plot = argc > 1 && QByteArray(argv[1]) == "--trace";
  std::vector<int> sizes;
  for (int i = plot ? 2 : 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (plot) {
#if POLONAISE_ATELIER_TRACE
    if (sizes.empty()) sizes = {2000, 100000};
    std::printf("W2 with the panel Trac\xC3\xA9 in front; ms, median and 90th percentile of 40 keystrokes\n");
    for (int n : sizes) MeasureTrace(n);
    return 0;
#else
    std::fprintf(stderr, "built without the plot\n");
    return 1;
#endif
  }
  if (sizes.empty()) sizes = {1000, 10000, 100000};
  std::printf("ms, median and 90th percentile of 60 keystrokes; the parts are medians of 15\n");
  for (int n : sizes) Measure(n);
  return 0;
}
