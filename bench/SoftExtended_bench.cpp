// The software extended real next to the x87 unit's long double, operation by
// operation, on the same 1024 everyday operands (|x| between 2^-30 and 2^30,
// random significands); items per second is operations per second.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <polonaise/NumberText.h>

#include <polonaise/SoftExtended.h>

namespace {

using polonaise::TSoftExtended;
using S = TSoftExtended;
using L = long double;

// Binary and Unary index up to this count without asking a vector for its size, so the Operands
// constructor has to fill each vector to this length.
constexpr std::size_t kCount = 1024;

// Element i of sa and la, and of sb and lb, is the same number in two representations, so both
// sides of a comparison work on equal values. The fixed seed repeats the same series on every run
// of a build.
struct Operands {
  std::vector<S> sa, sb;
  std::vector<L> la, lb;
  std::vector<std::string> texts;
  std::vector<std::int64_t> ints;
  std::vector<double> doubles;
  Operands() {
    std::mt19937_64 rng(1);
    const auto one = [&rng] {
      // The biased exponent runs from 16353 (2^-30) to 16413 (2^30), and 0x8000 sets the sign bit
      // above it for about half the values.
      const auto e = static_cast<std::uint16_t>(16383 - 30 + rng() % 61 + (rng() % 2 ? 0x8000 : 0));
      // Bit 63 is the explicit integer bit. Setting it makes each operand a normal, nonzero number
      // with a significand in [1, 2), so |x| stays below 2^31 and no division meets a zero.
      return S::FromBits(e, (std::uint64_t{1} << 63) | rng());
    };
    for (std::size_t i = 0; i < kCount; ++i) {
      sa.push_back(one());
      sb.push_back(one());
      L a = 0, b = 0;
      // An x87 value occupies ten bytes, the rest of a long double being padding. The copy relies
      // on TSoftExtended starting with the same layout: significand first, then sign and exponent.
      std::memcpy(&a, &sa.back(), 10);
      std::memcpy(&b, &sb.back(), 10);
      la.push_back(a);
      lb.push_back(b);
      texts.push_back(polonaise::ExtendedToDigitsText(a, 21));
      // The random shift spreads the magnitudes: a shift of 0 keeps the full 64-bit value, one of
      // 63 leaves just 0 or -1.
      ints.push_back(static_cast<std::int64_t>(rng()) >> (rng() % 64));
      doubles.push_back(static_cast<double>(b));
    }
  }
};
// Built at the first call. The benchmarks call it for an argument of Binary or Unary, before the
// timed loop starts, so filling the vectors is not measured.
const Operands& Data() {
  static const Operands data;
  return data;
}

// One iteration is a pass over all operand pairs. DoNotOptimize keeps each result alive, as the
// compiler could otherwise drop calls whose result nobody reads.
template <class T, class F>
void Binary(benchmark::State& state, const std::vector<T>& a, const std::vector<T>& b, F f) {
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCount; ++i) {
      auto r = f(a[i], b[i]);
      benchmark::DoNotOptimize(r);
    }
  }
  // Scaled by kCount because an iteration holds that many operations: 1000 iterations count as
  // 1,024,000 items.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}
