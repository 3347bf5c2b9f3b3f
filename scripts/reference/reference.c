/* Writes the reference values that the accuracy tests compare against.
 *
 * Every value is computed by MPFR with a 256-bit significand from the exact
 * extended-real argument, then written as one line:
 *
 *   <name> <x> <y> <r>        (one argument)
 *   <name> <x> <a> <y> <r>    (two: the operands of "x a ^" or "x a /^")
 *
 * x (and a) are the arguments and y the reference rounded to the nearest
 * extended real,
 * both as C hexadecimal floats without the "0x" prefix (exact, and readable
 * with std::from_chars in hex mode whatever the locale); r is what rounding
 * left out, (exact - y) in units of the last place of y, so that a test can
 * measure its error to a fraction of an ulp: error = (computed - y) / ulp - r.
 * Lines starting with '#' are comments.
 *
 * Usage: reference <output directory>   (see make_reference.sh)
 */
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mpfr.h>

enum { kPrecision = 256 };

typedef void (*RefFunction)(mpfr_t y, long double x);

static FILE* out;

/* "%La" without its "0x" prefix: "-c.8p+0" for -12.5. */
static void PutHex(long double v) {
  char buf[64];
  snprintf(buf, sizeof buf, "%La", v);
  char* p = strstr(buf, "0x");
  if (p) memmove(p, p + 2, strlen(p + 2) + 1);
  fputs(buf, out);
}

/* Writes one line: the name, x (and a, when twoArguments), y and r. */
static void PutLine(const char* name, long double x, int twoArguments, long double a, long double y, double r) {
  fprintf(out, "%s ", name);
  PutHex(x);
  fputc(' ', out);
  if (twoArguments) {
    PutHex(a);
    fputc(' ', out);
  }
  PutHex(y);
  fprintf(out, " %.4f\n", r);
}

/* Writes the line of the reference y for the arguments x (and a, when
 * twoArguments). */
static void EmitValue(const char* name, long double x, int twoArguments, long double a, mpfr_t y) {
  mpfr_t diff, h;
  mpfr_inits2(kPrecision, diff, h, (mpfr_ptr)0);
  const long double hi = mpfr_get_ld(y, MPFR_RNDN);
  if (!isfinite(hi) || hi == 0.0L || fabsl(hi) < LDBL_MIN) {
    fprintf(stderr, "%s(%La, %La): the reference %La is not a normal extended real\n", name, x, a, hi);
    exit(1);
  }
  int e;
  frexpl(hi, &e); /* hi = m 2^e, 1/2 <= |m| < 1: one ulp is 2^(e - 64) */
  mpfr_set_ld(h, hi, MPFR_RNDN);
  mpfr_sub(diff, y, h, MPFR_RNDN);
  mpfr_mul_2si(diff, diff, 64 - e, MPFR_RNDN);
  PutLine(name, x, twoArguments, a, hi, mpfr_get_d(diff, MPFR_RNDN));
  mpfr_clears(diff, h, (mpfr_ptr)0);
}

static void Emit(const char* name, long double x, RefFunction f) {
  mpfr_t y;
  mpfr_init2(y, kPrecision);
  f(y, x);
  EmitValue(name, x, 0, 0.0L, y);
  mpfr_clear(y);
}

static void SetArg(mpfr_t t, long double x) {
  mpfr_init2(t, kPrecision);
  mpfr_set_ld(t, x, MPFR_RNDN);
}

#define UNARY(NAME, MPFR_FN)                                                                                           \
  static void NAME(mpfr_t y, long double x) {                                                                          \
    mpfr_t t;                                                                                                          \
    SetArg(t, x);                                                                                                      \
    MPFR_FN(y, t, MPFR_RNDN);                                                                                          \
    mpfr_clear(t);                                                                                                     \
  }
UNARY(RefExp, mpfr_exp)
UNARY(RefLn, mpfr_log)
UNARY(RefSinh, mpfr_sinh)
UNARY(RefCosh, mpfr_cosh)
UNARY(RefTanh, mpfr_tanh)
UNARY(RefAsinh, mpfr_asinh)
UNARY(RefAtanh, mpfr_atanh)
UNARY(RefSin, mpfr_sin)
UNARY(RefCos, mpfr_cos)
UNARY(RefTan, mpfr_tan)
UNARY(RefAsin, mpfr_asin)
UNARY(RefAcos, mpfr_acos)
UNARY(RefAtan, mpfr_atan)
UNARY(RefGamma, mpfr_gamma)

/* The odd extension of arcosh: -arcosh(-x) for x <= -1. */
static void RefAhcos(mpfr_t y, long double x) {
  mpfr_t t;
  SetArg(t, fabsl(x));
  mpfr_acosh(y, t, MPFR_RNDN);
  if (x < 0) mpfr_neg(y, y, MPFR_RNDN);
  mpfr_clear(t);
}

