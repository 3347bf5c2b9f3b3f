// The extended functions next to the C library's on the same arguments: each
// function over 4096 arguments of one range (all 64 significand bits random),
// timed as throughput (one call after another, the results summed) and as
// latency (each argument computed from the previous result).
#include <cmath>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "numeric/ExtendedMath.h"

namespace {

using Function = long double (*)(long double);

// 4096 arguments with |x| log-uniform in [lo, hi].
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

long double Expl(long double x) { return std::exp(x); }
long double Logl(long double x) { return std::log(x); }
long double Log2l(long double x) { return std::log2(x); }
long double Log10l(long double x) { return std::log10(x); }
long double Sinl(long double x) { return std::sin(x); }
long double Cosl(long double x) { return std::cos(x); }
long double Tanl(long double x) { return std::tan(x); }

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

// ---- two arguments ------------------------------------------------------------------

using Function2 = long double (*)(long double, long double);

void Throughput2(benchmark::State& state, Function2 f, const std::vector<long double>& xs,
                 const std::vector<long double>& ys) {
  for (auto _ : state) {
    long double sum = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) sum += f(xs[i], ys[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

// Each call waits for the one before through its first argument.
void Latency2(benchmark::State& state, Function2 f, const std::vector<long double>& xs,
              const std::vector<long double>& ys) {
  for (auto _ : state) {
    long double carry = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) carry = f(xs[i] + carry, ys[i]) * 0.0L;
    benchmark::DoNotOptimize(carry);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

long double Powl(long double x, long double y) { return std::pow(x, y); }
long double Hypotl(long double x, long double y) { return std::hypot(x, y); }

struct Case2 {
  const char* name;
  Function2 ours, library;
  std::vector<long double> xs, ys;
};

const std::vector<Case2>& Cases2() {
  using namespace polonaise::xmath;
  static const std::vector<Case2> all = {
      {"pow", Pow, Powl, Arguments(0.1L, 10), Arguments(0.1L, 10, false, 2)},
      {"hypot", Hypot, Hypotl, Arguments(0.1L, 10), Arguments(0.1L, 10, false, 2)},
  };
  return all;
}

// The trigonometric functions on |x| in [0.1, 10], then [1e-5, 0.1], [10, 1e6]
// and [1e6, 1e18] (named sin, sin_small, sin_large, sin_huge).
const std::vector<Case>& TrigonometricCases() {
  using namespace polonaise::xmath;
  static std::deque<std::string> names;
  static const std::vector<Case> all = [] {
    const struct {
      const char* suffix;
      long double lo, hi;
    } ranges[] = {{"", 0.1L, 10}, {"_small", 1e-5L, 0.1L}, {"_large", 10, 1e6L}, {"_huge", 1e6L, 1e18L}};
    const struct {
      const char* name;
      Function ours, library;
    } functions[] = {{"sin", Sin, Sinl}, {"cos", Cos, Cosl}, {"tan", Tan, Tanl}};
    std::vector<Case> cases;
    for (const auto& r : ranges)
      for (const auto& f : functions)
        cases.push_back({names.emplace_back(std::string(f.name) + r.suffix).c_str(), f.ours, f.library,
                         Arguments(r.lo, r.hi, true)});
    return cases;
  }();
  return all;
}

const bool kRegistered = [] {
  for (const Case2& c : Cases2()) {
    const std::string name = c.name;
    benchmark::RegisterBenchmark(("Throughput/" + name + "/ours").c_str(),
                                 [&c](benchmark::State& s) { Throughput2(s, c.ours, c.xs, c.ys); });
    benchmark::RegisterBenchmark(("Throughput/" + name + "/C").c_str(),
                                 [&c](benchmark::State& s) { Throughput2(s, c.library, c.xs, c.ys); });
    benchmark::RegisterBenchmark(("Latency/" + name + "/ours").c_str(),
                                 [&c](benchmark::State& s) { Latency2(s, c.ours, c.xs, c.ys); });
    benchmark::RegisterBenchmark(("Latency/" + name + "/C").c_str(),
                                 [&c](benchmark::State& s) { Latency2(s, c.library, c.xs, c.ys); });
  }
  std::vector<const Case*> all;
  for (const Case& c : Cases()) all.push_back(&c);
  for (const Case& c : TrigonometricCases()) all.push_back(&c);
  for (const Case* each : all) {
    const Case& c = *each;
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