// Where f returns a string, making and destroying it falls inside the timed loop.
template <class T, class F>
void Unary(benchmark::State& state, const std::vector<T>& a, F f) {
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCount; ++i) {
      auto r = f(a[i]);
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

// Turns the out-parameter form into a single expression that POLONAISE_UNARY can take; the
// exponent is discarded and the fraction is the result.
S SoftFrexp(S a) {
  int e;
  return polonaise::soft::Frexp(a, &e);
}
L HardFrexp(L a) {
  int e;
  return std::frexp(a, &e);
}

// The expressions are pasted into lambdas, so they must name their operands a and b. The last line
// has no semicolon: the use supplies it.
#define POLONAISE_BINARY(name, soft, hard)                                                                             \
  void BM_Soft_##name(benchmark::State& state) {                                                                       \
    Binary(state, Data().sa, Data().sb, [](S a, S b) { return soft; });                                                \
  }                                                                                                                    \
  void BM_X87_##name(benchmark::State& state) {                                                                        \
    Binary(state, Data().la, Data().lb, [](L a, L b) { return hard; });                                                \
  }                                                                                                                    \
  BENCHMARK(BM_Soft_##name);                                                                                           \
  BENCHMARK(BM_X87_##name)
#define POLONAISE_UNARY(name, soft, hard)                                                                              \
  void BM_Soft_##name(benchmark::State& state) {                                                                       \
    Unary(state, Data().sa, [](S a) { return soft; });                                                                 \
  }                                                                                                                    \
  void BM_X87_##name(benchmark::State& state) {                                                                        \
    Unary(state, Data().la, [](L a) { return hard; });                                                                 \
  }                                                                                                                    \
  BENCHMARK(BM_Soft_##name);                                                                                           \
  BENCHMARK(BM_X87_##name)

POLONAISE_BINARY(Add, a + b, a + b);
POLONAISE_BINARY(Subtract, a - b, a - b);
POLONAISE_BINARY(Multiply, a* b, a* b);
POLONAISE_BINARY(Divide, a / b, a / b);
POLONAISE_BINARY(Fmod, polonaise::soft::Fmod(a, b), std::fmod(a, b));
POLONAISE_BINARY(Less, a < b, a < b);
POLONAISE_BINARY(Equal, a == b, a == b);
// About half the operands are negative and would give NaN, so both sides take the absolute value
// first and both pay for it.
POLONAISE_UNARY(Sqrt, polonaise::soft::Sqrt(polonaise::soft::Abs(a)), std::sqrt(std::fabs(a)));
POLONAISE_UNARY(Floor, polonaise::soft::Floor(a), std::floor(a));
POLONAISE_UNARY(Rint, polonaise::soft::Rint(a), std::rint(a));
// Halves go away from zero here, 2.5 to 3, whereas std::rint follows the current rounding mode, by
// default to even, 2.5 to 2.
POLONAISE_UNARY(RoundHalfAway, polonaise::soft::RoundHalfAway(a), std::round(a));
POLONAISE_UNARY(Scalbn, polonaise::soft::Scalbn(a, 17), std::scalbn(a, 17));
POLONAISE_UNARY(Frexp, SoftFrexp(a), HardFrexp(a));
// With |x| below 2^31 the truncated value fits; the hardware cast would be undefined outside the
// range of int64.
POLONAISE_UNARY(ToInt64, a.ToInt64(), static_cast<std::int64_t>(a));

POLONAISE_UNARY(ToDouble, a.ToDouble(), static_cast<double>(a));

POLONAISE_UNARY(Text, polonaise::SoftExtendedToText(a), polonaise::ExtendedToText(a));
POLONAISE_UNARY(Digits21, polonaise::SoftExtendedToDigitsText(a, 21), polonaise::ExtendedToDigitsText(a, 21));

// Written out because the macros are tied to sa and la, while here both sides read the same
// vector. A 64-bit significand holds any int64 exactly, so nothing is rounded.
void BM_Soft_FromInt64(benchmark::State& state) {
  Unary(state, Data().ints, [](std::int64_t v) { return S::FromInt64(v); });
}
void BM_X87_FromInt64(benchmark::State& state) {
  Unary(state, Data().ints, [](std::int64_t v) { return static_cast<L>(v); });
}
BENCHMARK(BM_Soft_FromInt64);
BENCHMARK(BM_X87_FromInt64);
void BM_Soft_FromDouble(benchmark::State& state) {
  Unary(state, Data().doubles, [](double v) { return S::FromDouble(v); });
}
void BM_X87_FromDouble(benchmark::State& state) {
  Unary(state, Data().doubles, [](double v) { return static_cast<L>(v); });
}
BENCHMARK(BM_Soft_FromDouble);
BENCHMARK(BM_X87_FromDouble);

// Both readers parse the same strings, made from la by ExtendedToDigitsText, and receive them by
// reference, so no string copy is timed.
void BM_Soft_Read(benchmark::State& state) {
  Unary(state, Data().texts, [](const std::string& t) {
    S v;
    polonaise::TextToSoftExtended(t, v);
    return v;
  });
}
void BM_X87_Read(benchmark::State& state) {
  Unary(state, Data().texts, [](const std::string& t) {
    L v;
    polonaise::TextToExtended(t, v);
    return v;
  });
}
BENCHMARK(BM_Soft_Read);
BENCHMARK(BM_X87_Read);

} // namespace