/* The calculator's factorial: sign(x) Gamma(|x| + 1). */
static void RefFactorial(mpfr_t y, long double x) {
  mpfr_t t;
  SetArg(t, fabsl(x));
  mpfr_add_ui(t, t, 1, MPFR_RNDN); /* exact at this precision */
  mpfr_gamma(y, t, MPFR_RNDN);
  if (x < 0) mpfr_neg(y, y, MPFR_RNDN);
  mpfr_clear(t);
}

/* n points evenly spaced over [lo, hi], shifted by an irrational fraction of
 * the step so that they avoid whole numbers and other special values. */
static void Grid(const char* name, RefFunction f, long double lo, long double hi, int n) {
  const long double step = (hi - lo) / n;
  for (int i = 0; i < n; ++i) Emit(name, lo + (i + 0.381966011250105151795L) * step, f);
}

/* n points spaced evenly in log scale over [lo, hi] (0 < lo < hi), with the
 * sign given. */
static void LogGrid(const char* name, RefFunction f, long double lo, long double hi, int n, int sign) {
  const long double a = logl(lo), b = logl(hi), step = (b - a) / n;
  for (int i = 0; i < n; ++i) Emit(name, sign * expl(a + (i + 0.381966011250105151795L) * step), f);
}

static void Open(const char* dir, const char* file, const char* what) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", dir, file);
  out = fopen(path, "w");
  if (!out) {
    perror(path);
    exit(1);
  }
  fprintf(out, "# %s\n# Written by scripts/reference/make_reference.sh: <name> <x> <y> <r>, see reference.c.\n", what);
}

static void Close(void) {
  if (fclose(out) != 0) {
    perror("fclose");
    exit(1);
  }
}

static void WriteFactorial(const char* dir) {
  Open(dir, "factorial.txt", "The factorial sign(x) Gamma(|x| + 1) on [-1545, 1545].");
  /* Non-whole: an even sweep over the whole range, and a denser one below 100. */
  Grid("fact", RefFactorial, -1545.0L, 1545.0L, 900);
  Grid("fact", RefFactorial, 0.0L, 100.0L, 300);
  Grid("fact", RefFactorial, -100.0L, 0.0L, 60);
  /* Across 100: the nearest neighbours, then small steps. */
  for (int k = 1; k <= 4; ++k) {
    Emit("fact", 100.0L - k * 0x1p-57L, RefFactorial);
    Emit("fact", 100.0L + k * 0x1p-57L, RefFactorial);
    Emit("fact", -100.0L - k * 0x1p-57L, RefFactorial);
  }
  for (int k = 1; k <= 40; ++k) {
    Emit("fact", 100.0L - k / 1024.0L, RefFactorial);
    Emit("fact", 100.0L + k / 1024.0L, RefFactorial);
  }
  static const long double special[] = {0.5L,    1.5L,    0.03125L, 1e-10L,  1e-300L, 99.5L,   99.999L,  100.5L,
                                        100.49L, 100.51L, 101.5L,   1023.5L, 1024.5L, 1544.5L, 1544.75L, 1544.99L};
  for (size_t i = 0; i < sizeof special / sizeof special[0]; ++i) {
    Emit("fact", special[i], RefFactorial);
    Emit("fact", -special[i], RefFactorial);
  }
  /* Next to whole numbers, where the whole path meets the others, and
   * across 13: a few ulps and a few binary fractions away. */
  static const int wholes[] = {1, 2, 3, 5, 10, 12, 13, 14, 20, 50, 99, 101, 170, 171, 500, 1000, 1544};
  for (size_t i = 0; i < sizeof wholes / sizeof wholes[0]; ++i) {
    const long double n = wholes[i];
    long double below = n, above = n;
    for (int k = 1; k <= 3; ++k) {
      below = nextafterl(below, 0.0L);
      above = nextafterl(above, 2000.0L);
      Emit("fact", below, RefFactorial);
      Emit("fact", above, RefFactorial);
    }
    for (int j = 4; j <= 44; j += 8) {
      Emit("fact", n - ldexpl(1.0L, -j), RefFactorial);
      Emit("fact", n + ldexpl(1.0L, -j), RefFactorial);
    }
  }
  Grid("fact", RefFactorial, 1.0L, 13.0L, 240);
  Grid("fact", RefFactorial, 13.0L, 100.0L, 240);
  /* Whole numbers: all of 1..120, then every seventh, and the limit. */
  for (int n = 1; n <= 120; ++n) Emit("fact", n, RefFactorial);
  for (int n = 121; n < 1545; n += 7) Emit("fact", n, RefFactorial);
  Emit("fact", 1545.0L, RefFactorial);
  for (int n = 1; n < 1545; n += 37) Emit("fact", -n, RefFactorial);
  Emit("fact", -1545.0L, RefFactorial);
  Close();
}

