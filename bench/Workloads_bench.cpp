// Three workloads compiled and run by the engine, next to muparser (double,
// when the package is there) and a hand-written long double function (the
// floor). The engine's results are checked against the step-by-step run.
//   W1  the window's initial expression
//   W2  ((x*x + y*y)/(x + 1)) - sin(x)*exp(-y/10) + ln(y + 3)
//   W3  the sum of (x + k)*(y - k) for k = 1 .. 200
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

#include <polonaise/Polonaise_inverse.h>

#ifdef POLONAISE_HAVE_MUPARSER
#include <muParser.h>
#endif
#ifdef POLONAISE_HAVE_FPARSER
#include <fparser.hh>
#endif

using polonaise::TPolonaise_inverse;

namespace {

constexpr long double kX = 2, kY = 24;

struct Workload {
  std::string postfix; // the engine's language: "x a /" is a / x
  std::string infix;   // muparser's
  long double (*floor)(long double x, long double y);
  long double (*floorPtr)(const long double* values); // the same, reading (x, y) through a pointer
};

long double W1Floor(long double, long double y) { return (312 / (y + 2) - 6) + 12; }
long double W2Floor(long double x, long double y) {
  return (((x * x + y * y) / (x + 1)) - std::sin(x) * std::exp(-y / 10)) + std::log(y + 3);
}
long double W3Floor(long double x, long double y) {
  long double s = (x + 1) * (y - 1);
  for (int k = 2; k <= 200; ++k) s = (x + k) * (y - k) + s;
  return s;
}
// A floor with the engine call's shape: the values read where the caller
// keeps them, through a pointer, by a function that is not inlined.
template <long double (*Floor)(long double, long double)>
[[gnu::noinline]] long double ThroughPointer(const long double* values) {
  return Floor(values[0], values[1]);
}

std::string W3Postfix() {
  std::string e;
  for (int k = 1; k <= 200; ++k) {
    const std::string n = std::to_string(k);
    e += n + " y - " + n + " x + *" + (k > 1 ? " + " : " ");
  }
  return e;
}

std::string W3Infix() {
  std::string e;
  for (int k = 200; k >= 1; --k) {
    const std::string n = std::to_string(k);
    e += "(x+" + n + ")*(y-" + n + ")" + (k > 1 ? "+" : "");
  }
  return e;
}

const Workload kWorkloads[] = {
    {"6 y 2 + 312 / - 12 +", "312/(y+2)-6+12", W1Floor, ThroughPointer<W1Floor>},
    {"3 y + ln 10 y \xB1 / exp x sin * x 1 + y y * x x * + / - +", "((x*x+y*y)/(x+1))-sin(x)*exp(-y/10)+ln(y+3)",
     W2Floor, ThroughPointer<W2Floor>},
    {W3Postfix(), W3Infix(), W3Floor, ThroughPointer<W3Floor>},
};

// The floor as a caller that binds values pays for it: the values read
// where they were just stored, and passed in memory to a function that is
// not inlined.
[[gnu::noinline]] long double CallFloor(long double (*floor)(long double, long double), const long double* bound) {
  return floor(bound[0], bound[1]);
}

// Run as it comes (machine code once the runs pay for it), then with machine
// code from the start, and with the fused form only.
// The workload of the benchmark's argument compiled on engine, in mode.
const Workload& Prepare(benchmark::State& state, TPolonaise_inverse& engine, TPolonaise_inverse::TNativeMode mode) {
  const Workload& w = kWorkloads[state.range(0)];
  engine.SetNativeMode(mode);
  engine.FRaiseLevel = 0;
  if (!engine.Compile(w.postfix, "x y")) state.SkipWithError("does not compile");
  return w;
}

void EngineRun(benchmark::State& state, TPolonaise_inverse::TNativeMode mode) {
  TPolonaise_inverse engine;
  const Workload& w = Prepare(state, engine, mode);
  engine.BindValues()[0] = kX;
  engine.BindValues()[1] = kY;
  const polonaise::TExtended stepwise = engine.RunSteps();
  const polonaise::TExtended run = engine.Run();
  if (std::memcmp(&stepwise, &run, 10) != 0) state.SkipWithError("result differs from the step run");
  if (run != w.floor(kX, kY)) std::fprintf(stderr, "note: W%d differs from the floor\n", int(state.range(0)) + 1);
  for (auto _ : state) benchmark::DoNotOptimize(engine.Run());
}
void BM_EngineRun(benchmark::State& state) { EngineRun(state, TPolonaise_inverse::TNativeMode::WhenItPays); }
BENCHMARK(BM_EngineRun)->DenseRange(0, 2)->ArgName("W");
void BM_EngineRunNative(benchmark::State& state) { EngineRun(state, TPolonaise_inverse::TNativeMode::Always); }
BENCHMARK(BM_EngineRunNative)->DenseRange(0, 2)->ArgName("W");
void BM_EngineRunFused(benchmark::State& state) { EngineRun(state, TPolonaise_inverse::TNativeMode::Off); }
BENCHMARK(BM_EngineRunFused)->DenseRange(0, 2)->ArgName("W");

void BM_EngineRunSteps(benchmark::State& state) {
  TPolonaise_inverse engine;
  engine.Compile(kWorkloads[state.range(0)].postfix, "x y");
  engine.BindValues()[0] = kX;
  engine.BindValues()[1] = kY;
  for (auto _ : state) benchmark::DoNotOptimize(engine.RunSteps());
}
BENCHMARK(BM_EngineRunSteps)->DenseRange(0, 2)->ArgName("W");

void BM_EngineCompile(benchmark::State& state) {
  const std::string& text = kWorkloads[state.range(0)].postfix;
  for (auto _ : state) {
    TPolonaise_inverse engine;
    benchmark::DoNotOptimize(engine.Compile(text, "x y"));
  }
}
BENCHMARK(BM_EngineCompile)->DenseRange(0, 2)->ArgName("W");

void BM_Floor(benchmark::State& state) {
  const Workload& w = kWorkloads[state.range(0)];
  long double x = kX, y = kY;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
    benchmark::DoNotOptimize(w.floor(x, y));
  }
}
BENCHMARK(BM_Floor)->DenseRange(0, 2)->ArgName("W");

