// Measures the extended functions against MPFR: for each function and each
// range of its arguments, the worst error in ulps and the share of results
// correctly rounded, next to the C library's on the same points. The exact
// value is MPFR's at 256 bits from the exact argument; an error is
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
#include <random>
#include <string>
#include <thread>
#include <vector>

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
};

// ---- samplers -------------------------------------------------------------------

// A uniformly random significand (top bit set) with the given exponent.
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

// x = p (1 + t), t log-uniform in [2^-63, 2^-k] (above p only).
Sample Above(long double p, int k) {
  return [=](Random& g, long double& x, long double&) {
    long double t;
    LogUniform(0x1p-63L, std::ldexp(1.0L, -k), Positive)(g, t, t);
    x = p + p * t;
  };
}

// x = 1 - t, t log-uniform in [2^-64, 2^-k].
Sample BelowOne(int k) {
  return [=](Random& g, long double& x, long double&) {
    long double t;
    LogUniform(0x1p-64L, std::ldexp(1.0L, -k), Positive)(g, t, t);
    x = 1 - t;
  };
}

// Arguments with few significant bits: x = n 2^e, n an odd integer of 1 to
// `bits` bits (a multiple of 3 half the time, where x + x^3/3 and x + x^3/6
// can be midpoints), e such that |x| is in [2^lo, 2^hi), either sign.
Sample FewBits(int lo, int hi, int bits) {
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
[[maybe_unused]] Sample Pair(Sample first, Sample second) {
  return [=](Random& g, long double& x, long double& y) {
    long double unused;
    first(g, x, unused);
    second(g, y, unused);
  };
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
                     {"few bits, [2^-34, 2^-10]", 0.05, FewBits(-34, -10, 12), {}},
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
           {"few bits, [2^-40, 2^-8]", 0.05, FewBits(-40, -8, 12), {}},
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
                     {"few bits, [2^-34, 2^-10]", 0.05, FewBits(-34, -10, 12), {}},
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
                     {"few bits, [2^-34, 2^-10]", 0.05, FewBits(-34, -10, 12), {}},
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
                     {"few bits, [2^-34, 2^-10]", 0.05, FewBits(-34, -10, 12), {}},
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
  if (std::isinf(v) || std::isnan(v)) return INFINITY;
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
  long double ours, library;
  if (f.arity == 1) {
    f.reference1(exact, mx, MPFR_RNDN);
    ours = f.ours1(x);
    library = f.library1(x);
  } else {
    mpfr_set_ld(my, y, MPFR_RNDN);
    f.reference2(exact, mx, my, MPFR_RNDN);
    ours = f.ours2(x, y);
    library = f.library2(x, y);
  }
  if (mpfr_nan_p(exact) || mpfr_inf_p(exact)) return;
  long double rounded;
  if (lines && !mpfr_zero_p(exact)) {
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
      std::vector<Tally> parts(threads);
      std::vector<std::vector<std::string>> lines(threads);
      std::vector<std::thread> pool;
      for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
          Random g(seed ^ (std::hash<std::string>{}(f.name + r.label) + t * 0x9E3779B97F4A7C15ull));
          mpfr_t mx, my, exact;
          mpfr_init2(mx, 64);
          mpfr_init2(my, 64);
          mpfr_init2(exact, 256);
          for (long i = t; i < n; i += threads) {
            long double x = 0, y = 0;
            r.sample(g, x, y);
            Measure(f, x, y, parts[t], mx, my, exact, out ? &lines[t] : nullptr);
          }
          if (t == 0)
            for (std::size_t k = 0; k < r.edges.size(); ++k)
              Measure(f, r.edges[k], k < r.edges2.size() ? r.edges2[k] : 0, parts[t], mx, my, exact,
                      out ? &lines[t] : nullptr);
          mpfr_clears(mx, my, exact, static_cast<mpfr_ptr>(nullptr));
        });
      for (auto& th : pool) th.join();
      for (const auto& part : lines)
        for (const std::string& line : part) std::fprintf(out, "%s\n", line.c_str());
      Tally range;
      for (const Tally& p : parts) range.Add(p);
      total.Add(range);
      std::printf("| %s | %ld | %.3f | %.4f %% | %.3f | %.2f %% |\n", r.label.c_str(), range.points, range.worst,
                  range.points ? 100.0 * range.correct / range.points : 100.0, range.worstLibrary,
                  range.points ? 100.0 * range.correctLibrary / range.points : 100.0);
    }
    std::printf("| **all** | %ld | %.3f | %.4f %% | %.3f | %.2f %% |\n", total.points, total.worst,
                100.0 * total.correct / total.points, total.worstLibrary, 100.0 * total.correctLibrary / total.points);
    std::printf("\nworst at %La%s", total.at, f.arity == 2 ? "" : "\n");
    if (f.arity == 2) std::printf(", %La\n", total.at2);
    std::fflush(stdout);
  }
  if (out) std::fclose(out);
}
