// Measures the extended functions against MPFR: for each function and each
// range of its arguments, the worst error in ulps and the share of results
// correctly rounded, next to the C library's on the same points. The exact
// value is MPFR's at 256 bits from the exact argument, rounded to odd (see
// Measure); an error is
// (result - exact) / ulp, the ulp being that of the exact value's binade in
// the 80-bit format (2^-16445 below the normal range). Built and run by
// scripts/accuracy/run.sh; prints a Markdown table per function.
//
//   sweep [--points N] [--threads T] [--seed S] [--reference FILE] [function...]
//
// N points per function (1,000,000 by default), spread over its ranges in
// proportion to their weights, plus each range's fixed edge points. With
// --reference, every point measured is also written to FILE as the accuracy
// tests read it (tests/numeric/data/ReferenceData.h: name, arguments, the
// exact value rounded, and what the rounding left out in ulps), exact zeros
// and infinities left out.
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <polonaise/FMath.h>
#include <polonaise/mathematicb.h>

#include "numeric/ExtendedMath.h"

namespace {

using Random = std::mt19937_64;
using Sample = std::function<void(Random&, long double&, long double&)>;

struct Range {
  std::string label;
  double weight;                  // share of the function's random points
  Sample sample;                  // one random point (the second argument for two-argument functions)
  std::vector<long double> edges; // fixed points (first arguments), measured too
  std::vector<long double> edges2 = {};
};

struct Function {
  std::string name;
  int arity;
  long double (*ours1)(long double);
  long double (*library1)(long double);
  int (*reference1)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
  long double (*ours2)(long double, long double);
  long double (*library2)(long double, long double);
  int (*reference2)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
  std::vector<Range> ranges;
  bool reference = true; // whether --reference writes its points (Gamma's are tested with bounds of their own)
};

// ---- samplers -------------------------------------------------------------------

// A uniformly random significand (top bit set) with the given exponent.
// sign(x) Gamma(|x| + 1): the factorial of a real as the "!" operator gives it.
int MpfrFactorial(mpfr_ptr y, mpfr_srcptr x, mpfr_rnd_t rnd) {
  mpfr_t a;
  mpfr_init2(a, 320);
  mpfr_abs(a, x, MPFR_RNDN);
  mpfr_add_ui(a, a, 1, MPFR_RNDN); // exact at this precision
  const int inexact = mpfr_gamma(y, a, rnd);
  if (mpfr_signbit(x)) mpfr_neg(y, y, rnd);
  mpfr_clear(a);
  return inexact;
}
long double LibraryFactorial(long double x) { return std::copysign(tgammal(std::fabs(x) + 1), x); }

// Integers in [a, b] with a fraction in [-2^-k, 2^-k] added: the arguments
// next to the poles of Gamma and the whole numbers of the factorial.
Sample NearWhole(long double a, long double b, int k) {
  return [=](Random& g, long double& x, long double&) {
    const long double n = std::floor(a + (b - a + 1) * std::generate_canonical<long double, 64>(g));
    long double t;
    for (;;) {
      const int e = -k - static_cast<int>(g() % 50);
      t = std::ldexp(static_cast<long double>(g() | 0x8000000000000000ull), e - 63);
      if (g() & 1) t = -t;
      if (n + t != n) break;
    }
    x = n + t;
  };
}

long double WithExponent(Random& g, int e) {
  const std::uint64_t m = g() | 0x8000000000000000ull;
  return std::ldexp(static_cast<long double>(m), e - 63);
}

enum Sign { Positive, Negative, Both };

// |x| log-uniform in [a, b] (0 < a < b), every significand bit random.
Sample LogUniform(long double a, long double b, Sign sign = Positive) {
  return [=](Random& g, long double& x, long double&) {
    const long double la = std::log2(a), lb = std::log2(b);
    for (;;) {
      const long double l = la + (lb - la) * std::generate_canonical<long double, 64>(g);
      const int e = static_cast<int>(std::floor(l));
      long double v = WithExponent(g, e);
      if (v < a || v > b) continue;
      x = sign == Negative || (sign == Both && (g() & 1)) ? -v : v;
      return;
    }
  };
}

// x uniform in [a, b].
Sample Uniform(long double a, long double b) {
  return
      [=](Random& g, long double& x, long double&) { x = a + (b - a) * std::generate_canonical<long double, 64>(g); };
}

// x = p (1 + t), t log-uniform in [2^-64, 2^-k] with a random sign.
Sample Near(long double p, int k) {
  return [=](Random& g, long double& x, long double&) {
    long double t;
    LogUniform(0x1p-64L, std::ldexp(1.0L, -k), Both)(g, t, t);
    x = p + p * t;
  };
}

// Next to the ends of the arcsine's pieces, x^2 = j/256 below 1/2 and
// 1 - x = j/128 above (j = 1..63): p (1 + t) as Near gives it, a random sign.
Sample PieceEnds(int k) {
  return [=](Random& g, long double& x, long double&) {
    const long double j = static_cast<long double>(1 + g() % 63);
    const long double p = g() & 1 ? std::sqrt(j / 256) : 1 - j / 128;
    Near(p, k)(g, x, x);
    if (g() & 1) x = -x;
  };
}

// 1 - t or -(1 - t), t log-uniform in [2^-64, 2^-k].
Sample BelowOne(int k, Sign sign = Positive) {
  return [=](Random& g, long double& x, long double&) {
    long double t;
    LogUniform(0x1p-64L, std::ldexp(1.0L, -k))(g, t, t);
    x = 1 - t;
    if (sign == Negative || (sign == Both && (g() & 1))) x = -x;
  };
}

// m 2^e with an odd m of at most the given bits and e in [lo, hi), a random
// sign: arguments whose series heads are short dyadic numbers.
Sample FewBits(int bits, int lo, int hi, Sign sign = Both) {
  return [=](Random& g, long double& x, long double&) {
    const std::uint64_t m = (g() >> (64 - bits)) | 1;
    x = std::ldexp(static_cast<long double>(m), lo + static_cast<int>(g() % static_cast<std::uint64_t>(hi - lo)));
    if (sign == Negative || (sign == Both && (g() & 1))) x = -x;
  };
}

// x = p (1 + t), t log-uniform in [2^-63, 2^-k] (above p only).
Sample Above(long double p, int k) {
  return [=](Random& g, long double& x, long double&) {
    long double t;
    LogUniform(0x1p-63L, std::ldexp(1.0L, -k), Positive)(g, t, t);
    x = p + p * t;
  };
}

// Arguments with few significant bits: x = n 2^e, n an odd integer of 1 to
// `bits` bits (a multiple of 3 half the time, where x + x^3/3 and x + x^3/6
// can be midpoints), e such that |x| is in [2^lo, 2^hi), either sign.
Sample FewBitsOrThirds(int lo, int hi, int bits) {
  return [=](Random& g, long double& x, long double&) {
    const int b = 1 + static_cast<int>(g() % bits);
    std::uint64_t n = (g() >> (64 - b)) | 1 | (std::uint64_t{1} << (b - 1));
    if (g() & 1) n = 3 * (n | 1);
    const int e = lo + static_cast<int>(g() % (hi - lo));
    const int width = 64 - __builtin_clzll(n);
    x = std::ldexp(static_cast<long double>(n), e - width + 1);
    if (g() & 1) x = -x;
  };
}

// Two arguments, each from its sampler.
Sample Pair(Sample first, Sample second) {
  return [=](Random& g, long double& x, long double& y) {
    long double unused;
    first(g, x, unused);
    second(g, y, unused);
  };
}

// A base b from its sampler and the exponent y that puts log2(b^y) at a
// target from the second: results over a chosen part of the range.
Sample PowerTo(Sample base, Sample target) {
  return [=](Random& g, long double& x, long double& y) {
    long double t, unused;
    do base(g, x, unused);
    while (x == 1);
    target(g, t, unused);
    y = t / std::log2(x);
  };
}

// b = 1 + k 2^-j or 1 - k 2^-j (k odd, of few bits) to a dyadic power of few
// bits: the leading terms of (1 + r)^y = 1 + y r + ... are dyadic, and put
// the power on a midpoint or next to one.
Sample DyadicNearOne() {
  return [](Random& g, long double& x, long double& y) {
    const long double k = static_cast<long double>((g() % 15) * 2 + 1);
    const int j = 20 + static_cast<int>(g() % 44);
    x = g() & 1 ? 1 + std::ldexp(k, -j) : 1 - std::ldexp(k, -j - 1);
    static const long double exponents[] = {0.5L, 0.25L, 1.5L, 2.5L, 3, 5, 6, 0.125L, 0.75L, 7};
    y = exponents[g() % 10];
    if (g() & 1) y = std::ldexp(y, -static_cast<int>(g() % 16));
  };
}

// Legs a = m^2 - n^2 and b = 2mn of a hypotenuse m^2 + n^2 of 64 or 65 bits
// (65: a midpoint of two extended reals), scaled by a power of two.
Sample Triples() {
  return [](Random& g, long double& x, long double& y) {
    for (;;) {
      const std::uint64_t m = (g() >> 32) | 0x80000000ull, n = (g() >> 32) % m;
      if (n == 0 || static_cast<unsigned __int128>(m) * n >= (1ull << 63)) continue;
      const int scale = static_cast<int>(g() % 32000) - 16000;
      x = std::ldexp(static_cast<long double>(m * m - n * n), scale);
      y = std::ldexp(static_cast<long double>(2 * m * n), scale);
      if (g() & 1) std::swap(x, y);
      return;
    }
  };
}

// A first argument from its sampler and a second of the same size, 2^-k
// times it with k uniform in [0, 40] and random significand bits.
Sample Close(Sample first) {
  return [=](Random& g, long double& x, long double& y) {
    long double unused;
    first(g, x, unused);
    int e;
    std::frexp(x, &e);
    y = WithExponent(g, e - 1 - static_cast<int>(g() % 41));
    if (y < LDBL_TRUE_MIN) y = LDBL_TRUE_MIN;
    if (g() & 1) y = -y;
  };
}

// x next to P pi/2 for P log-uniform in [1, 2^62]: the nearest extended real
// and up to 3 of its neighbours on either side.
Sample NearMultipleOfHalfPi() {
  return [](Random& g, long double& x, long double&) {
    long double p;
    LogUniform(1, 0x1p62L)(g, p, p);
    mpfr_t v;
    mpfr_init2(v, 256);
    mpfr_const_pi(v, MPFR_RNDN);
    mpfr_mul_ui(v, v, static_cast<unsigned long>(std::floor(p)), MPFR_RNDN);
    mpfr_div_2ui(v, v, 1, MPFR_RNDN);
    x = mpfr_get_ld(v, MPFR_RNDN);
    mpfr_clear(v);
    for (int k = static_cast<int>(g() % 7) - 3; k != 0; k += k < 0 ? 1 : -1)
      x = std::nextafter(x, k < 0 ? 0.0L : INFINITY);
  };
}

// x = a 2^-e with a of at most 31 bits and e in [20, 44], every sign: 1 -
// x^2/2 lands on a midpoint of the format when a is odd and e = 32.
Sample FewBits() {
  return [](Random& g, long double& x, long double&) {
    const int bits = 1 + static_cast<int>(g() % 31);
    const std::uint64_t a = (g() >> (64 - bits)) | 1;
    x = std::ldexp(static_cast<long double>(a), -20 - static_cast<int>(g() % 25));
    if (g() & 1) x = -x;
  };
}

// v and its neighbours, up to 2 on each side, of both signs.
std::vector<long double> WithNeighbours(std::initializer_list<long double> points) {
  std::vector<long double> all;
  for (long double p : points) {
    long double x = std::nextafter(std::nextafter(p, 0.0L), 0.0L);
    for (int k = 0; k < 5; ++k, x = std::nextafter(x, INFINITY)) {
      all.push_back(x);
      all.push_back(-x);
    }
  }
  return all;
}

// ---- the functions ---------------------------------------------------------------

std::vector<Function> Functions() {
  using namespace polonaise;
  const long double kMin = LDBL_MIN, kMax = LDBL_MAX, kTrue = LDBL_TRUE_MIN;
  std::vector<Function> all;
  all.push_back(
      {"exp",
       1,
       xmath::Exp,
       expl,
       mpfr_exp,
       nullptr,
       nullptr,
       nullptr,
       {
           {"[-11400, -11355]: subnormal results", 0.05, Uniform(-11400, -11355), {-11355.1L, -11398.5L, -11399.4L}},
           {"[-11355, -1]", 0.25, LogUniform(1, 11355, Negative), {}},
           {"[-1, 1]", 0.4, LogUniform(0x1p-70L, 1, Both), {0x1p-65L, -0x1p-65L, 0x1p-64L, -0x1p-64L}},
           {"[1, 11356.52]", 0.3, LogUniform(1, 11356.52L), {11356, 11356.523L}},
       }});
  const std::vector<Range> logRanges = {
      {"subnormal arguments", 0.05, LogUniform(kTrue, kMin), {kTrue, kMin}},
      {"[2^-16382, 1/2]", 0.3, LogUniform(kMin, 0.5L), {}},
      {"[1/2, 2]", 0.25, LogUniform(0.5L, 2), {0.5L, 2}},
      {"1 + [-2^-14, 2^-14]", 0.15, Near(1, 14), {1}},
      {"[2, 2^16384)", 0.25, LogUniform(2, kMax), {kMax}},
  };
  all.push_back({"ln", 1, xmath::Ln, logl, mpfr_log, nullptr, nullptr, nullptr, logRanges});
  all.push_back({"log2", 1, xmath::Log2, log2l, mpfr_log2, nullptr, nullptr, nullptr, logRanges});
  all.push_back({"log10", 1, xmath::Log10, log10l, mpfr_log10, nullptr, nullptr, nullptr, logRanges});
  // Powers of ten the format holds exactly, and their neighbours.
  std::vector<long double> tens;
  for (long double t = 1; t < 1e28L; t *= 10) tens.push_back(t);
  all.back().ranges.push_back({"powers of ten", 0, {}, tens});
  // x^y for b = x > 0 over the whole range and results over the whole
  // range, next to 1, the overflow threshold and in the subnormals.
  const auto anyBase = LogUniform(kTrue, kMax), whole = Uniform(-16445, 16384);
  std::vector<long double> tenth, tenPowers;
  for (int k = 0; k <= 30; ++k) tenth.push_back(10), tenPowers.push_back(k);
  all.push_back(
      {"pow",
       2,
       nullptr,
       nullptr,
       nullptr,
       xmath::Pow,
       powl,
       mpfr_pow,
       {
           {"[0.1, 10] to +-[0.1, 10]", 0.2, Pair(LogUniform(0.1L, 10), LogUniform(0.1L, 10, Both)), tenth, tenPowers},
           {"results over the range", 0.2, PowerTo(anyBase, whole), {}},
           {"bases within 2^-14 of 1, results over the range", 0.1, PowerTo(Near(1, 14), whole), {}},
           {"results in [2^16383, 2^16384]",
            0.05,
            PowerTo(anyBase, Uniform(16383, 16384.00001L)),
            {2, kMax, 0.5L, 2, 2},
            {16383.99999L, 1, -16384, -16445, -16446}},
           {"subnormal results",
            0.05,
            PowerTo(anyBase, Uniform(-16447, -16382)),
            {2, 3, 0.5L, 2},
            {-16445.5L, -10377.5L, 16445.9L, -16400.25L}},
           {"results within 2^-20 of 1",
            0.1,
            Pair(anyBase, LogUniform(0x1p-80L, 0x1p-34L, Both)),
            {1 + 0x1p-63L, 1 - 0x1p-64L, 1 + 0x1p-32L, 1 + 0x1p-32L, 1 - 0x1p-33L, 9, 0.25L},
            {0.5L, 0.5L, 2, 3, 3, 1.5L, -0.5L}},
           {"negative bases, whole exponents",
            0.1,
            [](Random& g, long double& x, long double& y) {
              LogUniform(0.1L, 10, Negative)(g, x, y);
              y = static_cast<long double>(static_cast<int>(g() % 8001) - 4000);
            },
            {}},
           {"whole exponents 2 to 64",
            0.1,
            [](Random& g, long double& x, long double& y) {
              y = static_cast<long double>(2 + g() % 63);
              LogUniform(0x1p-255L, 0x1p255L)(g, x, x);
            },
            {}},
           {"dyadic bases next to 1, dyadic exponents", 0.1, DyadicNearOne(), {}},
       }});
  all.push_back(
      {"hypot",
       2,
       nullptr,
       nullptr,
       nullptr,
       xmath::Hypot,
       hypotl,
       mpfr_hypot,
       {
           {"[0.1, 10]^2", 0.25, Pair(LogUniform(0.1L, 10, Both), LogUniform(0.1L, 10, Both)), {}},
           {"both over the range", 0.15, Pair(LogUniform(kTrue, kMax, Both), LogUniform(kTrue, kMax, Both)), {}},
           {"within 2^40 of each other", 0.25, Close(LogUniform(kTrue, kMax, Both)), {}},
           {"subnormal arguments",
            0.1,
            Pair(LogUniform(kTrue, kMin, Both), LogUniform(kTrue, kMin, Both)),
            {kTrue, kMin, kTrue},
            {kTrue, kMin, 0}},
           {"next to the largest value",
            0.1,
            Close(LogUniform(0x1p16300L, kMax)),
            {kMax, kMax, 0x1p16383L},
            {kMax, 1, 0x1p16383L}},
           {"Pythagorean triples, hypotenuses of 63 to 65 bits",
            0.15,
            Triples(),
            {3, 0x1p-16440L * 3, 0x1.fffffffffffffffep63L, 0x1p16000L * 5},
            {4, 0x1p-16440L * 4, 0x1p33L, 0x1p16000L * 12}},
       }});
  // Gamma where it returns a value (its faults are fixed values), and the
  // factorial of a real as "!" gives it (|x| <= 1545).
  all.push_back({"gamma",
                 1,
                 Gamma,
                 tgammal,
                 mpfr_gamma,
                 nullptr,
                 nullptr,
                 nullptr,
                 {
                     {"(0, 1/32]: next to the pole at 0", 0.1, LogUniform(0x1p-16000L, 1.0L / 32), {0x1p-32L}},
                     {"(1/32, 13]: recurrence", 0.25, LogUniform(1.0L / 32, 13), {0.5L, 1, 2, 3, 12.5L, 13}},
                     {"[-13, 0): recurrence", 0.15, LogUniform(1.0L / 32, 13, Negative), {-0.5L, -12.5L}},
                     {"next to the poles in [-13, 0]", 0.1, NearWhole(-13, -1, 4), {}},
                     {"(13, 171.62]: Stirling", 0.2, LogUniform(13, 171.62L), {13.5L, 171.62L}},
                     {"[-1755, -13): reflection", 0.15, LogUniform(13, 1755, Negative), {-13.5L, -1000.5L}},
                     {"next to the poles in [-1755, -13)", 0.05, NearWhole(-1755, -14, 4), {}},
                 },
                 false});
  all.push_back({"fact",
                 1,
                 RealFactorial,
                 LibraryFactorial,
                 MpfrFactorial,
                 nullptr,
                 nullptr,
                 nullptr,
                 {
                     {"(0, 1): Gamma", 0.2, LogUniform(0x1p-60L, 1, Both), {0xf.d172bba36fde99ap-4L, 0.5L, -0.5L}},
                     {"[1, 13): Gamma", 0.3, LogUniform(1, 13, Both), {}},
                     {"[13, 1545]: Stirling", 0.3, LogUniform(13, 1545, Both), {99.5L, 100.5L, 100.49L, 1544.5L}},
                     {"next to whole numbers", 0.2, NearWhole(1, 1545, 10), {}},
                 },
                 false});
  std::vector<long double> wholeNumbers;
  for (int n = 0; n <= 1545; ++n) wholeNumbers.push_back(n);
  all.back().ranges.push_back({"whole numbers 0 to 1545 (the product)", 0, {}, wholeNumbers});
  // The arguments nearest to multiples of pi/2 (scripts/tables/families/trig.py
  // finds them): below 2^64, then over the whole range.
  const std::vector<long double> nearest = WithNeighbours({
      0xfb3ab09a4ba1d149p-15L,
      0x8cfa9dccae6cf42cp-54L,
      0xfb3ab09a4ba1d149p-14L,
      0x92ebc57f85963e64p-3L,
      0x9a09018f04f2c2d4p-34L,
      0x8cfa9dccae6cf42cp-53L,
      0xf28ab66522546ee1p+10531L,
      0xf28ab66522546ee1p+10532L,
      0xea338cba57f34d10p+1443L,
      0x907d1087672f7a65p+12587L,
      0xd636c643eb75d585p+8426L,
      0x8ecde8de1fbd5b06p+8445L,
  });
  const long double kQuarterPi = 0.785398163397448309616L;
  const std::vector<Range> trigRanges = {
      {"|x| < 2^-32", 0.04, LogUniform(kTrue, 0x1p-32L, Both), {kTrue, -kTrue, kMin, 0x1p-32L, -0x1p-32L}},
      {"2^-32 <= |x| < 2^-10", 0.1, LogUniform(0x1p-32L, 0x1p-10L, Both), WithNeighbours({0x1p-32L, 0x1p-10L})},
      {"2^-10 <= |x| < 2^-4", 0.05, LogUniform(0x1p-10L, 0x1p-4L, Both), {}},
      {"2^-4 <= |x| < 2^-3: the series' largest terms", 0.04, LogUniform(0x1p-4L, 0x1p-3L, Both),
       WithNeighbours({0x1p-3L})},
      {"2^-3 <= |x| < pi/4", 0.05, LogUniform(0x1p-3L, kQuarterPi, Both), {}},
      {"pi/4 <= |x| < 10", 0.22, LogUniform(kQuarterPi, 10, Both), {}},
      {"10 <= |x| < 1e6", 0.1, LogUniform(10, 1e6L, Both), {}},
      {"1e6 <= |x| < 1e18", 0.1, LogUniform(1e6L, 1e18L, Both), {}},
      {"1e18 <= |x| < 2^16384", 0.1, LogUniform(1e18L, kMax, Both), {kMax, -kMax}},
      {"next to P pi/2, P < 2^62", 0.15, NearMultipleOfHalfPi(), nearest},
      {"a 2^-e, a of at most 31 bits", 0.05, FewBits(), {}},
  };
  all.push_back({"sin", 1, xmath::Sin, sinl, mpfr_sin, nullptr, nullptr, nullptr, trigRanges});
  all.push_back({"cos", 1, xmath::Cos, cosl, mpfr_cos, nullptr, nullptr, nullptr, trigRanges});
  all.push_back({"tan", 1, xmath::Tan, tanl, mpfr_tan, nullptr, nullptr, nullptr, trigRanges});
  all.push_back(
      {"atan",
       1,
       xmath::Atan,
       atanl,
       mpfr_atan,
       nullptr,
       nullptr,
       nullptr,
       {
           {"(0, 2^-33]: x itself", 0.05, LogUniform(kTrue, 0x1p-33L, Both), {kTrue, -kTrue, kMin, -0x1p-33L}},
           {"[2^-33, 2^-9]", 0.15, LogUniform(0x1p-33L, 0x1p-9L, Both), {0x1p-24L, -0x1p-9L}},
           {"[2^-9, 1]", 0.3, LogUniform(0x1p-9L, 1, Both), {1, -1, 0.5L}},
           {"[1, 2^10]", 0.25, LogUniform(1, 0x1p10L, Both), {2, 0x1p10L}},
           {"[2^10, 2^16384)", 0.1, LogUniform(0x1p10L, kMax, Both), {kMax, -kMax, 0x1p66L}},
           {"m 2^e, odd m of 12 bits, [2^-45, 2^20]", 0.15, FewBits(12, -56, 9), {3 * 0x1p-33L}},
       }});
  all.push_back(
      {"atan2",
       2,
       nullptr,
       nullptr,
       nullptr,
       xmath::Atan2,
       atan2l,
       mpfr_atan2,
       {
           {"y, x in [0.1, 10]", 0.2, Pair(LogUniform(0.1L, 10), LogUniform(0.1L, 10)), {1, 1}, {1, -1}},
           {"every quadrant, |y|, |x| in [2^-64, 2^64]",
            0.3,
            Pair(LogUniform(0x1p-64L, 0x1p64L, Both), LogUniform(0x1p-64L, 0x1p64L, Both)),
            {-1, 3},
            {-1, -5}},
           {"every quadrant, |y|, |x| over the whole range",
            0.2,
            Pair(LogUniform(kTrue, kMax, Both), LogUniform(kTrue, kMax, Both)),
            {kMax, kTrue},
            {kTrue, kMax}},
           {"|y/x| below 2^-16382: subnormal results",
            0.1,
            Pair(LogUniform(kTrue, 0x1p-16300L, Both), LogUniform(0x1p-100L, 0x1p100L)),
            {3 * kTrue},
            {2}},
           {"y = x (1 + t), t in [2^-64, 2^-10]",
            0.1,
            [](Random& g, long double& y, long double& x) {
              long double t;
              LogUniform(0x1p-64L, 0x1p-10L, Both)(g, t, t);
              LogUniform(0x1p-10L, 0x1p10L, Both)(g, x, t);
              y = x + x * t;
              if (g() & 1) y = -y;
            },
            {}},
           {"odd y, x of 12 bits", 0.1, Pair(FewBits(12, -60, 20), FewBits(12, -20, 20)), {3 * 0x1p-40L}, {1}},
       }});
  const auto sines = [&](bool cosine) {
    std::vector<Range> ranges = {
        {"(0, 2^-33]", 0.05, LogUniform(kTrue, 0x1p-33L, Both), {kTrue, -kTrue, kMin, 0x1p-33L}},
        {"[2^-33, 2^-9]", 0.1, LogUniform(0x1p-33L, 0x1p-9L, Both), {0x1p-24L, -0x1p-24L}},
        {"[2^-9, 1/2]", 0.3, LogUniform(0x1p-9L, 0.5L, Both), {0.5L, -0.5L}},
        {"[1/2, 1]", 0.3, LogUniform(0.5L, 1, Both), {1, -1, 0.70710678118654752440L}},
        {"1 - [2^-64, 2^-10]", 0.1, BelowOne(10, Both), {1 - 0x1p-64L, -1 + 0x1p-64L}},
        {"m 2^e, odd m of 12 bits, [2^-45, 1)", 0.1, FewBits(12, -56, -12), {3 * 0x1p-33L}},
        {"x^2 or 1 - x next to j/256, j/128", 0.05, PieceEnds(20), {1 - 0x1p-7L, 0.0625L, -0.4375L}},
    };
    if (cosine) // 1 - n^2 2^-65: sqrt(2 (1 - x)) exact
      ranges.push_back({"1 - n^2 2^-65, n even, below 2^16",
                        0.05,
                        [](Random& g, long double& x, long double&) {
                          const std::uint64_t n = 2 * (1 + g() % 32767);
                          x = 1 - std::ldexp(static_cast<long double>(n * n / 2), -64);
                        },
                        {1 - 72 * 0x1p-64L, 1 - 18 * 0x1p-64L}});
    return ranges;
  };
  all.push_back({"asin", 1, xmath::Asin, asinl, mpfr_asin, nullptr, nullptr, nullptr, sines(false)});
  all.push_back({"acos", 1, xmath::Acos, acosl, mpfr_acos, nullptr, nullptr, nullptr, sines(true)});
  // The hyperbolic functions and their inverses. Beyond about 11357.2, sinh
  // and cosh leave the format (the last argument that they do not overflow
  // for is an edge of the last range).
  const long double kLastFinite = 0xb.174ddc031aec0e9p+10L;
  const std::vector<long double> tieEdges = {3 * 0x1p-31L, -3 * 0x1p-31L, 9 * 0x1p-28L, 3 * 0x1p-22L, 0x1p-33L};
  all.push_back({"sinh",
                 1,
                 xmath::Sinh,
                 sinhl,
                 mpfr_sinh,
                 nullptr,
                 nullptr,
                 nullptr,
                 {
                     {"[-2^-20, 2^-20]", 0.1, LogUniform(0x1p-40L, 0x1p-20L, Both), tieEdges},
                     {"few bits, [2^-34, 2^-10]", 0.05, FewBitsOrThirds(-34, -10, 12), {}},
                     {"[-1, 1]", 0.35, LogUniform(0x1p-20L, 1, Both), {0x1p-20L, -0x1p-20L}},
                     {"[1, 11357.2]", 0.5, LogUniform(1, kLastFinite, Both), {kLastFinite, -kLastFinite, 11356}},
                 }});
  all.push_back(
      {"cosh",
       1,
       xmath::Cosh,
       coshl,
       mpfr_cosh,
       nullptr,
       nullptr,
       nullptr,
       {
           {"[-2^-32, 2^-32]", 0.1, LogUniform(0x1p-80L, 0x1p-32L, Both), {0x1p-33L, 0xb.504f333f9de6484p-35L}},
           {"few bits, [2^-40, 2^-8]", 0.05, FewBitsOrThirds(-40, -8, 12), {}},
           {"[-1, 1]", 0.35, LogUniform(0x1p-32L, 1, Both), {}},
           {"[1, 11357.2]", 0.5, LogUniform(1, kLastFinite, Both), {kLastFinite, -kLastFinite}},
       }});
  all.push_back({"tanh",
                 1,
                 xmath::Tanh,
                 tanhl,
                 mpfr_tanh,
                 nullptr,
                 nullptr,
                 nullptr,
                 {
                     {"[-2^-20, 2^-20]", 0.1, LogUniform(0x1p-40L, 0x1p-20L, Both), tieEdges},
                     {"few bits, [2^-34, 2^-10]", 0.05, FewBitsOrThirds(-34, -10, 12), {}},
                     {"[-1, 1]", 0.4, LogUniform(0x1p-20L, 1, Both), {}},
                     {"[1, 48]: the last results below 1", 0.45, LogUniform(1, 48, Both), {22.5L, 23, 31.9L, 32}},
                 }});
  all.push_back({"asinh",
                 1,
                 xmath::Asinh,
                 asinhl,
                 mpfr_asinh,
                 nullptr,
                 nullptr,
                 nullptr,
                 {
                     {"[-2^-20, 2^-20]", 0.1, LogUniform(0x1p-40L, 0x1p-20L, Both), tieEdges},
                     {"few bits, [2^-34, 2^-10]", 0.05, FewBitsOrThirds(-34, -10, 12), {}},
                     {"[-1, 1]", 0.3, LogUniform(0x1p-20L, 1, Both), {}},
                     {"[1, 2^64]",
                      0.35,
                      LogUniform(1, 0x1p64L, Both),
                      // just below powers of two: x^2 + 1 just below one, its root rounded up in double precision
                      {0x1p64L, 0xf.fffffffffffffffp+60L, 0xf.fffffffffffff9cp+59L, 0xf.fffffffffffffffp-2L,
                       -0x1.fffffffffffffffep+5L}},
                     {"[2^64, 2^16384)", 0.2, LogUniform(0x1p64L, kMax, Both), {kMax, -kMax}},
                 }});
  all.push_back(
      {"acosh",
       1,
       xmath::Acosh,
       acoshl,
       mpfr_acosh,
       nullptr,
       nullptr,
       nullptr,
       {
           {"1 + [2^-63, 2^-14]", 0.2, Above(1, 14), {1, 1 + 0x1p-63L, 1 + 0x1p-62L, 1 + 36 * 0x1p-63L, 1 + 0x1p-43L}},
           {"[1, 2]", 0.2, LogUniform(1, 2), {2, 0xf.fffffffffffffffp-3L}},
           {"[2, 2^64]",
            0.4,
            LogUniform(2, 0x1p64L),
            {0x1p64L, 0xf.fffffffffffffffp+60L, 0xf.fffffffffffffffp+59L, 0xf.fffffffffffffffp-1L}},
           {"[2^64, 2^16384)", 0.2, LogUniform(0x1p64L, kMax), {kMax}},
       }});
  all.push_back({"atanh",
                 1,
                 xmath::Atanh,
                 atanhl,
                 mpfr_atanh,
                 nullptr,
                 nullptr,
                 nullptr,
                 {
                     {"[-2^-20, 2^-20]", 0.1, LogUniform(0x1p-40L, 0x1p-20L, Both), tieEdges},
                     {"few bits, [2^-34, 2^-10]", 0.05, FewBitsOrThirds(-34, -10, 12), {}},
                     {"[-1/2, 1/2]", 0.45, LogUniform(0x1p-20L, 0.5L, Both), {0.5L, -0.5L}},
                     {"1 - [2^-64, 1/2]", 0.4, BelowOne(1), {1 - 0x1p-64L, 1 - 0x1p-63L}},
                 }});
  return all;
}

// ---- measuring -------------------------------------------------------------------

// The error of v against the exact y, in ulps of y's binade; the exactly
// rounded y into r.
double UlpError(long double v, mpfr_srcptr y, long double& rounded) {
  rounded = mpfr_get_ld(y, MPFR_RNDN);
  if (mpfr_zero_p(y)) return v == 0 ? 0 : INFINITY;
  const long double magnitude = std::fabs(rounded);
  int e;
  std::frexp(magnitude == 0 ? LDBL_TRUE_MIN : magnitude, &e); // |y| in [2^(e-1), 2^e)
  const int ulpExponent = std::max(e - 64, -16445);
  if (std::isinf(v) || std::isnan(v)) return v == rounded ? 0 : INFINITY; // an overflow, rightly or not
  mpfr_t d;
  mpfr_init2(d, 512);
  mpfr_set_ld(d, v, MPFR_RNDN);
  mpfr_sub(d, d, y, MPFR_RNDN);
  mpfr_mul_2si(d, d, -ulpExponent, MPFR_RNDN);
  const double err = mpfr_get_d(d, MPFR_RNDN);
  mpfr_clear(d);
  return err;
}

// "%La" without its "0x" prefix, as the reference files hold it.
std::string Hex(long double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%La", v);
  std::string t(buf);
  const auto at = t.find("0x");
  if (at != std::string::npos) t.erase(at, 2);
  return t;
}

struct Tally {
  long points = 0;
  double worst = 0, worstLibrary = 0;
  long correct = 0, correctLibrary = 0;
  long double at = 0, at2 = 0;
  void Add(const Tally& t) {
    points += t.points;
    if (t.worst > worst) worst = t.worst, at = t.at, at2 = t.at2;
    worstLibrary = std::max(worstLibrary, t.worstLibrary);
    correct += t.correct;
    correctLibrary += t.correctLibrary;
  }
};

void Measure(const Function& f, long double x, long double y, Tally& t, mpfr_ptr mx, mpfr_ptr my, mpfr_ptr exact,
             std::vector<std::string>* lines) {
  mpfr_set_ld(mx, x, MPFR_RNDN);
  // The value truncated to 256 bits, then with a 257th bit set where that
  // lost anything (rounding to odd): it lies on the exact value's side of
  // every midpoint between extended reals, so that rounding it rounds the
  // exact value, also where the truncation falls on a midpoint (a tiny
  // atan2 of a dyadic quotient is just below one, for instance).
  mpfr_t truncated;
  mpfr_init2(truncated, 256);
  int inexact;
  long double ours, library;
  if (f.arity == 1) {
    inexact = f.reference1(truncated, mx, MPFR_RNDZ);
    ours = f.ours1(x);
    library = f.library1(x);
  } else {
    mpfr_set_ld(my, y, MPFR_RNDN);
    inexact = f.reference2(truncated, mx, my, MPFR_RNDZ);
    ours = f.ours2(x, y);
    library = f.library2(x, y);
  }
  mpfr_set(exact, truncated, MPFR_RNDN); // exact has 257 bits
  mpfr_clear(truncated);
  if (inexact != 0) {
    if (mpfr_sgn(exact) > 0)
      mpfr_nextabove(exact);
    else
      mpfr_nextbelow(exact);
  }
  if (mpfr_nan_p(exact) || mpfr_inf_p(exact)) return;
  long double rounded;
  if (lines && !mpfr_zero_p(exact) && std::isfinite(mpfr_get_ld(exact, MPFR_RNDN))) {
    const double rest = -UlpError(mpfr_get_ld(exact, MPFR_RNDN), exact, rounded);
    char fraction[32];
    std::snprintf(fraction, sizeof fraction, "%.4f", rest);
    lines->push_back(f.name + " " + Hex(x) + (f.arity == 2 ? " " + Hex(y) : "") + " " + Hex(rounded) + " " + fraction);
  }
  const double e = std::fabs(UlpError(ours, exact, rounded));
  const double el = std::fabs(UlpError(library, exact, rounded));
  ++t.points;
  if (e > t.worst) t.worst = e, t.at = x, t.at2 = y;
  t.worstLibrary = std::max(t.worstLibrary, el);
  const auto same = [](long double a, long double b) { return a == b && std::signbit(a) == std::signbit(b); };
  t.correct += same(ours, rounded);
  t.correctLibrary += same(library, rounded);
}

// A share in per cent: "100 %" only when every point is counted, so that a
// rounding of the figure never hides a miss.
std::string Share(long count, long points, int decimals) {
  if (count == points) return "100 %";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f %%", decimals,
                100.0 * static_cast<double>(count) / static_cast<double>(points));
  return text;
}

} // namespace

