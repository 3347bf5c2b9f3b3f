// The extended functions next to the C library's on the same arguments: each
// function over 4096 arguments of one range (all 64 significand bits random),
// timed as throughput (one call after another, the results summed) and as
// latency (each argument computed from the previous result).
//
//   Throughput/<function>[_<range>]/ours   Latency/.../C ...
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
using Function2 = long double (*)(long double, long double);

// 4096 arguments with |x| log-uniform in [lo, hi], a random sign when
// negative is set; another series for another seed.
std::vector<long double> Arguments(long double lo, long double hi, bool negative = false, unsigned seed = 1) {
  std::mt19937_64 g(seed);
  std::vector<long double> xs(4096);
  const long double a = std::log2(lo), b = std::log2(hi);
  for (long double& x : xs) {
    for (;;) {
      const long double l = a + (b - a) * std::generate_canonical<long double, 64>(g);
      x = std::ldexp(static_cast<long double>(g() | (1ull << 63)), static_cast<int>(std::floor(l)) - 63);
      if (x >= lo && x <= hi) break;
    }
    if (negative && (g() & 1)) x = -x;
  }
  return xs;
}

// The results summed: calls overlap as far as the processor can.
void Throughput(benchmark::State& state, Function f, const std::vector<long double>& xs) {
  for (auto _ : state) {
    long double sum = 0;
    for (long double x : xs) sum += f(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

void Throughput(benchmark::State& state, Function2 f, const std::vector<long double>& xs,
                const std::vector<long double>& ys) {
  for (auto _ : state) {
    long double sum = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) sum += f(xs[i], ys[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

// Each call waits for the one before: x_{i+1} = arguments[i] + 0 f(x_i), so
// that the arguments stay those of the range.
void Latency(benchmark::State& state, Function f, const std::vector<long double>& xs) {
  for (auto _ : state) {
    long double carry = 0;
    for (long double x : xs) carry = f(x + carry) * 0.0L;
    benchmark::DoNotOptimize(carry);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

void Latency(benchmark::State& state, Function2 f, const std::vector<long double>& xs,
             const std::vector<long double>& ys) {
  for (auto _ : state) {
    long double carry = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) carry = f(xs[i] + carry, ys[i]) * 0.0L;
    benchmark::DoNotOptimize(carry);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

// A function of one argument (two = null) or two, ours and the C library's
// (called through the same kind of pointer).
struct Case {
  std::string name;
  Function ours, library;
  Function2 ours2, library2;
  std::vector<long double> xs, ys;
};

const std::deque<Case>& Cases() {
  using namespace polonaise::xmath;
  static const std::deque<Case> all = [] {
    const auto one = [](std::string name, Function ours, Function library, std::vector<long double> xs) {
      return Case{std::move(name), ours, library, nullptr, nullptr, std::move(xs), {}};
    };
    const auto two = [](std::string name, Function2 ours, Function2 library, std::vector<long double> xs,
                        std::vector<long double> ys) {
      return Case{std::move(name), nullptr, nullptr, ours, library, std::move(xs), std::move(ys)};
    };
    std::deque<Case> c = {
        one("exp", Exp, expl, Arguments(1e-3L, 11000, true)),
        one("ln", Ln, logl, Arguments(1e-300L, 1e300L)),
        one("log2", Log2, log2l, Arguments(1e-300L, 1e300L)),
        one("log10", Log10, log10l, Arguments(1e-300L, 1e300L)),
        one("atan", Atan, atanl, Arguments(0.1L, 10, true)),
        one("asin", Asin, asinl, Arguments(0.01L, 1, true)),
        one("acos", Acos, acosl, Arguments(0.01L, 1, true)),
        two("atan2", Atan2, atan2l, Arguments(0.1L, 10, true), Arguments(0.1L, 10, true, 2)),
        two("pow", Pow, powl, Arguments(0.1L, 10), Arguments(0.1L, 10, true, 2)),
        two("hypot", Hypot, hypotl, Arguments(0.1L, 10), Arguments(0.1L, 10, false, 2)),
        one("sinh", Sinh, sinhl, Arguments(0.1L, 10, true)),
        one("cosh", Cosh, coshl, Arguments(0.1L, 10, true)),
        one("tanh", Tanh, tanhl, Arguments(0.1L, 10, true)),
        one("asinh", Asinh, asinhl, Arguments(0.1L, 10, true)),
        one("acosh", Acosh, acoshl, Arguments(1.1L, 11)),
        one("atanh", Atanh, atanhl, Arguments(0.01L, 0.95L, true)),
    };
    // The trigonometric functions on four ranges of |x|.
    const struct {
      const char* suffix;
      long double lo, hi;
    } ranges[] = {{"", 0.1L, 10}, {"_small", 1e-5L, 0.1L}, {"_large", 10, 1e6L}, {"_huge", 1e6L, 1e18L}};
    for (const auto& r : ranges) {
      c.push_back(one(std::string("sin") + r.suffix, Sin, sinl, Arguments(r.lo, r.hi, true)));
      c.push_back(one(std::string("cos") + r.suffix, Cos, cosl, Arguments(r.lo, r.hi, true)));
      c.push_back(one(std::string("tan") + r.suffix, Tan, tanl, Arguments(r.lo, r.hi, true)));
    }
    return c;
  }();
  return all;
}

const bool kRegistered = [] {
  for (const Case& c : Cases()) {
    const auto add = [&c](const std::string& what, bool ours, bool latency) {
      benchmark::RegisterBenchmark(
          (what + "/" + c.name + (ours ? "/ours" : "/C")).c_str(), [&c, ours, latency](benchmark::State& s) {
            if (c.ours)
              latency ? Latency(s, ours ? c.ours : c.library, c.xs) : Throughput(s, ours ? c.ours : c.library, c.xs);
            else
              latency ? Latency(s, ours ? c.ours2 : c.library2, c.xs, c.ys)
                      : Throughput(s, ours ? c.ours2 : c.library2, c.xs, c.ys);
          });
    };
    add("Throughput", true, false);
    add("Throughput", false, false);
    add("Latency", true, true);
    add("Latency", false, true);
  }
  return true;
}();

} // namespace