static void WriteGamma(const char* dir) {
  Open(dir, "gamma.txt",
       "The gamma function over each branch of its computation (gamma), and Stirling's formula (stirling).");
  Grid("gamma", RefGamma, 0.0L, 3.0L, 60);          /* reduction and the rational function */
  Grid("gamma", RefGamma, 3.0L, 13.0L, 60);         /* reduction by the recurrence */
  Grid("gamma", RefGamma, 13.0L, 171.62L, 120);     /* Stirling, fitted table */
  Grid("gamma", RefGamma, -13.0L, 0.0L, 80);        /* negative, reduction */
  Grid("gamma", RefGamma, -0.03125L, 0.03125L, 20); /* near the pole at 0 */
  Grid("gamma", RefGamma, -171.0L, -13.0L, 80);     /* reflection */
  Grid("gamma", RefGamma, -1700.0L, -1025.0L, 20);  /* reflection, series for large arguments */
  Grid("gamma", RefGamma, -1740.0L, -1700.0L, 10);  /* reflection, Gamma(|x|) beyond the range */
  /* Next to the poles, on both sides: 0 to -20 by the recurrence, the others
   * by reflection. */
  static const int poles[] = {0,  1,  2,  3,  4,  5,  6,   7,   8,   9,    10,   11,   12,   13,  14,
                              15, 16, 17, 18, 19, 20, 50, 100, 170, 500, 1000, 1500, 1699, 1700};
  for (size_t i = 0; i < sizeof poles / sizeof poles[0]; ++i)
    for (int j = 2; j <= 62; j += 6) {
      const long double d = ldexpl(1.381966011250105151795L, -j);
      if (-poles[i] - d == -poles[i] || -poles[i] + d == -poles[i]) continue; /* not representable */
      Emit("gamma", -poles[i] - d, RefGamma);
      if (poles[i] > 0) Emit("gamma", -poles[i] + d, RefGamma);
    }
  Grid("gamma", RefGamma, 13.0L, 171.62L, 200);  /* Stirling's formula, denser */
  Grid("gamma", RefGamma, -171.0L, -13.0L, 200); /* reflection, denser */
  static const long double special[] = {0.5L, 1.5L, 2.5L, 13.5L, -0.5L, -13.5L, 171.624376956302L};
  for (size_t i = 0; i < sizeof special / sizeof special[0]; ++i) Emit("gamma", special[i], RefGamma);
  /* Stirling's formula by itself, past the double range: the fitted table up
   * to 1024, the series beyond. */
  Grid("stirling", RefGamma, 171.0L, 1024.0L, 30);
  Grid("stirling", RefGamma, 1024.0L, 1700.0L, 30);
  Close();
}

