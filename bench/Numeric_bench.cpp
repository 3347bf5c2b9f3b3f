// Speed of the numeric library and of the power operators, next to the C
// library on the same arguments: the factorial on each of its paths, Gamma,
// "^" and "/^" on each of theirs.
#include <array>
#include <cmath>
#include <span>

#include <benchmark/benchmark.h>

#include <polonaise/FMath.h>
#include <polonaise/Polonaise_inverse.h>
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
    ->Arg(30)    // 7.5: Gamma, recurrence
    ->Arg(398)   // 99.5: Stirling
    ->Arg(402)   // 100.5: Stirling
    ->Arg(6178); // 1544.5: Stirling

// The C library's Gamma at the same x + 1, for the factorial above.
void BM_tgammal_FactorialOf(benchmark::State& state) {
  long double x = static_cast<long double>(state.range(0)) / 4 + 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(std::tgamma(x));
  }
}
BENCHMARK(BM_tgammal_FactorialOf)->Arg(30)->Arg(398)->Arg(402)->Arg(6178);

void BM_Gamma(benchmark::State& state) {
  long double x = static_cast<long double>(state.range(0)) / 4;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(polonaise::Gamma(x));
  }
}
BENCHMARK(BM_Gamma)->Arg(10)->Arg(398)->Arg(-54)->Arg(-2002);

void BM_tgammal(benchmark::State& state) {
  long double x = static_cast<long double>(state.range(0)) / 4;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(std::tgamma(x));
  }
}
BENCHMARK(BM_tgammal)->Arg(10)->Arg(398)->Arg(-54)->Arg(-2002);

// ---- "^" and "/^" ------------------------------------------------------------

struct Operands {
  long double x, a;
};

// Positive bases, exponents of every kind (whole, large, small, negative).
constexpr std::array<Operands, 8> kPositive = {{{2.5L, 3.7L},
                                                {-0.3333L, 1e300L},
                                                {1e9L, 1.000000001L},
                                                {17.0L, 0.93L},
                                                {0.5L, 2.0L},
                                                {-1234.567L, 1.5L},
                                                {3.0L, 1e-20L},
                                                {1e-5L, 7e1000L}}};
// Positive bases and root indices: whole (cube roots among them) and not.
constexpr std::array<Operands, 8> kRoot = {{{3.0L, 27.5L},
                                            {3.0L, 1e3000L},
                                            {5.0L, 0.001L},
                                            {-7.0L, 1e-200L},
                                            {2.5L, 3.7L},
                                            {0.3L, 12.0L},
                                            {1e9L, 5.5L},
                                            {12.5L, 1e4000L}}};
// Negative bases with exponents that are fractions with an odd denominator.
constexpr std::array<Operands, 6> kNegativeFraction = {{{1.0L / 3, -8.0L},
                                                        {0.6L, -32.0L},
                                                        {-2.0L / 3, -27.5L},
                                                        {5.0L / 7, -1e10L},
                                                        {-11.0L / 9, -0.3L},
                                                        {4.0L / 15, -123.0L}}};

// The engine running "x a OP" with x and a bound, over the operands in turn.
template <std::size_t N>
void RunOperator(benchmark::State& state, const char* expression, const std::array<Operands, N>& operands) {
  polonaise::TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  if (!engine.Compile(expression, "x a")) state.SkipWithError("compile");
  const std::span<long double> values = engine.BindValues();
  std::size_t i = 0;
  for (auto _ : state) {
    values[0] = operands[i].x;
    values[1] = operands[i].a;
    benchmark::DoNotOptimize(engine.Run());
    i = i + 1 == N ? 0 : i + 1;
  }
}

template <std::size_t N, class F>
void RunLibrary(benchmark::State& state, const std::array<Operands, N>& operands, F f) {
  std::size_t i = 0;
  for (auto _ : state) {
    long double x = operands[i].x, a = operands[i].a;
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(f(x, a));
    i = i + 1 == N ? 0 : i + 1;
  }
}

void BM_PowerPositiveBase(benchmark::State& state) { RunOperator(state, "x a ^", kPositive); }
BENCHMARK(BM_PowerPositiveBase);
void BM_powl_PositiveBase(benchmark::State& state) {
  RunLibrary(state, kPositive, [](long double x, long double a) { return std::pow(a, x); });
}
BENCHMARK(BM_powl_PositiveBase);

void BM_RootPositiveBase(benchmark::State& state) { RunOperator(state, "x a /^", kRoot); }
BENCHMARK(BM_RootPositiveBase);
void BM_powl_RootPositiveBase(benchmark::State& state) {
  RunLibrary(state, kRoot, [](long double x, long double a) { return std::pow(a, 1 / x); });
}
BENCHMARK(BM_powl_RootPositiveBase);

void BM_PowerNegativeBaseFraction(benchmark::State& state) { RunOperator(state, "x a ^", kNegativeFraction); }
BENCHMARK(BM_PowerNegativeBaseFraction);
void BM_powl_NegativeBaseFraction(benchmark::State& state) {
  RunLibrary(state, kNegativeFraction, [](long double x, long double a) { return -std::pow(-a, x); });
}
BENCHMARK(BM_powl_NegativeBaseFraction);

// An empty run of the same shape: the engine's own share of the figures above.
void BM_RunWithoutPower(benchmark::State& state) { RunOperator(state, "x a +", kPositive); }
BENCHMARK(BM_RunWithoutPower);

} // namespace