#ifdef POLONAISE_HAVE_MUPARSER
void BM_MuparserEval(benchmark::State& state) {
  double x = kX, y = kY;
  mu::Parser parser;
  parser.DefineVar("x", &x);
  parser.DefineVar("y", &y);
  parser.SetExpr(kWorkloads[state.range(0)].infix);
  parser.Eval();
  for (auto _ : state) benchmark::DoNotOptimize(parser.Eval());
}
BENCHMARK(BM_MuparserEval)->DenseRange(0, 2)->ArgName("W");

void BM_MuparserCompile(benchmark::State& state) {
  double x = kX, y = kY;
  for (auto _ : state) {
    mu::Parser parser;
    parser.DefineVar("x", &x);
    parser.DefineVar("y", &y);
    parser.SetExpr(kWorkloads[state.range(0)].infix);
    benchmark::DoNotOptimize(parser.Eval()); // muparser compiles on the first evaluation
  }
}
BENCHMARK(BM_MuparserCompile)->DenseRange(0, 2)->ArgName("W");
#endif

#ifdef POLONAISE_HAVE_FPARSER
// muparser's text in fparser's language, whose natural logarithm is log.
std::string FparserText(std::string text) {
  for (std::size_t at; (at = text.find("ln(")) != std::string::npos;) text.replace(at, 2, "log");
  return text;
}
#endif

