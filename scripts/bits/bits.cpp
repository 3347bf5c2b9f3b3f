// Writes the results of the extended functions for 10,000 arguments each
// (tests/numeric/data/bits.bin), which ExtendedMath_bits_test compares bit
// for bit: any machine or build whose results differ fails it. Run by
// scripts/bits/make_bits.sh, and only when a function's results change on
// purpose.
//
// The file: a line "polonaise-bits 1", then per function a line
// "<name> <arguments> <count>" followed by count records, each the
// arguments and the result as the 10 bytes of the 80-bit format
// (significand then sign and exponent, little-endian); "end" closes it.
#include <polonaise/FMath.h>
#include <polonaise/mathematicb.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "numeric/ExtendedMath.h"

namespace {

using Random = std::mt19937_64;

// |x| log-uniform over the binades [2^lo, 2^hi), every significand bit
// random, with a random sign when negative is set; limited to [-limit, limit]
// when limit is positive.
long double Draw(Random& g, int lo, int hi, bool negative, long double limit = 0) {
  for (;;) {
    const int e = lo + static_cast<int>(g() % static_cast<std::uint64_t>(hi - lo));
    const long double x = std::ldexp(static_cast<long double>(g() | 0x8000000000000000ull), e - 63);
    if (limit > 0 && x > limit) continue;
    return negative && (g() & 1) ? -x : x;
  }
}

struct Function {
  std::string name;
  int arity;
  std::function<long double(long double, long double)> f;
  std::function<void(Random&, long double&, long double&)> sample;
  std::vector<long double> edges = {};
};

// x^y for y that keeps x^y within the range: log2 of the power t uniform in
// [-16400, 16380].
void PowerInRange(Random& g, long double& x, long double& y) {
  x = Draw(g, -16000, 16000, false);
  const long double t = -16400 + 32780 * std::generate_canonical<long double, 64>(g);
  y = t / std::log2(x);
}

std::vector<Function> Functions() {
  using namespace polonaise;
  const auto one = [](long double (*f)(long double) noexcept) {
    return [f](long double x, long double) { return f(x); };
  };
  const auto two = [](long double (*f)(long double, long double) noexcept) {
    return [f](long double x, long double y) { return f(x, y); };
  };
  // |x| over the whole range, or below a limit, either sign
  const auto any = [](int lo, int hi, long double limit = 0) {
    return [=](Random& g, long double& x, long double&) { x = Draw(g, lo, hi, true, limit); };
  };
  const auto pairs = [](Random& g, long double& x, long double& y) {
    x = Draw(g, -16445, 16384, true);
    y = Draw(g, -16445, 16384, true);
  };
  return {
      {"exp", 1, one(xmath::Exp), any(-70, 14, 11356), {0, 1, -1, 11356, -11400, 0x1p-64L, -0x1p-65L}},
      {"ln",
       1,
       one(xmath::Ln),
       [](Random& g, long double& x, long double&) { x = Draw(g, -16445, 16384, false); },
       {1, 0.5L, 2, 1 + 0x1p-63L, 1 - 0x1p-64L}},
      {"log2",
       1,
       one(xmath::Log2),
       [](Random& g, long double& x, long double&) { x = Draw(g, -16445, 16384, false); },
       {1, 1024, 0x1p-16445L}},
      {"log10",
       1,
       one(xmath::Log10),
       [](Random& g, long double& x, long double&) { x = Draw(g, -16445, 16384, false); },
       {1, 10, 1000, 1e27L}},
      {"sin", 1, one(xmath::Sin), any(-70, 64), {0, 1e18L, 0x1p-3L, 3.14159265358979323851L}},
      {"cos", 1, one(xmath::Cos), any(-70, 64), {0, 1e18L, 0x1p-3L, 1.57079632679489661926L}},
      {"tan", 1, one(xmath::Tan), any(-70, 64), {0, 1e18L, 0x1p-3L, 1.57079632679489661926L}},
      {"asin", 1, one(xmath::Asin), any(-70, 0), {0, 1, -1, 0.5L}},
      {"acos", 1, one(xmath::Acos), any(-70, 0), {0, 1, -1, 0.5L}},
      {"atan", 1, one(xmath::Atan), any(-16445, 16384), {0, 1, -1, 0x1p-9L}},
      {"atan2", 2, two(xmath::Atan2), pairs, {}},
      {"sinh", 1, one(xmath::Sinh), any(-70, 14, 11357), {0, 0x1p-20L, 11356}},
      {"cosh", 1, one(xmath::Cosh), any(-70, 14, 11357), {0, 0x1p-32L, 11356}},
      {"tanh", 1, one(xmath::Tanh), any(-70, 7), {0, 0.125L, 32}},
      {"asinh", 1, one(xmath::Asinh), any(-16445, 16384), {0, 1, 0x1p63L}},
      {"acosh",
       1,
       one(xmath::Acosh),
       [](Random& g, long double& x, long double&) { x = 1 + Draw(g, -63, 16384, false); },
       {1, 2, 0x1p63L}},
      {"atanh", 1, one(xmath::Atanh), any(-70, 0), {0, 0.5L, -0.5L}},
      {"pow", 2, two(xmath::Pow), PowerInRange, {}},
      {"hypot", 2, two(xmath::Hypot), pairs, {}},
      {"gamma",
       1,
       [](long double x, long double) { return Gamma(x); },
       [](Random& g, long double& x, long double&) {
         do x = Draw(g, -40, 11, true, 1755);
         while (x < 0 && x == std::trunc(x));
       },
       {0.5L, 13.5L, -13.5L, 171.5L}},
      {"fact",
       1,
       [](long double x, long double) { return RealFactorial(x); },
       any(-40, 11, 1545),
       {0.5L, 5, 100.5L, 1545}},
  };
}

void Put(std::FILE* out, long double v) {
  unsigned char bytes[10];
  std::memcpy(bytes, &v, sizeof bytes);
  std::fwrite(bytes, 1, sizeof bytes, out);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
    return 2;
  }
  constexpr int kPoints = 10000;
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "polonaise-bits 1\n");
  for (const Function& f : Functions()) {
    Random g(std::hash<std::string>{}(f.name) ^ 20270103);
    std::fprintf(out, "%s %d %d\n", f.name.c_str(), f.arity, kPoints);
    for (int i = 0; i < kPoints; ++i) {
      long double x = 0, y = 0;
      if (i < static_cast<int>(f.edges.size()))
        x = f.edges[static_cast<std::size_t>(i)];
      else
        f.sample(g, x, y);
      Put(out, x);
      if (f.arity == 2) Put(out, y);
      Put(out, f.f(x, y));
    }
  }
  std::fprintf(out, "end\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
