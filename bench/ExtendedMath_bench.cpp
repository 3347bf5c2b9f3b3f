// The extended functions next to the C library's on the same arguments: each
// function over 4096 arguments of one range (all 64 significand bits random),
// timed as throughput (one call after another, the results summed) and as
// latency (each argument computed from the previous result).
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "numeric/ExtendedMath.h"

namespace {

using Function = long double (*)(long double);

// 4096 arguments with |x| log-uniform in [lo, hi].
std::vector<long double> Arguments(long double lo, long double hi, bool negative = false) {
  std::mt19937_64 g(1);
  std::vector<long double> xs(4096);
  const long double a = std::log2(lo), b = std::log2(hi);
  for (long double& x : xs) {
    const long double l = a + (b - a) * std::generate_canonical<long double, 64>(g);
    const int e = static_cast<int>(std::floor(l));
    x = std::ldexp(static_cast<long double>(g() | (1ull << 63)), e - 63);
    if (negative && (g() & 1)) x = -x;
  }
  return xs;
}

void Throughput(benchmark::State& state, Function f, const std::vector<long double>& xs) {
  for (auto _ : state) {
    long double sum = 0;
    for (long double x : xs) sum += f(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

// Each call waits for the one before: x_{i+1} = arguments[i] + 0 f(x_i),
// so that the arguments stay those of the range.
void Latency(benchmark::State& state, Function f, const std::vector<long double>& xs) {
  for (auto _ : state) {
    long double carry = 0;
    for (long double x : xs) carry = f(x + carry) * 0.0L;
    benchmark::DoNotOptimize(carry);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

long double Expl(long double x) { return std::exp(x); }
long double Logl(long double x) { return std::log(x); }
long double Log2l(long double x) { return std::log2(x); }
long double Log10l(long double x) { return std::log10(x); }
long double Sinhl(long double x) { return std::sinh(x); }
long double Coshl(long double x) { return std::cosh(x); }
long double Tanhl(long double x) { return std::tanh(x); }
long double Asinhl(long double x) { return std::asinh(x); }
long double Acoshl(long double x) { return std::acosh(x); }
long double Atanhl(long double x) { return std::atanh(x); }

struct Case {
  const char* name;
  Function ours, library;
  std::vector<long double> arguments;
};

const std::vector<Case>& Cases() {
  using namespace polonaise::xmath;
  static const std::vector<Case> all = {
      {"exp", Exp, Expl, Arguments(1e-3L, 11000, true)},
      {"ln", Ln, Logl, Arguments(1e-300L, 1e300L)},
      {"log2", Log2, Log2l, Arguments(1e-300L, 1e300L)},
      {"log10", Log10, Log10l, Arguments(1e-300L, 1e300L)},
  };
  return all;
}

// The hyperbolic functions and their inverses.
const std::vector<Case>& HyperbolicCases() {
  using namespace polonaise::xmath;
  static const std::vector<Case> all = {
      {"sinh", Sinh, Sinhl, Arguments(0.1L, 10, true)},        // |x| in [0.1, 10], either sign
      {"cosh", Cosh, Coshl, Arguments(0.1L, 10, true)},        // |x| in [0.1, 10]
      {"tanh", Tanh, Tanhl, Arguments(0.1L, 10, true)},        // |x| in [0.1, 10]
      {"asinh", Asinh, Asinhl, Arguments(0.1L, 10, true)},     // |x| in [0.1, 10]
      {"acosh", Acosh, Acoshl, Arguments(1.1L, 11)},           // x in [1.1, 11]
      {"atanh", Atanh, Atanhl, Arguments(0.01L, 0.95L, true)}, // |x| in [0.01, 0.95]
  };
  return all;
}

const bool kRegistered = [] {
  for (const auto* cases : {&Cases(), &HyperbolicCases()})
    for (const Case& c : *cases) {
      const std::string name = c.name;
      benchmark::RegisterBenchmark(("Throughput/" + name + "/ours").c_str(),
                                   [&c](benchmark::State& s) { Throughput(s, c.ours, c.arguments); });
      benchmark::RegisterBenchmark(("Throughput/" + name + "/C").c_str(),
                                   [&c](benchmark::State& s) { Throughput(s, c.library, c.arguments); });
      benchmark::RegisterBenchmark(("Latency/" + name + "/ours").c_str(),
                                   [&c](benchmark::State& s) { Latency(s, c.ours, c.arguments); });
      benchmark::RegisterBenchmark(("Latency/" + name + "/C").c_str(),
                                   [&c](benchmark::State& s) { Latency(s, c.library, c.arguments); });
    }
  return true;
}();

} // namespace