// Every engine side by side: batches of 1,024 evaluations of each, taken in
// turn on the same changing (x, y) pairs, so that all see the same machine at
// the same moment (a shared virtual machine drifts by tens of per cent within
// a second). Counters, ns per evaluation:
//   floor       the hand-written function
//   call        the same, each pair stored first as run's pairs are, then
//               passed as long double parameters (in memory, by the ABI)
//               to the out-of-line function: the per-call floor
//   floor_ptr   the same function reading each pair where it lies, through
//               a pointer, out of line: the floor of the engine call's shape
//   rows        Run over the rows, machine code (read in place)
//   run         Run on values stored into BindValues() first, machine code
//   run_values  Run on each pair where it lies (Run(values)), machine code
//   rows_1      Run over the rows one row a call, machine code
//   fused       Run over the rows, fused form
//   steps       RunSteps on values stored into BindValues()
//   muparser    Eval on variables stored first (double)
//   fparser     Eval on a pointer to the pair (double), when built with it
// and rows_ratio, rows / floor, run_ratio, run / call, and values_ratio,
// run_values / floor_ptr.
void BM_SideBySide(benchmark::State& state) {
  using Mode = TPolonaise_inverse::TNativeMode;
  TPolonaise_inverse native, fused;
  const Workload& w = Prepare(state, native, Mode::Always);
  Prepare(state, fused, Mode::Off);
  constexpr int kPairs = 1024;
  // (TExtended: long double, or the software type in a build on it)
  static polonaise::TExtended rows[kPairs][2], results[kPairs];
  for (int i = 0; i < kPairs; ++i) {
    rows[i][0] = 1.5L + static_cast<long double>(i % 37) / 8;
    rows[i][1] = 20.0L + static_cast<long double>(i % 53) / 4;
  }
  const std::span<const polonaise::TExtended> all(&rows[0][0], 2 * kPairs);
  const auto values = native.BindValues();
  // The per-call floor's bound values: stored as run's are, in memory.
  static long double bound[2];
#ifdef POLONAISE_HAVE_MUPARSER
  double x = 0, y = 0;
  mu::Parser parser;
  parser.DefineVar("x", &x);
  parser.DefineVar("y", &y);
  parser.SetExpr(w.infix);
  parser.Eval();
#endif
#ifdef POLONAISE_HAVE_FPARSER
  FunctionParser fparser;
  if (fparser.Parse(FparserText(w.infix), "x,y") >= 0) state.SkipWithError("fparser does not parse");
  static double pairs[kPairs][2];
  for (int i = 0; i < kPairs; ++i)
    for (int j = 0; j < 2; ++j) pairs[i][j] = static_cast<double>(rows[i][j]);
#endif
  using Clock = std::chrono::steady_clock;
  enum { Floor, Call, FloorPtr, Rows, Run, RunValues, RowsOne, Fused, Steps, Muparser, Fparser, Count };
  Clock::duration spent[Count] = {};
  const auto timed = [&](int which, auto&& batch) {
    const auto t0 = Clock::now();
    batch();
    spent[which] += Clock::now() - t0;
    benchmark::DoNotOptimize(results);
  };
  // Each pair stored into bound values (the engine's, or the floor's), then run.
  const auto eachBound = [&](auto* to, auto run) {
    using T = std::remove_pointer_t<decltype(to)>;
    for (int i = 0; i < kPairs; ++i) {
      to[0] = static_cast<T>(rows[i][0]);
      to[1] = static_cast<T>(rows[i][1]);
      results[i] = run();
    }
  };
  std::int64_t evaluations = 0;
  for (auto _ : state) {
    timed(Floor, [&] {
      for (int i = 0; i < kPairs; ++i)
        results[i] = w.floor(static_cast<long double>(rows[i][0]), static_cast<long double>(rows[i][1]));
    });
    timed(Call, [&] { eachBound(bound, [&] { return CallFloor(w.floor, bound); }); });
    timed(FloorPtr, [&] {
      for (int i = 0; i < kPairs; ++i) results[i] = w.floorPtr(rows[i]);
    });
    timed(Rows, [&] { native.Run(all, results); });
    timed(Run, [&] { eachBound(values.data(), [&] { return native.Run(); }); });
    timed(RunValues, [&] {
      for (int i = 0; i < kPairs; ++i) results[i] = native.Run(std::span<const long double>(rows[i]));
    });
    timed(RowsOne, [&] {
      for (int i = 0; i < kPairs; ++i) native.Run(std::span<const long double>(rows[i]), std::span(results + i, 1));
    });
    timed(Fused, [&] { fused.Run(all, results); });
    timed(Steps, [&] { eachBound(values.data(), [&] { return native.RunSteps(); }); });
#ifdef POLONAISE_HAVE_MUPARSER
    timed(Muparser, [&] {
      for (int i = 0; i < kPairs; ++i) {
        x = static_cast<double>(rows[i][0]);
        y = static_cast<double>(rows[i][1]);
        results[i] = parser.Eval();
      }
    });
#endif
#ifdef POLONAISE_HAVE_FPARSER
    timed(Fparser, [&] {
      for (int i = 0; i < kPairs; ++i) results[i] = fparser.Eval(pairs[i]);
    });
#endif
    evaluations += kPairs;
  }
  const auto ns = [&](int which) {
    return std::chrono::duration<double, std::nano>(spent[which]).count() / double(evaluations);
  };
  const char* names[Count] = {"floor",  "call",  "floor_ptr", "rows",     "run",    "run_values",
                              "rows_1", "fused", "steps",     "muparser", "fparser"};
  for (int k = 0; k < Count; ++k)
    if (spent[k].count() != 0) state.counters[names[k]] = ns(k);
  state.counters["rows_ratio"] = ns(Rows) / ns(Floor);
  state.counters["run_ratio"] = ns(Run) / ns(Call);
  state.counters["values_ratio"] = ns(RunValues) / ns(FloorPtr);
}
BENCHMARK(BM_SideBySide)->DenseRange(0, 2)->ArgName("W")->Unit(benchmark::kMicrosecond);

