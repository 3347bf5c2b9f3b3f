/* Writes the reference data of the software extended real's decimal
 * conversions (tests/numeric/data/soft_text.txt), computed by MPFR in the
 * 80-bit format's precision and exponent range. One case a line:
 *
 *   R <text> <bits>           the text read, correctly rounded (or OVERFLOW)
 *   W <bits> <n> <digits> <E> n significant digits of the value, correctly
 *                             rounded (ties to even), 10^(E-1) <= |v| < 10^E
 *
 * <bits> is the value's sign and exponent field and its significand in
 * hexadecimal, "3fff:8000000000000000" for 1. Lines starting with '#' are
 * comments.
 *
 * Usage: text_data <output file>   (see make_text_data.sh)
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gmp.h>
#include <mpfr.h>

static uint64_t state = 0x9e3779b97f4a7c15u;
static uint64_t Next(void) { /* xorshift64* */
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 0x2545f4914f6cdd1du;
}
static unsigned Below(unsigned n) { return (unsigned)(Next() % n); }

/* The exact value of an 80-bit pattern (finite, integer bit as for a
 * canonical value). */
static void FromBits(mpfr_t x, unsigned se, uint64_t m) {
  mpz_t z;
  mpz_init(z);
  mpz_import(z, 1, 1, sizeof m, 0, 0, &m);
  unsigned e = se & 0x7fff;
  mpfr_set_z_2exp(x, z, (long)(e == 0 ? 1 : e) - 16383 - 63, MPFR_RNDN);
  if (se & 0x8000) mpfr_neg(x, x, MPFR_RNDN);
  mpz_clear(z);
}

/* The 80-bit pattern of x, rounded already to 64 bits and subnormalized. */
static void ToBits(const mpfr_t x, char* out) {
  if (mpfr_inf_p(x)) {
    strcpy(out, "OVERFLOW");
    return;
  }
  unsigned sign = mpfr_signbit(x) ? 0x8000 : 0;
  if (mpfr_zero_p(x)) {
    sprintf(out, "%04x:%016llx", sign, 0ull);
    return;
  }
  mpz_t z;
  mpz_init(z);
  long e = mpfr_get_z_2exp(z, x); /* |x| = z 2^e */
  mpz_abs(z, z);
  long bits = (long)mpz_sizeinbase(z, 2);
  if (bits < 64) {
    mpz_mul_2exp(z, z, (unsigned long)(64 - bits));
    e -= 64 - bits;
  } else if (bits > 64) {
    mpz_fdiv_q_2exp(z, z, (unsigned long)(bits - 64)); /* exact: trailing zeros */
    e += bits - 64;
  }
  long biased = e + 63 + 16383;
  uint64_t m = 0;
  size_t count = 0;
  mpz_export(&m, &count, 1, sizeof m, 0, 0, z);
  if (biased < 1) {
    m >>= 1 - biased;
    biased = 0;
  }
  sprintf(out, "%04x:%016llx", sign | (unsigned)biased, (unsigned long long)m);
  mpz_clear(z);
}

static FILE* file;

static void Read(const char* text) {
  mpfr_t x;
  mpfr_init2(x, 64);
  int t = mpfr_strtofr(x, text, NULL, 10, MPFR_RNDN);
  mpfr_subnormalize(x, t, MPFR_RNDN);
  char bits[40];
  ToBits(x, bits);
  fprintf(file, "R %s %s\n", text, bits);
  mpfr_clear(x);
}

static void Write(unsigned se, uint64_t m, int n) {
  mpfr_t x;
  mpfr_init2(x, 64);
  FromBits(x, se, m);
  mpfr_abs(x, x, MPFR_RNDN);
  mpfr_exp_t E;
  char* digits = mpfr_get_str(NULL, &E, 10, (size_t)n, x, MPFR_RNDN);
  fprintf(file, "W %04x:%016llx %d %s %ld\n", se, (unsigned long long)m, n, digits, (long)E);
  mpfr_free_str(digits);
  mpfr_clear(x);
}

/* A random canonical finite nonzero pattern: anywhere, subnormal, near the
 * ends, or in the range of everyday numbers. */
static void Random(unsigned* se, uint64_t* m) {
  const uint64_t top = (uint64_t)1 << 63;
  unsigned e;
  switch (Below(5)) {
  case 0: e = 1 + Below(0x7ffe); break;
  case 1: e = Below(80); break;
  case 2: e = 0x7ffe - Below(80); break;
  default: e = 16383 - 200 + Below(400); break;
  }
  uint64_t s = top | Next();
  if (Below(4) == 0) s &= ~(uint64_t)0 << Below(64); /* short significands */
  if (e == 0) s >>= 1 + Below(63);
  *se = e | (Below(2) ? 0x8000 : 0);
  *m = s;
}

/* The exact decimal expansion of the midpoint above a positive pattern, with
 * Digits digits (0: all of them), into Text. */
