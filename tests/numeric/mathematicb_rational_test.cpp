// RationalApprox: its contract, the worked examples, and a differential
// comparison with the cycle-by-cycle search that defines its answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numeric>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <polonaise/mathematicb.h>

namespace polonaise {
namespace {

using i64 = std::int64_t;

struct Fraction {
  i64 num = 0, den = 0;
  bool operator==(const Fraction&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Fraction& f) { return os << f.num << "/" << f.den; }

std::string Hex(long double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%La", x);
  return buf;
}

// ---------------------------------------------------------------------------
// The reference: the search transcribed step for step. Cycle r raises the
// numerator for the current denominator, then the denominator for the current
// numerator, each by doubling and halving a step; it keeps the best pair and
// stops when that pair meets the tolerance. It scans the smaller term one by
// one, so it is only run where it ends quickly. For finite X.
// ---------------------------------------------------------------------------

struct ScanLog {
  long cycles = 0;
  std::vector<Fraction> best;    // the best pair after each cycle
  std::vector<Fraction> working; // the working pair P/Q after each cycle
};

// nullopt when MaxCycles cycles did not end the search.
std::optional<bool> Scan(long double X, int p, i64& Numerator, i64& Denominator, ScanLog* log = nullptr,
                         long MaxCycles = LONG_MAX) {
  const long double ax = std::fabs(X);
  if (ax > 1e18L || ax < 1e-18L || p < 1 || p > 62) return false;
  const bool negative = X < 0;
  if (ax - std::trunc(ax) == 0) {
    const auto whole = static_cast<i64>(std::trunc(ax));
    Numerator = negative ? -whole : whole;
    Denominator = 1;
    return true;
  }
  i64 W[63];
  W[0] = 1;
  for (int i = 1; i <= 62; ++i) W[i] = W[i - 1] * 2;
  long double twoToP = 1; // integer power 2^-p: 2^p by products, then its reciprocal
  for (int i = 0; i < p; ++i) twoToP *= 2;
  const long double t = 1 / twoToP;
  const long double Y = 1 / ax;
  i64 P = 0, Q = 1, N = 1, D = 1;
  long double R = 1;
  long double H[64];
  long cycles = 0;
  for (;;) {
    const long double e = std::fabs((R - ax) * Y);
    if (e <= t) break;
    if (cycles == MaxCycles) return std::nullopt;
    ++cycles;
    { // numerator phase
      const long double h = 1 / static_cast<long double>(Q);
      long double S = static_cast<long double>(P) * h;
      H[0] = h;
      int j = 0;
      while (S + H[j] < ax) {
        H[j + 1] = 2 * H[j];
        ++j;
      }
      const int m = j;
      if (m >= 2) {
        for (int i = m - 1; i >= 0; --i)
          if (S + H[i] < ax) P += W[i], S += H[i];
      } else {
        P += 1, S += h;
      }
      if (std::fabs((ax - S) - h) < std::fabs(ax - S)) P += 1, S += h;
      if (std::fabs(ax - S) < std::fabs(ax - R)) R = static_cast<long double>(P) * h, N = P, D = Q;
    }
    { // denominator phase
      const long double h = 1 / static_cast<long double>(P);
      long double V = static_cast<long double>(Q) * h;
      H[0] = h;
      int j = 0;
      while (V + H[j] < Y) {
        H[j + 1] = 2 * H[j];
        ++j;
      }
      const int m = j;
      if (m >= 2) {
        for (int i = m - 1; i >= 0; --i)
          if (V + H[i] < Y) Q += W[i], V += H[i];
      } else {
        Q += 1, V += h;
      }
      if (std::fabs((Y - V) - h) < std::fabs(Y - V)) Q += 1, V += h;
      if (std::fabs(Y - V) < std::fabs(Y - 1 / R))
        R = static_cast<long double>(P) / static_cast<long double>(Q), N = P, D = Q;
    }
    if (log) {
      log->best.push_back({N, D});
      log->working.push_back({P, Q});
    }
  }
  if (log) log->cycles = cycles;
  Numerator = negative ? -N : N;
  Denominator = D;
  return true;
}

// |n/d - X| <= (2^-p + slack) |X|, with n - X d rounded once.
bool WithinTolerance(long double X, int p, Fraction f, long double slack) {
  const long double d = static_cast<long double>(f.den);
  const long double miss = std::fabs(std::fmal(-X, d, static_cast<long double>(f.num)));
  return miss <= (std::ldexp(1.0L, -p) + slack) * std::fabs(X) * d;
}

// ---------------------------------------------------------------------------
// Worked examples: the answer, and what the search does to reach it.
// ---------------------------------------------------------------------------

constexpr long NoCycleCount = -1;

struct Example {
  const char* name;
  long double x;
  int p;
  bool found;
  Fraction answer;
  long cycles;                   // NoCycleCount where not given
  std::vector<Fraction> history; // best pair after each cycle, where given
};

void PrintTo(const Example& c, std::ostream* os) { *os << c.name << ", p = " << c.p; }

class RationalApproxExample : public testing::TestWithParam<Example> {};

TEST_P(RationalApproxExample, MatchesTheSearch) {
  const Example& c = GetParam();
  Fraction fast{-7, -7};
  EXPECT_EQ(RationalApprox(c.x, c.p, fast.num, fast.den), c.found);
  if (c.found) {
    EXPECT_EQ(fast, c.answer);
  }

  Fraction scan{-7, -7};
  ScanLog log;
  EXPECT_EQ(Scan(c.x, c.p, scan.num, scan.den, &log), c.found);
  if (c.found) {
    EXPECT_EQ(scan, c.answer);
  }
  if (c.cycles != NoCycleCount) {
    EXPECT_EQ(log.cycles, c.cycles);
  }
  if (!c.history.empty()) {
    EXPECT_EQ(log.best, c.history);
  }
}

const long double Pi = 3.14159265358979323846264338327950288L;

INSTANTIATE_TEST_SUITE_P(
    Rows, RationalApproxExample,
    testing::Values(
        Example{"Half", 0.5L, 40, true, {1, 2}, 1, {{1, 2}}},
        Example{"NearestToOneThird", 1.0L / 3.0L, 40, true, {1, 3}, 1, {{1, 3}}},
        Example{"TwoFifths", 0.4L, 40, true, {2, 5}, 2, {{1, 2}, {2, 5}}},
        Example{"FiveHalves", 2.5L, 40, true, {5, 2}, 2, {{2, 1}, {5, 2}}},
        Example{"SevenTenths", 0.7L, 40, true, {7, 10}, 7, {{1, 1}, {2, 3}, {2, 3}, {2, 3}, {5, 7}, {5, 7}, {7, 10}}},
        Example{"SevenTenthsCoarse", 0.7L, 3, true, {2, 3}, 2, {{1, 1}, {2, 3}}},
        Example{"ThirteenThrees", 0.3333333333333L, 40, true, {1, 3}, 1, {{1, 3}}},
        Example{"WithinToleranceOfOne", 1.0000000000001L, 40, true, {1, 1}, 0, {}},
        Example{"NearestToTwentyTwoSevenths", 22.0L / 7.0L, 40, true, {22, 7}, 7, {}},
        Example{"NineHundredNinetyNineThousandths", 0.999L, 40, true, {999, 1000}, 999, {}},
        Example{"AboveOneHundred", 123.456L, 40, true, {15432, 125}, 125, {}},
        Example{"NearestToPi", Pi, 40, true, {1146408, 364913}, 364913, {}},
        Example{"NegativeFiveHalves", -2.5L, 40, true, {-5, 2}, 2, {{2, 1}, {5, 2}}},
        Example{"NegativeThreeQuarters", -0.75L, 40, true, {-3, 4}, 3, {}},
        Example{"Whole", 3.0L, 40, true, {3, 1}, 0, {}}, Example{"NegativeWhole", -3.0L, 40, true, {-3, 1}, 0, {}},
        Example{"UpperBoundIsWhole", 1e18L, 40, true, {1000000000000000000, 1}, 0, {}},
        Example{"NegativeUpperBound", -1e18L, 40, true, {-1000000000000000000, 1}, 0, {}},
        Example{"LowerBound", 1e-18L, 40, true, {1, 1000000000000000000}, 1, {}},
        Example{"NegativeLowerBoundFinest", -1e-18L, 62, true, {-1, 1000000000000000000}, 1, {}},
        Example{"Zero", 0.0L, 40, false, {}, NoCycleCount, {}},
        Example{"AboveRange", 2e18L, 40, false, {}, NoCycleCount, {}},
        Example{"BelowRange", 1e-19L, 40, false, {}, NoCycleCount, {}},
        Example{"PrecisionZero", 0.5L, 0, false, {}, NoCycleCount, {}},
        Example{"PrecisionSixtyThree", 0.5L, 63, false, {}, NoCycleCount, {}},
        Example{"HalfCoarsest", 0.5L, 1, true, {1, 2}, 1, {}}, Example{"HalfFinest", 0.5L, 62, true, {1, 2}, 1, {}},
        // Half-way between two partners of the smaller term 1: the lower one.
        Example{"TieKeepsTheLowerNumerator", 1125899906842624.5L, 20, true, {1125899906842624, 1}, 1, {}},
        Example{"TieKeepsTheLowerDenominator", 1 / 1125899906842624.5L, 20, true, {1, 1125899906842624}, 1, {}}),
    [](const testing::TestParamInfo<Example>& info) { return info.param.name; });

// The numerator 4 meets the denominator 6 in the cycle after 2/3 was
// recorded; 4/6 is exactly as good and does not replace it.
TEST(RationalApproxScan, EquallyGoodPairDoesNotReplaceTheBest) {
  i64 n, d;
  ScanLog log;
  ASSERT_EQ(Scan(0.7L, 40, n, d, &log), true);
  ASSERT_GE(log.working.size(), 4u);
  EXPECT_EQ(log.working[3], (Fraction{4, 6}));
  EXPECT_EQ(log.best[3], (Fraction{2, 3}));
}

// At the last bit of the tolerance the search can stop on a pair that is not
// in lowest terms: 5/3 misses the tolerance by the rounding of its recorded
// value 5 x (1/3), and 15/9, recorded as 15 x (1/9), meets it. The routine
// answers the first fraction in lowest terms that meets the tolerance, which
// for a negative base turns the odd numerator 15 into an even one.
TEST(RationalApproxScan, AtTheLastBitOfTheToleranceTheRoutineAnswersInLowestTerms) {
  const long double x = 0xd.5555555548p-3L;
  Fraction scan, fast;
  ASSERT_EQ(Scan(x, 40, scan.num, scan.den), true);
  EXPECT_EQ(scan, (Fraction{15, 9}));
  ASSERT_TRUE(RationalApprox(x, 40, fast.num, fast.den));
  EXPECT_EQ(fast, (Fraction{183251939428, 109951163657}));
}

// ---------------------------------------------------------------------------
// Outside the accepted range: false, and the out-parameters keep their values.
// ---------------------------------------------------------------------------

TEST(RationalApprox, RejectsOutsideTheRangeAndLeavesTheOutputs) {
  const long double inf = std::numeric_limits<long double>::infinity();
  struct Row {
    const char* name;
    long double x;
    int p;
  } rows[] = {
      {"zero", 0.0L, 40},
      {"negative zero", -0.0L, 40},
      {"just above 1e18", std::nextafter(1e18L, inf), 40},
      {"just below -1e18", -std::nextafter(1e18L, inf), 40},
      {"just below the lower bound", std::nextafter(1e-18L, 0.0L), 40},
      {"negative, just below the lower bound", -std::nextafter(1e-18L, 0.0L), 40},
      {"NaN", std::numeric_limits<long double>::quiet_NaN(), 40},
      {"negative NaN", -std::numeric_limits<long double>::quiet_NaN(), 40},
      {"infinity", inf, 40},
      {"negative infinity", -inf, 40},
      {"p = 0", 0.5L, 0},
      {"p = 63", 0.5L, 63},
      {"p negative", 0.5L, -1},
      {"p = INT_MIN", 0.5L, INT_MIN},
      {"p = INT_MAX", 0.5L, INT_MAX},
      {"whole number, p outside", 3.0L, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    i64 n = 0x5A5A5A5A, d = -0x5A5A5A5A;
    EXPECT_FALSE(RationalApprox(row.x, row.p, n, d));
    EXPECT_EQ(n, 0x5A5A5A5A);
    EXPECT_EQ(d, -0x5A5A5A5A);
  }
}

// ---------------------------------------------------------------------------
// Answers that the search needs about 1.7e11 cycles to reach. 0.500000000001
// lies 1e-12 above 1/2: the partner of the numerator r is 2r until r passes
// 1.25e11, then 2r - 1, and from there each r/(2r - 1) comes nearer to X
// until the fraction passes it. The answer is the first of them that the
// search's tolerance test accepts. Likewise below 1/3, with partners 3r + 1.
// ---------------------------------------------------------------------------

struct FamilyRow {
  const char* name;
  long double x;
  i64 partnerFactor, partnerOffset; // partner of the numerator r: factor r + offset
  i64 crossing;                     // r beyond which r/partner(r) lies past x
};

void PrintTo(const FamilyRow& c, std::ostream* os) { *os << c.name; }

class RationalApproxLargeAnswer : public testing::TestWithParam<FamilyRow> {};

TEST_P(RationalApproxLargeAnswer, IsTheFirstRecordWithinTolerance) {
  const FamilyRow& c = GetParam();
  const long double ax = c.x, Y = 1 / ax, t = std::ldexp(1.0L, -40);
  const auto partner = [&](i64 r) { return c.partnerFactor * r + c.partnerOffset; };
  const auto meets = [&](i64 r) {
    const long double R = static_cast<long double>(r) / static_cast<long double>(partner(r));
    return std::fabs((R - ax) * Y) <= t;
  };
  ASSERT_TRUE(meets(c.crossing));
  i64 lo = 1, hi = c.crossing;
  while (lo < hi) {
    const i64 mid = lo + (hi - lo) / 2;
    if (meets(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  i64 n, d;
  ASSERT_TRUE(RationalApprox(c.x, 40, n, d));
  EXPECT_EQ((Fraction{n, d}), (Fraction{lo, partner(lo)}));
  EXPECT_GT(lo, 100000000000);
}

INSTANTIATE_TEST_SUITE_P(Rows, RationalApproxLargeAnswer,
                         testing::Values(FamilyRow{"JustAboveOneHalf", 0.500000000001L, 2, -1, 250000000000},
                                         FamilyRow{"TwelveThrees", 0.333333333333L, 3, 1, 333333333333}),
                         [](const testing::TestParamInfo<FamilyRow>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Differential comparison with the search, where it ends within MaxCycles.
//
// The search's running sums and recorded values are rounded; where they
// decide (a partner at a near-tie of its rounding step, a value at the very
// edge of the tolerance) the routine replays the search's last cycles and
// agrees with it. Two effects are beyond a replay: with a larger term above
// about 2^48 the sums carry errors comparable to their step, so their choices
// depend on the whole history of the search; and the search can record a pair
// that is not in lowest terms (k/k just below or above 1, where the sum of k
// steps 1/k rounds off 1), then stop on it. Such answers differ in their last
// bits only: both must meet the tolerance, within the rounding of a recorded
// value.
// ---------------------------------------------------------------------------

constexpr long MaxCycles = 5000;
constexpr i64 SumsResolveBelow = i64{1} << 48;

struct Tally {
  long compared = 0, agreed = 0, skipped = 0;
  long noisySums = 0, unreducedScan = 0;
};

void Compare(long double x, int p, Tally& tally) {
  Fraction scan{-7, -7}, fast{-7, -7};
  const std::optional<bool> scanned = Scan(x, p, scan.num, scan.den, nullptr, MaxCycles);
  if (!scanned) {
    ++tally.skipped;
    return;
  }
  ++tally.compared;
  const bool found = RationalApprox(x, p, fast.num, fast.den);
  if (found == *scanned && (!found || fast == scan)) {
    ++tally.agreed;
    return;
  }
  SCOPED_TRACE("X = " + Hex(x) + ", p = " + std::to_string(p));
  ASSERT_EQ(found, *scanned);
  EXPECT_EQ(std::gcd(fast.num, fast.den), 1);
  const long double slack = std::ldexp(1.0L, -62);
  EXPECT_TRUE(WithinTolerance(x, p, scan, slack)) << "search " << scan;
  EXPECT_TRUE(WithinTolerance(x, p, fast, slack)) << "routine " << fast;
  const bool below = std::fabs(x) < 1;
  const i64 larger = std::max(below ? scan.den : std::abs(scan.num), below ? fast.den : std::abs(fast.num));
  if (std::gcd(scan.num, scan.den) != 1)
    ++tally.unreducedScan;
  else if (larger >= SumsResolveBelow)
    ++tally.noisySums;
  else
    ADD_FAILURE() << "search " << scan << ", routine " << fast;
}

long double RandomReal(std::mt19937_64& rng, long double lowest, long double highest) {
  std::uniform_real_distribution<double> exponent(std::log10(static_cast<double>(lowest)),
                                                  std::log10(static_cast<double>(highest)));
  long double x = std::pow(10.0L, static_cast<long double>(exponent(rng)));
  // a full 64-bit significand
  x = std::ldexp(static_cast<long double>(rng() | (std::uint64_t{1} << 63)), std::ilogb(x) - 63);
  return std::clamp(x, lowest, highest);
}

TEST(RationalApproxDifferential, AgreesWithTheSearch) {
  std::mt19937_64 rng(20240605);
  Tally tally;
  std::uniform_int_distribution<int> anyP(1, 62);
  const auto both = [&](long double x, int p) {
    Compare(x, p, tally);
    Compare(-x, p, tally);
  };

  // Random reals across the whole range, any precision.
  for (int i = 0; i < 20000; ++i) both(RandomReal(rng, 1e-18L, 1e18L), anyP(rng));
  // Every precision.
  for (int p = 1; p <= 62; ++p)
    for (int i = 0; i < 150; ++i) Compare(RandomReal(rng, 1e-18L, 1e18L), p, tally);
  // Fractions with small terms and their neighbours one unit of the last place away.
  for (int a = 1; a <= 40; ++a)
    for (int b = 1; b <= 40; ++b)
      for (int p : {1, 2, 3, 5, 8, 13, 21, 34, 40, 55, 62}) {
        const long double x = static_cast<long double>(a) / b;
        Compare(x, p, tally);
        Compare(std::nextafter(x, 0.0L), p, tally);
        Compare(std::nextafter(x, 2 * x), p, tally);
      }
  // Near the bounds of the range, and next to 1.
  for (int p = 1; p <= 62; ++p) {
    long double high = 1e18L, low = 1e-18L, under = 1, over = 1;
    for (int k = 1; k <= 8; ++k) {
      high = std::nextafter(high, 0.0L), low = std::nextafter(low, 1.0L);
      under = std::nextafter(under, 0.0L), over = std::nextafter(over, 2.0L);
      both(high, p), both(low, p), Compare(under, p, tally), Compare(over, p, tally);
    }
    for (int i = 0; i < 20; ++i) both(RandomReal(rng, 1e17L, 1e18L), p), both(RandomReal(rng, 1e-18L, 1e-17L), p);
  }

  const long lastBit = tally.noisySums + tally.unreducedScan;
  std::printf("[ differential ] %ld compared, %ld agreed; %ld last-bit disagreements (%ld with a larger term "
              "beyond 2^48, %ld where the search stopped on a pair not in lowest terms); %ld skipped (search longer "
              "than %ld cycles)\n",
              tally.compared, tally.agreed, lastBit, tally.noisySums, tally.unreducedScan, tally.skipped, MaxCycles);
  RecordProperty("compared", static_cast<int>(tally.compared));
  RecordProperty("last_bit_disagreements", static_cast<int>(lastBit));
}

} // namespace
} // namespace polonaise
