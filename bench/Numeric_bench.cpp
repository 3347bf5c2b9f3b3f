// Speed of the numeric library: the factorial on each of its paths, and Gamma.
#include <benchmark/benchmark.h>

#include <polonaise/FMath.h>
#include <polonaise/mathematicb.h>

namespace {

// Arg: the argument times 4 (so that halves and quarters can be given).
void BM_RealFactorial(benchmark::State& state) {
  long double x = static_cast<long double>(state.range(0)) / 4;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(polonaise::RealFactorial(x));
  }
}
BENCHMARK(BM_RealFactorial)
    ->Arg(20)    // 5: whole, short product
    ->Arg(6180)  // 1545: whole, the longest product
    ->Arg(398)   // 99.5: Gamma, Stirling
    ->Arg(30)    // 7.5: Gamma, recurrence
    ->Arg(402)   // 100.5: scaled product
    ->Arg(6178); // 1544.5: scaled product, the longest

void BM_Gamma(benchmark::State& state) {
  long double x = static_cast<long double>(state.range(0)) / 4;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(polonaise::Gamma(x));
  }
}
BENCHMARK(BM_Gamma)->Arg(10)->Arg(398)->Arg(-54);

} // namespace