// The sum of n distinct constants, in the engine's language and in infix.
std::string ConstantSumPostfix(int n) {
  std::string text = "1";
  for (int i = 2; i <= n; ++i) text.append(" ").append(std::to_string(i)).append(" +");
  return text;
}
std::string ConstantSumInfix(int n) {
  std::string text = "1";
  for (int i = 2; i <= n; ++i) text.append("+").append(std::to_string(i));
  return text;
}

// Compiling side by side: the engine's Compile next to fparser's Parse and
// muparser's SetExpr with the first evaluation (muparser parses there), each
// on a fresh object and on one that compiled the same text just before;
// batches taken in turn. Arguments 0 to 2 are W1 to W3, 3 the sum of 20,000
// distinct constants (39,999 tokens). Counters, µs per compile: fresh and
// again (the engine), fparser_fresh, fparser_again, muparser_fresh,
// muparser_again.
void BM_CompileSideBySide(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::string postfix = which < 3 ? kWorkloads[which].postfix : ConstantSumPostfix(20000);
  const std::string infix = which < 3 ? kWorkloads[which].infix : ConstantSumInfix(20000);
  const int batch = which < 2 ? 256 : which == 2 ? 8 : 2;
  using Clock = std::chrono::steady_clock;
  enum { Fresh, Again, FparserFresh, FparserAgain, MuparserFresh, MuparserAgain, Count };
  Clock::duration spent[Count] = {};
  const auto timed = [&](int kind, auto&& compile) {
    const auto t0 = Clock::now();
    for (int i = 0; i < batch; ++i) compile();
    spent[kind] += Clock::now() - t0;
  };
  TPolonaise_inverse again;
  if (!again.Compile(postfix, "x y")) state.SkipWithError("does not compile");
#ifdef POLONAISE_HAVE_FPARSER
  const std::string fparserText = FparserText(infix);
  FunctionParser fparserAgain;
  if (fparserAgain.Parse(fparserText, "x,y") >= 0) state.SkipWithError("fparser does not parse");
#endif
#ifdef POLONAISE_HAVE_MUPARSER
  double x = kX, y = kY;
  mu::Parser muparserAgain;
  muparserAgain.DefineVar("x", &x);
  muparserAgain.DefineVar("y", &y);
  bool muparserReads = true; // (muparser refuses texts beyond its length limit)
  try {
    muparserAgain.SetExpr(infix);
    muparserAgain.Eval();
  } catch (const mu::ParserError&) {
    muparserReads = false;
  }
#endif
  std::int64_t compiles = 0;
  for (auto _ : state) {
    timed(Fresh, [&] {
      TPolonaise_inverse engine;
      benchmark::DoNotOptimize(engine.Compile(postfix, "x y"));
    });
    timed(Again, [&] { benchmark::DoNotOptimize(again.Compile(postfix, "x y")); });
#ifdef POLONAISE_HAVE_FPARSER
    timed(FparserFresh, [&] {
      FunctionParser parser;
      benchmark::DoNotOptimize(parser.Parse(fparserText, "x,y"));
    });
    timed(FparserAgain, [&] { benchmark::DoNotOptimize(fparserAgain.Parse(fparserText, "x,y")); });
#endif
#ifdef POLONAISE_HAVE_MUPARSER
    if (muparserReads)
      timed(MuparserFresh, [&] {
        mu::Parser parser;
        parser.DefineVar("x", &x);
        parser.DefineVar("y", &y);
        parser.SetExpr(infix);
        benchmark::DoNotOptimize(parser.Eval());
      });
    if (muparserReads)
      timed(MuparserAgain, [&] {
        muparserAgain.SetExpr(infix);
        benchmark::DoNotOptimize(muparserAgain.Eval());
      });
#endif
    compiles += batch;
  }
  const char* names[Count] = {"fresh", "again", "fparser_fresh", "fparser_again", "muparser_fresh", "muparser_again"};
  for (int k = 0; k < Count; ++k)
    if (spent[k].count() != 0)
      state.counters[names[k]] = std::chrono::duration<double, std::micro>(spent[k]).count() / double(compiles);
}
BENCHMARK(BM_CompileSideBySide)->DenseRange(0, 3)->ArgName("W")->Unit(benchmark::kMillisecond);

} // namespace