static void WriteTranscendental(const char* dir) {
  Open(dir, "transcendental.txt", "The transcendental operators over their domains.");
  Grid("exp", RefExp, -11355.0L, 11356.0L, 100);
  Grid("exp", RefExp, -3.0L, 3.0L, 40);
  Emit("exp", 11356.0L, RefExp);

  LogGrid("ln", RefLn, 1e-4930L, 1e4930L, 100, 1);
  Grid("ln", RefLn, 0.5L, 2.0L, 40);
  Emit("ln", LDBL_MAX, RefLn);
  Emit("ln", 1.0L + LDBL_EPSILON, RefLn);

  Grid("hsin", RefSinh, -11356.0L, 11356.0L, 100);
  Grid("hsin", RefSinh, -3.0L, 3.0L, 40);
  LogGrid("hsin", RefSinh, 1e-20L, 1.0L, 10, 1);
  LogGrid("hsin", RefSinh, 1e-20L, 1.0L, 10, -1);
  Emit("hsin", 11356.0L, RefSinh);
  Emit("hsin", -11356.0L, RefSinh);

  Grid("hcos", RefCosh, -11356.0L, 11356.0L, 100);
  Grid("hcos", RefCosh, -3.0L, 3.0L, 40);
  Emit("hcos", 11356.0L, RefCosh);
  Emit("hcos", -11356.0L, RefCosh);

  Grid("htan", RefTanh, -30.0L, 30.0L, 100);
  Grid("htan", RefTanh, -1.0L, 1.0L, 40);
  LogGrid("htan", RefTanh, 1e-20L, 1.0L, 10, -1);

  LogGrid("ahsin", RefAsinh, 1e-20L, 1e4900L, 60, 1);
  LogGrid("ahsin", RefAsinh, 1e-20L, 1e4900L, 60, -1);
  Grid("ahsin", RefAsinh, -3.0L, 3.0L, 40);
  Emit("ahsin", LDBL_MAX, RefAsinh);
  Emit("ahsin", -LDBL_MAX, RefAsinh);

  LogGrid("ahcos", RefAhcos, 1.0L, 1e4900L, 60, 1);
  LogGrid("ahcos", RefAhcos, 1.0L, 1e4900L, 60, -1);
  Grid("ahcos", RefAhcos, 1.0L, 3.0L, 20);
  Grid("ahcos", RefAhcos, -3.0L, -1.0L, 20);
  Emit("ahcos", 1.0L + LDBL_EPSILON, RefAhcos);
  Emit("ahcos", LDBL_MAX, RefAhcos);
  Emit("ahcos", -LDBL_MAX, RefAhcos);

  Grid("ahtan", RefAtanh, -1.0L, 1.0L, 100);
  for (int k = 1; k <= 64; k += 3) {
    Emit("ahtan", 1.0L - ldexpl(1.0L, -k), RefAtanh);
    Emit("ahtan", -1.0L + ldexpl(1.0L, -k), RefAtanh);
  }

  Grid("sin", RefSin, -10.0L, 10.0L, 80);
  LogGrid("sin", RefSin, 10.0L, 1e18L, 40, 1);
  LogGrid("sin", RefSin, 10.0L, 1e18L, 20, -1);
  Emit("sin", 1e18L, RefSin);
  Emit("sin", -1e18L, RefSin);

  Grid("cos", RefCos, -10.0L, 10.0L, 80);
  LogGrid("cos", RefCos, 10.0L, 1e18L, 40, 1);
  LogGrid("cos", RefCos, 10.0L, 1e18L, 20, -1);
  Emit("cos", 1e18L, RefCos);
  Emit("cos", -1e18L, RefCos);

  Grid("tan", RefTan, -10.0L, 10.0L, 80);
  LogGrid("tan", RefTan, 10.0L, 1e18L, 40, 1);
  LogGrid("tan", RefTan, 10.0L, 1e18L, 20, -1);
  Emit("tan", 1e18L, RefTan);
  Emit("tan", -1e18L, RefTan);

  Grid("asin", RefAsin, -1.0L, 1.0L, 100);
  Emit("asin", 1.0L, RefAsin);
  Emit("asin", -1.0L, RefAsin);
  for (int k = 1; k <= 64; k += 3) Emit("asin", 1.0L - ldexpl(1.0L, -k), RefAsin);

  Grid("acos", RefAcos, -1.0L, 1.0L, 100);
  Emit("acos", -1.0L, RefAcos);
  for (int k = 1; k <= 64; k += 3) Emit("acos", -1.0L + ldexpl(1.0L, -k), RefAcos);
  for (int k = 1; k <= 64; k += 3) Emit("acos", 1.0L - ldexpl(1.0L, -k), RefAcos);

  Grid("atan", RefAtan, -5.0L, 5.0L, 60);
  LogGrid("atan", RefAtan, 1e-20L, 1e4900L, 50, 1);
  LogGrid("atan", RefAtan, 1e-20L, 1e4900L, 50, -1);
  Close();
}

/* ---- powers and roots ---------------------------------------------------- */

/* A fixed pseudo-random sequence (the sweeps are the same at every run). */
static unsigned long long seed = 0x9E3779B97F4A7C15ull;
static long double Uniform(void) { /* in [0, 1) */
  seed = seed * 6364136223846793005ull + 1442695040888963407ull;
  return ldexpl((long double)(seed >> 11), -53);
}
static long double Between(long double lo, long double hi) { return lo + (hi - lo) * Uniform(); }

/* |a|^(num/den) with the sign (-1)^num when negate is set; num/den is taken
 * exactly as the quotient of two extended reals (whole numbers, or x and 1). */
static void PowerFraction(mpfr_t y, long double a, long double num, long double den, int negate) {
  mpfr_t b, q, d;
  mpfr_inits2(kPrecision, b, q, d, (mpfr_ptr)0);
  mpfr_set_ld(b, fabsl(a), MPFR_RNDN);
  mpfr_set_ld(q, num, MPFR_RNDN);
  mpfr_set_ld(d, den, MPFR_RNDN);
  mpfr_div(q, q, d, MPFR_RNDN); /* 256 bits: far beyond what the tests resolve */
  mpfr_pow(y, b, q, MPFR_RNDN);
  if (negate) mpfr_neg(y, y, MPFR_RNDN);
  mpfr_clears(b, q, d, (mpfr_ptr)0);
}

/* Whether |a|^e lies well inside the normal range (ln 2^16383 is 11355.5). */
static int Representable(long double a, long double e) {
  const long double l = e * logl(fabsl(a));
  return fabsl(l) < 11300.0L;
}

static int IsOdd(long double n) { return fmodl(fabsl(n), 2.0L) == 1.0L; }

static long long Gcd(long long u, long long v) {
  while (v) {
    const long long t = u % v;
    u = v;
    v = t;
  }
  return u < 0 ? -u : u;
}

/* A base of magnitude e^(target / exponent), so that the power is about e^target. */
static long double BaseFor(long double exponent, long double target) { return expl(target / exponent); }