static void Midpoint(unsigned se, uint64_t m, size_t digits, char* text, size_t size) {
  mpfr_t x;
  mpfr_init2(x, 80);
  FromBits(x, se, m);
  unsigned e = se & 0x7fff;
  mpfr_t half;
  mpfr_init2(half, 80);
  mpfr_set_ui_2exp(half, 1, (long)(e == 0 ? 1 : e) - 16383 - 64, MPFR_RNDN);
  mpfr_add(x, x, half, MPFR_RNDN); /* exact in 80 bits */
  if (digits == 0) { /* as many as the expansion has: those of z 5^-e or z 2^e */
    mpz_t z;
    mpz_init(z);
    long e2 = mpfr_get_z_2exp(z, x);
    mpz_abs(z, z);
    if (e2 < 0) {
      mpz_t five;
      mpz_init(five);
      mpz_ui_pow_ui(five, 5, (unsigned long)-e2);
      mpz_mul(z, z, five);
      mpz_clear(five);
    } else {
      mpz_mul_2exp(z, z, (unsigned long)e2);
    }
    digits = mpz_sizeinbase(z, 10);
    mpz_clear(z);
  }
  mpfr_exp_t E;
  char* d = mpfr_get_str(NULL, &E, 10, digits, x, MPFR_RNDN);
  snprintf(text, size, "0.%se%ld", d, (long)E);
  mpfr_free_str(d);
  mpfr_clears(x, half, (mpfr_ptr)0);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <output file>\n", argv[0]);
    return 2;
  }
  mpfr_set_emin(-16444); /* 0.1 x 2^-16444: the smallest subnormal */
  mpfr_set_emax(16384);
  file = fopen(argv[1], "w");
  if (!file) return 1;
  fprintf(file, "# The decimal conversions of the 80-bit extended real by MPFR "
                "(scripts/soft_extended/make_text_data.sh).\n");

  static const char* fixed[] = {
      "12", "-0.25", ".5", "1E3", "1e-4950", "1e5000", "-1e5000", "0.1", "1e-4951", "2e-4951", "1.8e-4951",
      "1.82e-4951", "3.6451995318824746025e-4951", "1.18973149535723176502e4932",
      "1.18973149535723176508e4932", "1.1897314953572317651e4932", "3.36210314311209350626e-4932",
      "123456789012345678901234567890", "9223372036854775807", "9223372036854775808", "18446744073709551615",
      "18446744073709551616", "18446744073709551617", "0.000000000000000000000000000001",
      "1e27", "1e28", "1e-27", "1e-28", "4.9406564584124654e-324", "1.7976931348623157e308", "3.14159265358979323846264338327950288",
      "2.71828182845904523536028747135266250", "1e4932", "1e4933", "1e-4952", "9.99999999999999999999e4931"};
  for (size_t i = 0; i < sizeof fixed / sizeof *fixed; ++i) Read(fixed[i]);

  char text[16384];
  /* Midpoints between neighbours, exactly, then just below and above. */
  for (int i = 0; i < 3000; ++i) {
    unsigned se;
    uint64_t m;
    Random(&se, &m);
    se &= 0x7fff;
    unsigned e = se;
    if (e > 16383 + 300 || e < 16383 - 300) { /* long expansions: a few only */
      if (i % 50 != 0) e = 16383 - 200 + Below(400);
      se = e;
      if (e != 0) m |= (uint64_t)1 << 63;
    }
    if (se == 0x7ffe && m == ~(uint64_t)0) continue;
    Midpoint(se, m, 0, text, sizeof text);
    Read(text);
    Midpoint(se, m, 25 + Below(20), text, sizeof text); /* rounded, just off the midpoint */
    Read(text);
    Midpoint(se, m, 0, text, sizeof text);
    char* e_ = strchr(text, 'e');
    char tail[32];
    strcpy(tail, e_);
    strcpy(e_, "0000001");
    strcat(text, tail);
    Read(text);
  }
  /* The ends of the range: the midpoint above the largest value and half the
   * smallest subnormal, exactly and just off. */
  Midpoint(0x7ffe, ~(uint64_t)0, 0, text, sizeof text);
  Read(text);
  Midpoint(0x7ffe, ~(uint64_t)0, 30, text, sizeof text);
  Read(text);
  Midpoint(0, 0, 0, text, sizeof text);
  Read(text);
  Midpoint(0, 0, 30, text, sizeof text);
  Read(text);
  Midpoint(0, 1, 0, text, sizeof text);
  Read(text);

  /* Random decimal texts in the engine's forms. */
  for (int i = 0; i < 6000; ++i) {
    char* p = text;
    if (Below(3) == 0) *p++ = '-';
    int count = 1 + (int)Below(Below(4) == 0 ? 60 : 22);
    int point = Below(3) == 0 ? -1 : (int)Below((unsigned)count + 1);
    for (int k = 0; k < count; ++k) {
      if (k == point) *p++ = '.';
      *p++ = (char)('0' + (k == 0 ? 1 + Below(9) : Below(10)));
    }
    if (point == count) *p++ = '.';
    int exponent;
    switch (Below(4)) {
    case 0: exponent = (int)Below(60) - 30; break;
    case 1: exponent = (int)Below(9901) - 4960; break;
    case 2: exponent = 4900 + (int)Below(60); break;
    default: exponent = -4990 + (int)Below(60); break;
    }
    p += sprintf(p, "%s%d", Below(2) ? "e" : "E", exponent);
    Read(text);
  }

  /* Digits of random values, and of values whose expansion ends on a 5 one
   * place after the last digit (ties). */
  for (int i = 0; i < 8000; ++i) {
    unsigned se;
    uint64_t m;
    Random(&se, &m);
    Write(se, m, i % 3 == 0 ? 18 : 1 + (int)Below(21));
  }
  for (int i = 0; i < 1000; ++i) {
    /* An integer of at most 20 digits ending in 5, exact in 64 bits. */
    uint64_t v = (Next() >> Below(60)) / 10 * 10 + 5;
    char digits[32];
    int length = sprintf(digits, "%llu", (unsigned long long)v);
    if (length < 2) continue;
    int z = __builtin_clzll(v);
    Write((unsigned)(16383 + 63 - z), v << z, length - 1);
    /* k / 2^j: an expansion of j places after the point, ending in 5. */
    uint64_t k = (Next() >> (Below(40) + 1)) | 1;
    unsigned j = 1 + Below(40);
    z = __builtin_clzll(k);
    Write((unsigned)(16383 + 63 - z - (int)j), k << z, 1 + (int)Below(21));
  }
  fclose(file);
  return 0;
}
