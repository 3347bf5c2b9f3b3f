// Speed of RationalApprox: the time of one answer does not grow with the
// terms of the fraction (π's smaller term is 364913, that of 0.500000000001
// is 171851143690).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <polonaise/Polonaise_inverse.h>
#include <polonaise/mathematicb.h>

namespace {

void BM_RationalApprox(benchmark::State& state, long double x, int p) {
  std::int64_t num = 0, den = 0;
  for (auto _ : state) {
    long double input = x;
    benchmark::DoNotOptimize(input);
    const bool found = polonaise::RationalApprox(input, p, num, den);
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(num);
    benchmark::DoNotOptimize(den);
  }
  state.SetLabel(std::to_string(num) + "/" + std::to_string(den));
}

BENCHMARK_CAPTURE(BM_RationalApprox, seven_tenths, 0.7L, 40);
BENCHMARK_CAPTURE(BM_RationalApprox, pi, 3.14159265358979323846264338327950288L, 40);
BENCHMARK_CAPTURE(BM_RationalApprox, just_above_one_half, 0.500000000001L, 40);
BENCHMARK_CAPTURE(BM_RationalApprox, twelve_threes, 0.333333333333L, 40);
// The slowest of a million random reals across the range, at the operators'
// precision and at any precision.
BENCHMARK_CAPTURE(BM_RationalApprox, slowest_random_p40, 0xc.f15a9cdf3b4b88fp-46L, 40);
BENCHMARK_CAPTURE(BM_RationalApprox, slowest_random_p62, 0xd.36cf475da314056p+25L, 62);
BENCHMARK_CAPTURE(BM_RationalApprox, golden_ratio_p62, 1.61803398874989484820458683436563811L, 62);

// Through the window's cycle: the exponent 0.333333333333 of a negative base
// is a fraction with an even denominator, error 20.
void BM_NegativeBaseOfTwelveThrees(benchmark::State& state) {
  std::string result;
  for (auto _ : state) {
    polonaise::TPolonaise_inverse engine;
    engine.FRaiseLevel = 0;
    engine.Compile("0.333333333333 -8 ^", "");
    engine.Evaluate("", result);
    benchmark::DoNotOptimize(result.data());
  }
}
BENCHMARK(BM_NegativeBaseOfTwelveThrees);

} // namespace