static void WritePower(const char* dir) {
  Open(dir, "power.txt",
       "Powers and roots, two arguments: pow (a > 0, a^x), root (a > 0, a^(1/x)), negwhole (a < 0, x within\n"
       "# a relative 1e-9 of a whole n: (-1)^n |a|^n), negfrac (a < 0, x nearest to num/den, den odd:\n"
       "# (-1)^num |a|^(num/den)) and negroot (a < 0, 1/x nearest to num/den).");
  mpfr_t y;
  mpfr_init2(y, kPrecision);
  /* a^x over the whole range of results, with bases all over the range. */
  for (int i = 0; i < 700; ++i) {
    const long double a = expl(Between(-11000.0L, 11000.0L)), x = Between(-11000.0L, 11000.0L) / logl(a);
    if (!Representable(a, x)) continue;
    PowerFraction(y, a, x, 1.0L, 0);
    EmitValue("pow", x, 1, a, y);
  }
  /* Bases near 1 with huge exponents, where the exponent's size matters most. */
  for (int i = 0; i < 300; ++i) {
    const long double a = 1.0L + ldexpl(Between(-1.0L, 1.0L), -(int)Between(1.0L, 62.0L));
    const long double x = Between(-11000.0L, 11000.0L) / logl(a);
    if (a == 1.0L || !Representable(a, x)) continue;
    PowerFraction(y, a, x, 1.0L, 0);
    EmitValue("pow", x, 1, a, y);
  }
  /* Whole exponents up to 2^31, which the product of squares lost. */
  for (int i = 0; i < 300; ++i) {
    const long double n = truncl(ldexpl(Between(-1.0L, 1.0L), (int)Between(1.0L, 32.0L)));
    if (n == 0.0L) continue;
    const long double a = BaseFor(n, Between(-11000.0L, 11000.0L));
    if (!Representable(a, n)) continue;
    PowerFraction(y, a, n, 1.0L, 0);
    EmitValue("pow", n, 1, a, y);
  }
  /* a^(1/x): whole indices (cube roots among them) and any others. */
  for (int i = 0; i < 800; ++i) {
    const long double x =
        i < 200 ? 3.0L : (i < 500 ? truncl(Between(2.0L, 200.0L)) : Between(-50.0L, 50.0L) * expl(Between(-8.0L, 8.0L)));
    const long double a = expl(Between(-11350.0L, 11350.0L));
    if (x == 0.0L || !Representable(a, 1.0L / x)) continue;
    PowerFraction(y, a, 1.0L, x, 0);
    EmitValue("root", x, 1, a, y);
  }
  for (int i = 0; i < 200; ++i) { /* results near both ends of the range */
    const long double x = Between(1.0L, 4.0L), a = expl(Between(11000.0L, 11350.0L) * x * (i % 2 ? 1 : -1));
    if (!isfinite(a) || a == 0.0L || fabsl(logl(a)) > 11350.0L || !Representable(a, 1.0L / x)) continue;
    PowerFraction(y, a, 1.0L, x, 0);
    EmitValue("root", x, 1, a, y);
  }
  /* Negative bases, whole exponents of every size, and exponents within a
   * relative 1e-9 of a whole number. */
  for (int i = 0; i < 800; ++i) {
    const long double n = truncl(ldexpl(Between(-1.0L, 1.0L), (int)Between(1.0L, 32.0L)));
    if (n == 0.0L || fabsl(n) > 2147483647.0L) continue;
    const long double x = i % 4 == 3 && fabsl(n) > 64 ? n * (1.0L + Between(-9e-10L, 9e-10L)) : n;
    const long double w = roundl(x); /* the whole number that x stands for */
    if (fabsl(w / x - 1.0L) >= 1e-9L || w == 0.0L) continue;
    const long double a = -BaseFor(w, Between(-11000.0L, 11000.0L));
    if (!Representable(a, w)) continue;
    PowerFraction(y, a, w, 1.0L, IsOdd(w));
    EmitValue("negwhole", x, 1, a, y);
  }
  /* Negative bases, fractions with an odd denominator: the fraction must be
   * the first within 2^-40 that the scan meets (num den < 2^39) and not
   * within 1e-9 of a whole number. Numerators up to 2^36. */
  for (int i = 0; i < 1600; ++i) {
    const int inverse = i >= 1200;
    long long den = 2 * (long long)Between(1.0L, i % 3 == 0 ? 32.0L : 1000.0L) + 1;
    const long double q = expl(Between(-7.0L, i % 3 == 0 ? 24.0L : 14.0L));
    long long num = (long long)llroundl(q * den);
    if (num == 0 || Gcd(num, den) != 1) continue;
    if ((long double)num * den >= 0x1p39L) continue;
    if (i % 2) num = -num;
    const long double e = (long double)num / den;
    const long double n = roundl(e);
    if (n != 0.0L && fabsl(n / e - 1.0L) < 1.1e-9L) continue;
    const long double a = -BaseFor(e, Between(-11000.0L, 11000.0L));
    if (!Representable(a, e)) continue;
    PowerFraction(y, a, (long double)num, (long double)den, (int)(num % 2 != 0));
    if (inverse) {
      EmitValue("negroot", (long double)den / num, 1, a, y);
    } else {
      EmitValue("negfrac", e, 1, a, y);
    }
  }
  mpfr_clear(y);
  Close();
}

