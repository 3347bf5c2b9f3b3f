// The plot of the README's W2 over x (y = 2.5), as a keystroke redraws it:
// compiling the changed expression, sampling it (2,000 or 100,000 evenly
// spaced points, refined) and drawing it into an 800 x 500 image, apart and
// together; and the panel Tracé itself, from a changed input to its widget
// painted offscreen. Runs on the offscreen platform unless told otherwise.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "Export.h"
#include "PlotRenderer.h"
#include "Sampler.h"
#include "TracePanel.h"

namespace {

using namespace trace;
using frontend::Function;
using frontend::FunctionInput;

const char* const kW2 = "3 y + ln 10 y ± / exp x sin * x 1 + y y * x x * + / - +";
// The expression a keystroke before (a 2 typed over the 1): another program.
const char* const kW2Before = "3 y + ln 10 y ± / exp x sin * x 2 + y y * x x * + / - +";

FunctionInput W2(bool before) { return {before ? kW2Before : kW2, "x y", "0 2.5", 0, false}; }

SamplingOptions Options(benchmark::State& state) {
  SamplingOptions options;
  options.count = static_cast<int>(state.range(0));
  options.widthPx = 700;
  options.heightPx = 430;
  return options;
}

PlotScene SceneOf(std::shared_ptr<const Samples> samples) {
  PlotScene scene;
  scene.x = {-10, 10};
  scene.y = samples->yRange;
  scene.title = kW2;
  scene.variable = "x";
  scene.curves = {{kW2, 0, std::move(samples)}};
  return scene;
}

void Report(benchmark::State& state, std::size_t points) {
  state.counters["points"] = static_cast<double>(points);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Sample(benchmark::State& state) {
  Function f;
  f.Prepare(W2(false));
  const SamplingOptions options = Options(state);
  std::size_t points = 0;
  for (auto _ : state) {
    const Samples s = Sample(f, -10, 10, options);
    points = s.Size();
    benchmark::DoNotOptimize(s.ys.data());
  }
  Report(state, points);
}

void BM_Draw(benchmark::State& state) {
  Function f;
  f.Prepare(W2(false));
  const PlotScene scene = SceneOf(std::make_shared<Samples>(Sample(f, -10, 10, Options(state))));
  QImage image(800, 500, QImage::Format_ARGB32_Premultiplied);
  const QPalette palette;
  for (auto _ : state) {
    QPainter painter(&image);
    DrawPlot(painter, QRectF(0, 0, 800, 500), scene, palette);
  }
  Report(state, scene.curves[0].samples->Size());
}

// A keystroke: compile the new text, sample, draw.
void BM_Keystroke(benchmark::State& state) {
  QImage image(800, 500, QImage::Format_ARGB32_Premultiplied);
  const QPalette palette;
  const SamplingOptions options = Options(state);
  bool before = false;
  std::size_t points = 0;
  for (auto _ : state) {
    Function f;
    f.Prepare(W2(before = !before));
    auto samples = std::make_shared<Samples>(Sample(f, -10, 10, options));
    points = samples->Size();
    QPainter painter(&image);
    DrawPlot(painter, QRectF(0, 0, 800, 500), SceneOf(std::move(samples)), palette);
  }
  Report(state, points);
}

// The panel: a changed input sampled on the window's thread, then the widget
// painted as the screen would be.
void BM_PanelKeystroke(benchmark::State& state) {
  TracePanel panel;
  panel.resize(900, 560);
  panel.SetPointCount(static_cast<int>(state.range(0)));
  panel.SetSynchronousBudget(1e9);
  panel.show();
  QCoreApplication::processEvents();
  QImage image(panel.Plot()->size(), QImage::Format_ARGB32_Premultiplied);
  bool before = false;
  for (auto _ : state) {
    before = !before;
    panel.SetInput(before ? kW2Before : kW2, "x y", "0 2.5");
    panel.Plot()->render(&image);
  }
  Report(state, panel.CurrentSamples()->Size());
}

BENCHMARK(BM_Sample)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelKeystroke)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
