// Speed of the engine: compiling and running.
#include <benchmark/benchmark.h>

#include <string>

#include <polonaise/Polonaise_inverse.h>

using polonaise::TPolonaise_inverse;

namespace {

// The window's initial calculation, compiled once, run many times.
void BM_RunInitialExpression(benchmark::State& state) {
  TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  engine.Compile("6 y 2 + 312 / - 12 +", "x y");
  auto values = engine.BindValues();
  values[0] = 2;
  values[1] = 24;
  for (auto _ : state) benchmark::DoNotOptimize(engine.Run());
}
BENCHMARK(BM_RunInitialExpression);

void BM_EvaluateInitialExpression(benchmark::State& state) {
  TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  engine.Compile("6 y 2 + 312 / - 12 +", "x y");
  std::string result;
  for (auto _ : state) {
    engine.Evaluate("2 24", result);
    benchmark::DoNotOptimize(result.data());
  }
}
BENCHMARK(BM_EvaluateInitialExpression);

// The window's whole cycle: a fresh engine, compile, evaluate.
void BM_Recalculation(benchmark::State& state) {
  std::string result;
  for (auto _ : state) {
    TPolonaise_inverse engine;
    engine.FRaiseLevel = 0;
    if (engine.Compile("6 y 2 + 312 / - 12 +", "x y")) engine.Evaluate("2 24", result);
    benchmark::DoNotOptimize(result.data());
  }
}
BENCHMARK(BM_Recalculation);

// The same with machine code made at Compile (as Run makes it once a
// program has run often enough): the cost of translating.
void BM_RecalculationWithMachineCode(benchmark::State& state) {
  std::string result;
  for (auto _ : state) {
    TPolonaise_inverse engine;
    engine.SetNativeMode(TPolonaise_inverse::TNativeMode::Always);
    engine.FRaiseLevel = 0;
    if (engine.Compile("6 y 2 + 312 / - 12 +", "x y")) engine.Evaluate("2 24", result);
    benchmark::DoNotOptimize(result.data());
  }
}
BENCHMARK(BM_RecalculationWithMachineCode);

// n distinct constants summed: "1 2 + 3 + ... n +", 2n - 1 tokens.
std::string DistinctConstantSum(int n) {
  std::string text = "1";
  for (int i = 2; i <= n; ++i) text.append(" ").append(std::to_string(i)).append(" +");
  return text;
}

void BM_CompileDistinctConstants(benchmark::State& state) {
  const std::string expression = DistinctConstantSum(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TPolonaise_inverse engine;
    benchmark::DoNotOptimize(engine.Compile(expression, ""));
  }
  state.counters["tokens"] = static_cast<double>(2 * state.range(0) - 1);
}
BENCHMARK(BM_CompileDistinctConstants)->Arg(20000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_CompileDistinctConstantsWithMachineCode(benchmark::State& state) {
  const std::string expression = DistinctConstantSum(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TPolonaise_inverse engine;
    engine.SetNativeMode(TPolonaise_inverse::TNativeMode::Always);
    benchmark::DoNotOptimize(engine.Compile(expression, ""));
  }
  state.counters["tokens"] = static_cast<double>(2 * state.range(0) - 1);
}
BENCHMARK(BM_CompileDistinctConstantsWithMachineCode)->Arg(20000)->Arg(500000)->Unit(benchmark::kMillisecond);

// The same on one engine compiled again and again, as the window does.
void BM_RecompileDistinctConstants(benchmark::State& state) {
  const std::string expression = DistinctConstantSum(static_cast<int>(state.range(0)));
  TPolonaise_inverse engine;
  for (auto _ : state) benchmark::DoNotOptimize(engine.Compile(expression, ""));
  state.counters["tokens"] = static_cast<double>(2 * state.range(0) - 1);
}
BENCHMARK(BM_RecompileDistinctConstants)->Arg(20000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