/* ---- the extended language ----------------------------------------------- */

/* Writes the line of a result that is exact (a zero with its sign, or a
 * subnormal, among them): r is 0. The reference must be representable. */
static void EmitExact(const char* name, long double x, int twoArguments, long double a, mpfr_t y) {
  const long double v = mpfr_get_ld(y, MPFR_RNDN);
  if (mpfr_cmp_ld(y, v) != 0 || !isfinite(v)) {
    fprintf(stderr, "%s(%La, %La): the reference is not an extended real\n", name, x, a);
    exit(1);
  }
  PutLine(name, x, twoArguments, a, mpfr_signbit(y) ? -fabsl(v) : v, 0.0); /* (a zero keeps its sign) */
}

/* The functions by the engine's words; exact ones say so. */
typedef int (*RefOne)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
typedef int (*RefTwo)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

static int RefSqr(mpfr_ptr y, mpfr_srcptr x, mpfr_rnd_t r) { return mpfr_sqr(y, x, r); }
static int RefRecip(mpfr_ptr y, mpfr_srcptr x, mpfr_rnd_t r) { return mpfr_ui_div(y, 1, x, r); }
static int RefFloor(mpfr_ptr y, mpfr_srcptr x, mpfr_rnd_t r) { (void)r; return mpfr_floor(y, x); }
static int RefCeil(mpfr_ptr y, mpfr_srcptr x, mpfr_rnd_t r) { (void)r; return mpfr_ceil(y, x); }
static int RefTrunc(mpfr_ptr y, mpfr_srcptr x, mpfr_rnd_t r) { (void)r; return mpfr_trunc(y, x); }
static int RefRound(mpfr_ptr y, mpfr_srcptr x, mpfr_rnd_t r) { (void)r; return mpfr_round(y, x); }
static int RefSign(mpfr_ptr y, mpfr_srcptr x, mpfr_rnd_t r) {
  if (mpfr_zero_p(x)) return mpfr_set(y, x, r);
  return mpfr_set_si(y, mpfr_sgn(x), r);
}
/* "x a atan2" is atan2(a, x), "x a mod" is fmod(a, x): the operand pushed
 * last first, as the engine takes them. */
static int RefAtan2(mpfr_ptr y, mpfr_srcptr a, mpfr_srcptr x, mpfr_rnd_t r) { return mpfr_atan2(y, a, x, r); }
static int RefMod(mpfr_ptr y, mpfr_srcptr a, mpfr_srcptr x, mpfr_rnd_t r) { return mpfr_fmod(y, a, x, r); }

static void One(const char* name, RefOne f, int exact, long double x) {
  mpfr_t t, y;
  SetArg(t, x);
  mpfr_init2(y, kPrecision);
  f(y, t, MPFR_RNDN);
  if (exact)
    EmitExact(name, x, 0, 0.0L, y);
  else
    EmitValue(name, x, 0, 0.0L, y);
  mpfr_clears(t, y, (mpfr_ptr)0);
}

/* x pushed first, a pushed last: f(a, x). */
static void Two(const char* name, RefTwo f, int exact, long double x, long double a) {
  mpfr_t tx, ta, y;
  SetArg(tx, x);
  SetArg(ta, a);
  mpfr_init2(y, kPrecision);
  f(y, ta, tx, MPFR_RNDN);
  if (exact)
    EmitExact(name, x, 1, a, y);
  else
    EmitValue(name, x, 1, a, y);
  mpfr_clears(tx, ta, y, (mpfr_ptr)0);
}

static void OneGrid(const char* name, RefOne f, int exact, long double lo, long double hi, int n) {
  const long double step = (hi - lo) / n;
  for (int i = 0; i < n; ++i) One(name, f, exact, lo + (i + 0.381966011250105151795L) * step);
}

static void OneLogGrid(const char* name, RefOne f, int exact, long double lo, long double hi, int n, int sign) {
  const long double a = logl(lo), b = logl(hi), step = (b - a) / n;
  for (int i = 0; i < n; ++i) One(name, f, exact, sign * expl(a + (i + 0.381966011250105151795L) * step));
}

/* A number of magnitude 10^e with a random significand and sign. */
static long double Random10(long double lo, long double hi) {
  const long double m = expl(Between(logl(lo), logl(hi)));
  return Uniform() < 0.5L ? -m : m;
}

/* The rounding words on the same points: whole numbers and halves, their
 * neighbours, small and tiny numbers, and numbers about 2^63 where the
 * last fraction bits go. */