int main(int argc, char** argv) {
  long points = 1000000;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::uint64_t seed = 20270103;
  std::vector<std::string> names;
  const char* reference = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--points" && i + 1 < argc)
      points = std::atol(argv[++i]);
    else if (a == "--threads" && i + 1 < argc)
      threads = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (a == "--seed" && i + 1 < argc)
      seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--reference" && i + 1 < argc)
      reference = argv[++i];
    else
      names.push_back(a);
  }
  std::FILE* out = nullptr;
  if (reference) {
    out = std::fopen(reference, "w");
    if (!out) {
      std::perror(reference);
      return 1;
    }
    std::fprintf(out, "# The extended functions against MPFR at 256 bits.\n"
                      "# Written by scripts/reference/make_reference.sh (scripts/accuracy/sweep.cpp):\n"
                      "# <name> <x> [<y>] <exact rounded> <exact - rounded in its ulps>.\n");
  }
  for (const Function& f : Functions()) {
    if (!names.empty() && std::find(names.begin(), names.end(), f.name) == names.end()) continue;
    double weights = 0;
    for (const Range& r : f.ranges) weights += r.weight;
    std::printf("\n### %s\n\n", f.name.c_str());
    std::printf("| range | points | worst ulp | correctly rounded | C library: worst ulp | correctly rounded |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    Tally total;
    for (std::size_t ri = 0; ri < f.ranges.size(); ++ri) {
      const Range& r = f.ranges[ri];
      const long n = weights > 0 ? static_cast<long>(std::llround(points * r.weight / weights)) : 0;
      // Chunks of points, each from a generator of its own: the points, and
      // the reference file, do not depend on the number of threads.
      constexpr long kChunk = 4096;
      const long chunks = (n + kChunk - 1) / kChunk;
      std::vector<Tally> parts(threads);
      std::vector<std::vector<std::string>> lines(static_cast<std::size_t>(chunks) + 1);
      std::vector<std::thread> pool;
      for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
          mpfr_t mx, my, exact;
          mpfr_init2(mx, 64);
          mpfr_init2(my, 64);
          mpfr_init2(exact, 257);
          for (long c = t; c < chunks; c += threads) {
            Random g(seed ^ (std::hash<std::string>{}(f.name + r.label) +
                             static_cast<std::uint64_t>(c) * 0x9E3779B97F4A7C15ull));
            auto* sink = out && f.reference ? &lines[static_cast<std::size_t>(c)] : nullptr;
            for (long i = c * kChunk; i < std::min(n, (c + 1) * kChunk); ++i) {
              long double x = 0, y = 0;
              r.sample(g, x, y);
              Measure(f, x, y, parts[t], mx, my, exact, sink);
            }
          }
          if (t == 0)
            for (std::size_t k = 0; k < r.edges.size(); ++k)
              Measure(f, r.edges[k], k < r.edges2.size() ? r.edges2[k] : 0, parts[t], mx, my, exact,
                      out && f.reference ? &lines.back() : nullptr);
          mpfr_clears(mx, my, exact, static_cast<mpfr_ptr>(nullptr));
        });
      for (auto& th : pool) th.join();
      for (const auto& chunk : lines)
        for (const std::string& line : chunk) std::fprintf(out, "%s\n", line.c_str());
      Tally range;
      for (const Tally& p : parts) range.Add(p);
      total.Add(range);
      std::printf("| %s | %ld | %.3f | %s | %.3f | %s |\n", r.label.c_str(), range.points, range.worst,
                  Share(range.correct, range.points, 4).c_str(), range.worstLibrary,
                  Share(range.correctLibrary, range.points, 2).c_str());
    }
    std::printf("| **all** | %ld | %.3f | %s | %.3f | %s |\n", total.points, total.worst,
                Share(total.correct, total.points, 4).c_str(), total.worstLibrary,
                Share(total.correctLibrary, total.points, 2).c_str());
    std::printf("\nworst at %La%s", total.at, f.arity == 2 ? "" : "\n");
    if (f.arity == 2) std::printf(", %La\n", total.at2);
    std::fflush(stdout);
  }
  if (out) std::fclose(out);
}
