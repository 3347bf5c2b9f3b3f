// Speed of the engine: compiling and running.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <string>

#include <polonaise/Polonaise_inverse.h>

#include "engine/KeyedHash.h"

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

// Texts crafted against the index: the sum of n distinct constants whose
// hashes under this process's key all fall into one quarter of the constant
// index, one cluster that linear probing would walk at every insertion (an
// attacker would need the key; the benchmark reads it). Beside it, the sum
// of n ordinary distinct constants of the same length.
std::string ConstantSum(int n, bool crafted) {
  const std::uint64_t size = std::bit_ceil(static_cast<std::uint64_t>(n) * 2); // the index's table
  std::string text;
  int taken = 0;
  for (long i = 1; taken < n; ++i) {
    const std::string t = std::to_string(1000000000 + i);
    if (crafted && (polonaise::FoldedSipHash(polonaise::ProcessHashKey(), t) & (size - 1)) >= size / 4) continue;
    text.append(taken ? " " : "").append(t).append(taken ? " +" : "");
    ++taken;
  }
  return text;
}

void CompileConstantSum(benchmark::State& state, bool crafted) {
  const std::string expression = ConstantSum(static_cast<int>(state.range(0)), crafted);
  TPolonaise_inverse engine;
  for (auto _ : state) benchmark::DoNotOptimize(engine.Compile(expression, ""));
  state.counters["tokens"] = static_cast<double>(2 * state.range(0) - 1);
}
void BM_CompileCraftedConstants(benchmark::State& state) { CompileConstantSum(state, true); }
void BM_CompileOrdinaryConstants(benchmark::State& state) { CompileConstantSum(state, false); }
BENCHMARK(BM_CompileCraftedConstants)->Arg(65536)->Arg(262144)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileOrdinaryConstants)->Arg(65536)->Arg(262144)->Unit(benchmark::kMillisecond);

} // namespace