static void Rounding(const char* name, RefOne f) {
  char label[64];
  snprintf(label, sizeof label, "%s:halves", name);
  for (int n = -40; n <= 40; ++n) One(label, f, 1, n + 0.5L);
  snprintf(label, sizeof label, "%s:whole", name);
  for (int n = -40; n <= 40; ++n) {
    One(label, f, 1, n);
    One(label, f, 1, nextafterl(n, -INFINITY));
    One(label, f, 1, nextafterl(n, INFINITY));
    One(label, f, 1, nextafterl(n + 0.5L, -INFINITY));
    One(label, f, 1, nextafterl(n + 0.5L, INFINITY));
  }
  One(label, f, 1, -0.0L);
  snprintf(label, sizeof label, "%s:small", name);
  OneGrid(label, f, 1, -3.0L, 3.0L, 120);
  for (int i = 0; i < 60; ++i) One(label, f, 1, Random10(1e-30L, 1e4L));
  One(label, f, 1, LDBL_TRUE_MIN);
  One(label, f, 1, -LDBL_TRUE_MIN);
  One(label, f, 1, -LDBL_MIN);
  snprintf(label, sizeof label, "%s:large", name);
  for (int e = 52; e <= 66; ++e)
    for (int k = 0; k < 6; ++k) One(label, f, 1, ldexpl(Between(1.0L, 2.0L), e) * (k % 2 ? -1 : 1));
  One(label, f, 1, 0x1p63L - 0.5L);
  One(label, f, 1, -(0x1p63L - 0.5L));
  One(label, f, 1, 0x1p63L + 1);
  One(label, f, 1, LDBL_MAX);
  One(label, f, 1, -1e4000L);
}

