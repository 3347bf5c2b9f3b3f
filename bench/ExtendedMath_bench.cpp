// The extended functions next to the C library's on the same arguments: each
// function over 4096 arguments of one range (all 64 significand bits random;
// pairs of them for the functions of two arguments), timed as throughput
// (one call after another, the results summed) and as latency (each argument
// computed from the previous result).
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "numeric/ExtendedMath.h"

namespace {

using Function = long double (*)(long double);
using Function2 = long double (*)(long double, long double);

// 4096 arguments with |x| log-uniform in [lo, hi] (a second series by seed).
std::vector<long double> Arguments(long double lo, long double hi, bool negative = false, unsigned seed = 1) {
  std::mt19937_64 g(seed);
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

void Throughput2(benchmark::State& state, Function2 f, const std::vector<long double>& ys,
                 const std::vector<long double>& xs) {
  for (auto _ : state) {
    long double sum = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) sum += f(ys[i], xs[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

void Latency2(benchmark::State& state, Function2 f, const std::vector<long double>& ys,
              const std::vector<long double>& xs) {
  for (auto _ : state) {
    long double carry = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) carry = f(ys[i] + carry, xs[i] + carry) * 0.0L;
    benchmark::DoNotOptimize(carry);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

long double Expl(long double x) { return std::exp(x); }
long double Logl(long double x) { return std::log(x); }
long double Log2l(long double x) { return std::log2(x); }
long double Log10l(long double x) { return std::log10(x); }
long double Atanl(long double x) { return std::atan(x); }
long double Asinl(long double x) { return std::asin(x); }
long double Acosl(long double x) { return std::acos(x); }
long double Atan2l(long double y, long double x) { return std::atan2(y, x); }

struct Case {
  const char* name;
  Function ours, library;
  std::vector<long double> arguments;
};

const std::vector<Case>& Cases() {
  using namespace polonaise::xmath;
  static const std::vector<Case> all = {
      {"exp", Exp, Expl, Arguments(1e-3L, 11000, true)}, {"ln", Ln, Logl, Arguments(1e-300L, 1e300L)},
      {"log2", Log2, Log2l, Arguments(1e-300L, 1e300L)}, {"log10", Log10, Log10l, Arguments(1e-300L, 1e300L)},
      {"atan", Atan, Atanl, Arguments(0.1L, 10)},        {"asin", Asin, Asinl, Arguments(0.01L, 1)},
      {"acos", Acos, Acosl, Arguments(0.01L, 1)},
  };
  return all;
}

struct Case2 {
  const char* name;
  Function2 ours, library;
  std::vector<long double> ys, xs;
};

const std::vector<Case2>& Cases2() {
  using namespace polonaise::xmath;
  static const std::vector<Case2> all = {
      {"atan2", Atan2, Atan2l, Arguments(0.1L, 10, false, 1), Arguments(0.1L, 10, false, 2)},
  };
  return all;
}

const bool kRegistered = [] {
  for (const Case& c : Cases()) {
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
  for (const Case2& c : Cases2()) {
    const std::string name = c.name;
    benchmark::RegisterBenchmark(("Throughput/" + name + "/ours").c_str(),
                                 [&c](benchmark::State& s) { Throughput2(s, c.ours, c.ys, c.xs); });
    benchmark::RegisterBenchmark(("Throughput/" + name + "/C").c_str(),
                                 [&c](benchmark::State& s) { Throughput2(s, c.library, c.ys, c.xs); });
    benchmark::RegisterBenchmark(("Latency/" + name + "/ours").c_str(),
                                 [&c](benchmark::State& s) { Latency2(s, c.ours, c.ys, c.xs); });
    benchmark::RegisterBenchmark(("Latency/" + name + "/C").c_str(),
                                 [&c](benchmark::State& s) { Latency2(s, c.library, c.ys, c.xs); });
  }
  return true;
}();

} // namespace