static void WriteExtended(const char* dir) {
  Open(dir, "extended.txt",
       "The words of the extended language, each over ranges: <word>:<range> <x> [<a>] <y> <r>, where a\n"
       "# two-operand word takes x pushed first and a pushed last (\"x a mod\" is fmod(a, x)).");
  mpfr_t y;
  mpfr_init2(y, kPrecision);
  mpfr_const_pi(y, MPFR_RNDN);
  EmitValue("pi:constant", 0.0L, 0, 0.0L, y);
  mpfr_set_ui(y, 1, MPFR_RNDN);
  mpfr_exp(y, y, MPFR_RNDN);
  EmitValue("e:constant", 0.0L, 0, 0.0L, y);
  mpfr_clear(y);

  OneGrid("racine:unit", mpfr_sqrt, 0, 0.25L, 4.0L, 100);
  OneLogGrid("racine:wide", mpfr_sqrt, 0, 1e-4930L, 1e4930L, 120, 1);
  OneLogGrid("racine:subnormal", mpfr_sqrt, 0, 4e-4951L, 3e-4932L, 30, 1);
  for (int i = 0; i < 40; ++i) { /* whole squares: exact roots */
    const long double k = truncl(Between(1.0L, 4294967295.0L));
    One("racine:squares", mpfr_sqrt, 0, k * k);
  }
  One("racine:squares", mpfr_sqrt, 1, 0.0L);
  One("racine:squares", mpfr_sqrt, 1, -0.0L);
  One("racine:squares", mpfr_sqrt, 0, LDBL_MAX);

  OneGrid("log:near1", mpfr_log10, 0, 0.5L, 2.0L, 100);
  OneLogGrid("log:wide", mpfr_log10, 0, 1e-4930L, 1e4930L, 120, 1);
  OneLogGrid("log:subnormal", mpfr_log10, 0, 4e-4951L, 3e-4932L, 30, 1);
  for (int k = -4930; k <= 4930; k += 29)
    if (k != 0) One("log:powers", mpfr_log10, 0, powl(10.0L, k));
  for (int k = 1; k <= 27; ++k) One("log:powers", mpfr_log10, 0, powl(10.0L, k));
  One("log:powers", mpfr_log10, 1, 1.0L);

  OneGrid("log2:near1", mpfr_log2, 0, 0.5L, 2.0L, 100);
  OneLogGrid("log2:wide", mpfr_log2, 0, 1e-4930L, 1e4930L, 120, 1);
  OneLogGrid("log2:subnormal", mpfr_log2, 0, 4e-4951L, 3e-4932L, 30, 1);
  for (int k = -16445; k <= 16383; k += 97) One("log2:powers", mpfr_log2, 0, ldexpl(1.0L, k));
  One("log2:powers", mpfr_log2, 1, 1.0L);

  Rounding("ent", RefFloor);
  Rounding("plafond", RefCeil);
  Rounding("tronc", RefTrunc);
  Rounding("arrondi", RefRound);
  Rounding("frac", mpfr_frac);
  Rounding("signe", RefSign);

  OneGrid("inv:unit", RefRecip, 0, 0.5L, 2.0L, 100);
  OneLogGrid("inv:wide", RefRecip, 0, 1e-4931L, 1e4931L, 120, 1);
  OneLogGrid("inv:wide", RefRecip, 0, 1e-4931L, 1e4931L, 40, -1);
  OneLogGrid("inv:subnormal", RefRecip, 0, 8.5e-4933L, 3e-4932L, 20, 1);

  OneGrid("carre:unit", RefSqr, 0, -2.0L, 2.0L, 100);
  OneLogGrid("carre:wide", RefSqr, 0, 1e-2465L, 1e2465L, 120, 1);
  OneLogGrid("carre:wide", RefSqr, 0, 1e-2465L, 1e2465L, 40, -1);

  /* Remainders: small operands, far apart magnitudes, and dividends next to
   * a multiple of the divisor. */
  for (int i = 0; i < 150; ++i) Two("mod:small", RefMod, 1, Random10(1e-3L, 1e3L), Random10(1e-3L, 1e3L));
  for (int i = 0; i < 150; ++i) Two("mod:wide", RefMod, 1, Random10(1e-4900L, 1e4900L), Random10(1e-4900L, 1e4900L));
  for (int i = 0; i < 60; ++i) {
    const long double x = Random10(1e-20L, 1e20L), n = truncl(Between(1.0L, 1e6L));
    Two("mod:multiples", RefMod, 1, x, nextafterl(n * x, INFINITY));
    Two("mod:multiples", RefMod, 1, x, nextafterl(n * x, -INFINITY));
  }
  Two("mod:multiples", RefMod, 1, 3.0L, -0.0L);
  Two("mod:multiples", RefMod, 1, -3.0L, 6.0L);
  Two("mod:multiples", RefMod, 1, 3.0L, -6.0L);
  Two("mod:multiples", RefMod, 1, LDBL_TRUE_MIN, LDBL_MAX);

  for (int i = 0; i < 100; ++i) {
    const long double x = Random10(1e-30L, 1e30L), a = Random10(1e-30L, 1e30L);
    Two("min:pairs", mpfr_min, 1, x, a);
    Two("max:pairs", mpfr_max, 1, x, a);
  }
  const long double zeros[][2] = {{0.0L, -0.0L}, {-0.0L, 0.0L}, {0.0L, 0.0L}, {-0.0L, -0.0L}, {2.0L, 2.0L}};
  for (size_t i = 0; i < sizeof zeros / sizeof zeros[0]; ++i) {
    Two("min:equal", mpfr_min, 1, zeros[i][0], zeros[i][1]);
    Two("max:equal", mpfr_max, 1, zeros[i][0], zeros[i][1]);
  }

  for (int i = 0; i < 150; ++i) {
    const long double t = Between(-3.14159L, 3.14159L), r = expl(Between(-5.0L, 5.0L));
    Two("atan2:unit", RefAtan2, 0, r * cosl(t), r * sinl(t));
  }
  for (int i = 0; i < 150; ++i) Two("atan2:wide", RefAtan2, 0, Random10(1e-2450L, 1e2450L), Random10(1e-2450L, 1e2450L));
  const long double axes[][2] = {{1.0L, 0.0L}, {1.0L, -0.0L}, {-1.0L, 0.0L}, {-1.0L, -0.0L}, {0.0L, 1.0L},
                                 {0.0L, -1.0L}, {-0.0L, 1.0L}, {0.0L, 0.0L}, {-0.0L, 0.0L}, {-0.0L, -0.0L}};
  for (size_t i = 0; i < sizeof axes / sizeof axes[0]; ++i) {
    mpfr_t tx, ta, r;
    SetArg(tx, axes[i][0]);
    SetArg(ta, axes[i][1]);
    mpfr_init2(r, kPrecision);
    mpfr_atan2(r, ta, tx, MPFR_RNDN);
    if (mpfr_zero_p(r))
      EmitExact("atan2:axes", axes[i][0], 1, axes[i][1], r);
    else
      EmitValue("atan2:axes", axes[i][0], 1, axes[i][1], r);
    mpfr_clears(tx, ta, r, (mpfr_ptr)0);
  }

  for (int i = 0; i < 150; ++i) Two("hypot:unit", mpfr_hypot, 0, Random10(0.1L, 10.0L), Random10(0.1L, 10.0L));
  for (int i = 0; i < 150; ++i) {
    const long double m = Random10(1e-4900L, 1e4900L);
    Two("hypot:wide", mpfr_hypot, 0, m * Random10(0.1L, 10.0L), m);
  }
  for (int i = 0; i < 60; ++i) Two("hypot:skewed", mpfr_hypot, 0, Random10(1e-30L, 1.0L), Random10(1e10L, 1e30L));
  for (int i = 0; i < 40; ++i) Two("hypot:extreme", mpfr_hypot, 0, Random10(1e4930L, 5e4931L), Random10(1e4930L, 5e4931L));
  for (int i = 0; i < 40; ++i) Two("hypot:extreme", mpfr_hypot, 0, Random10(4e-4951L, 1e-4931L), Random10(4e-4932L, 1e-4931L));
  Close();
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
    return 2;
  }
  WriteFactorial(argv[1]);
  WriteGamma(argv[1]);
  WriteTranscendental(argv[1]);
  WritePower(argv[1]);
  WriteExtended(argv[1]);
  return 0;
}
