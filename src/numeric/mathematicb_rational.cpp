// RationalApprox: the first fraction, in the order of its smaller term, that
// agrees with a real within a relative tolerance.
//
// The answer is defined by a scan. Its cycle r raises the working numerator P
// and then the working denominator Q by doubling-and-halving sums of multiples
// of 1/Q and 1/P; from the first cycle on, the smaller of the two terms is r
// and the other one is its nearest partner. A candidate that comes strictly
// nearer than the best pair replaces it, and the scan stops when the best pair
// meets the tolerance. Scanning one smaller term per cycle takes up to about
// 2^(p-1) cycles (1.7e11 for 0.500000000001 at p = 40), so the scan itself
// only runs the last few cycles here; the cycles before are skipped with a
// continued fraction:
//
// - Only the phase that sets the larger term records anything, rounding
//   aside (see Cycle below): fractions P/Q near |X| when |X| > 1, and
//   fractions Q/P near Y = 1/|X| when |X| < 1. Call that real alpha (> 1)
//   and write its candidates Num/Den with Den the smaller term. A record is
//   then a fraction nearer to alpha than every fraction with a smaller Den: a
//   best approximation of alpha, that is a convergent or an intermediate
//   fraction of its continued fraction.
// - alpha is an extended real, A / 2^s exactly, so its continued fraction is
//   Euclid's algorithm on two 64-bit integers. The intermediate fractions
//   between two convergents form a run along which the distance to alpha
//   falls and the recorded value moves towards |X|: both "beats the best pair"
//   and "meets the tolerance" hold from some member of the run on, and a
//   binary search finds where.
// - The first record that meets the tolerance, found this way, names the
//   cycle c where the scan stops. The scan's own arithmetic decides the last
//   bits (its rounded sums choose the partner at a near-tie, its tolerance
//   test reads the recorded value): cycles c to c + 2 are run as the scan
//   runs them, from the state it has at the start of cycle c, as long as
//   its sums are precise enough to be worth following (see ReplayLimit).
//
// Within the accepted range everything is exact in 64-bit and 128-bit
// integers: A < 2^64, 2^s <= 2^63, every remainder is below 2^64 and every
// convergent term below 2^64.
#include <polonaise/mathematicb.h>

#include "numeric/Real.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace polonaise {

namespace {

static_assert(std::numeric_limits<TExtended>::digits == 64, "the 80-bit extended real is required");

__extension__ typedef unsigned __int128 u128;
using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr TExtended Lowest = 1e-18L; // the extended real nearest to 10^-18
constexpr TExtended Highest = 1e18L; // exact

// Below this larger term the scan's running sums (up to about 120 roundings of
// a value near the target) resolve a step 1/Den to about 2^-10, so replaying
// the last cycles reproduces its choices. Above it the sums are dominated by
// their rounding, and the exact answer is returned as it is.
constexpr u64 ReplayLimit = u64{1} << 48;

// Raises Term to the larger of Term + 1 and the multiple of Step nearest to
// Target (the lower one on a tie), as the scan does: doubling the step until
// it reaches past Target, halving back down, then one rounding step. Returns
// the running sum Term x Step as accumulated. The step list has room for 63
// doublings; over the accepted range about 61 are ever needed.
TExtended Climb(i64& Term, TExtended Step, TExtended Target) {
  TExtended Running = static_cast<TExtended>(Term) * Step;
  TExtended H[64];
  H[0] = Step;
  int m = 0;
  while (m < 63 && Running + H[m] < Target) {
    H[m + 1] = 2 * H[m];
    ++m;
  }
  if (m >= 2) {
    for (int i = m - 1; i >= 0; --i)
      if (Running + H[i] < Target) {
        Term += i64{1} << i;
        Running += H[i];
      }
  } else {
    Term += 1;
    Running += Step;
  }
  if (real::Abs((Target - Running) - Step) < real::Abs(Target - Running)) {
    Term += 1;
    Running += Step;
  }
  return Running;
}

// The scan's state and one of its cycles.
struct Scan {
  TExtended X;      // |X|
  TExtended Y;      // 1/|X|, one rounded division
  TExtended T;      // 2^-p
  i64 P = 0, Q = 1; // working fraction
  i64 N = 1, D = 1; // best pair
  TExtended R = 1;  // the value recorded for the best pair

  bool Meets(TExtended Value) const { return real::Abs((Value - X) * Y) <= T; }
  bool Met() const { return Meets(R); }

  void Cycle() {
    const TExtended hq = 1 / static_cast<TExtended>(Q);
    const TExtended S = Climb(P, hq, X);
    if (real::Abs(X - S) < real::Abs(X - R)) Record(static_cast<TExtended>(P) * hq);
    const TExtended hp = 1 / static_cast<TExtended>(P);
    const TExtended V = Climb(Q, hp, Y);
    if (real::Abs(Y - V) < real::Abs(Y - 1 / R)) Record(static_cast<TExtended>(P) / static_cast<TExtended>(Q));
  }

  void Record(TExtended Value) {
    R = Value;
    N = P;
    D = Q;
  }
};

// alpha = A / 2^S exactly, A odd unless S = 0; alpha > 1 and normal.
struct Dyadic {
  u64 A;
  int S;
};

Dyadic Exact(TExtended alpha) {
  // x87 layout: 64-bit significand with its leading bit, then sign and
  // 15-bit biased exponent.
  unsigned char bytes[sizeof(TExtended)];
  std::memcpy(bytes, &alpha, sizeof alpha);
  u64 significand;
  std::uint16_t signExponent;
  std::memcpy(&significand, bytes, sizeof significand);
  std::memcpy(&signExponent, bytes + 8, sizeof signExponent);
  const int s = 16383 + 63 - (signExponent & 0x7FFF);
  const int z = std::min(std::countr_zero(significand), s);
  return {significand >> z, s - z};
}

// A candidate Num/Den for alpha, Den the scan's smaller term, with
// Rho = |Den A - Num 2^S|, so that |alpha - Num/Den| = Rho / (Den 2^S).
struct Pair {
  u64 Num, Den, Rho;
};

bool Nearer(const Pair& a, const Pair& b) { return u128{a.Rho} * b.Den < u128{b.Rho} * a.Den; }

// The first j in [lo, hi] for which Holds(j), given that it holds for hi and
// for every j after the first.
template <class Predicate>
u64 FirstHolding(u64 lo, u64 hi, Predicate Holds) {
  while (lo < hi) {
    const u64 mid = lo + (hi - lo) / 2;
    if (Holds(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

struct Prediction {
  Pair Answer; // the first record that meets the tolerance
  Pair Before; // the best pair at the start of the cycle that records it
};

// Walks the records of alpha in the order of their smaller term, starting
// from the best pair 1/1, up to the first one for which Meets holds.
template <class Predicate>
Prediction Predict(Dyadic alpha, Predicate Meets) {
  const u64 A = alpha.A;
  const u64 B = u64{1} << alpha.S;
  Pair best{1, 1, A - B};
  // Smaller term 1: the nearest whole number, the lower one on a tie.
  const u64 a0 = A >> alpha.S;
  const u64 rest = A & (B - 1);
  const Pair one = 2 * rest > B ? Pair{a0 + 1, 1, B - rest} : Pair{a0, 1, rest};
  if (Nearer(one, best)) {
    if (Meets(one)) return {one, best};
    best = one;
  }
  // Convergents prior = p[k-1]/q[k-1] and last = p[k]/q[k]; the run k holds
  // prior + j last for j = 1 .. a[k+1], whose remainders are
  // prior.Rho - j last.Rho, and ends on the next convergent. The first run's
  // member j = 1 has smaller term 1 and was tried above.
  Pair prior{1, 0, B};
  Pair last{a0, 1, rest};
  u64 first = 2;
  while (last.Rho != 0) {
    const u64 a = prior.Rho / last.Rho;
    const auto member = [&](u64 j) {
      return Pair{prior.Num + j * last.Num, prior.Den + j * last.Den, prior.Rho - j * last.Rho};
    };
    const Pair next = member(a);
    if (first <= a && Nearer(next, best)) {
      if (Meets(next)) {
        const u64 beats = FirstHolding(first, a, [&](u64 j) { return Nearer(member(j), best); });
        const u64 meets = FirstHolding(beats, a, [&](u64 j) { return Meets(member(j)); });
        return {member(meets), meets > beats ? member(meets - 1) : best};
      }
      best = next;
    }
    prior = last;
    last = next;
    first = 1;
  }
  // alpha itself; not reached, as its own value always meets the tolerance.
  return {last, best};
}

} // namespace

bool RationalApprox(TExtended X, int p, std::int64_t& Numerator, std::int64_t& Denominator) {
  const TExtended ax = real::Abs(X);
  if (!(ax >= Lowest && ax <= Highest) || p < 1 || p > 62) return false;
  const bool negative = X < 0;
  const auto answer = [&](i64 n, i64 d) {
    Numerator = negative ? -n : n;
    Denominator = d;
    return true;
  };
  const i64 whole = static_cast<i64>(ax);
  if (static_cast<TExtended>(whole) == ax) return answer(whole, 1);

  Scan scan{ax, 1 / ax, 1 / static_cast<TExtended>(u64{1} << p)};
  if (scan.Met()) return answer(1, 1);

  // Below 1 the smaller term is the numerator, and the denominator phase
  // records P / Q; above 1 the numerator phase records P x (1/Q).
  const bool below = ax < 1;
  const auto recorded = [below](const Pair& f) {
    const TExtended num = static_cast<TExtended>(f.Num), den = static_cast<TExtended>(f.Den);
    return below ? den / num : num * (1 / den);
  };
  const Dyadic alpha = Exact(below ? scan.Y : ax);
  const Prediction found = Predict(alpha, [&](const Pair& f) { return scan.Meets(recorded(f)); });

  if (found.Answer.Num < ReplayLimit) {
    // The scan's state at the start of cycle c: the working pair of cycle
    // c - 1 (smaller term c - 1 and its nearest partner, raised to one above
    // the smaller term when |X| < 1) and the best pair recorded before.
    const u64 r = found.Answer.Den - 1;
    const u64 nearest = static_cast<u64>((2 * u128{r} * alpha.A + (u64{1} << alpha.S) - 1) >> (alpha.S + 1));
    const Pair& before = found.Before;
    if (r == 0) {
      scan.P = 0, scan.Q = 1;
    } else if (below) {
      scan.P = static_cast<i64>(r), scan.Q = static_cast<i64>(std::max(nearest, r + 1));
    } else {
      scan.P = static_cast<i64>(nearest), scan.Q = static_cast<i64>(r + 1);
    }
    scan.N = static_cast<i64>(below ? before.Den : before.Num);
    scan.D = static_cast<i64>(below ? before.Num : before.Den);
    scan.R = recorded(before);
    for (int cycle = 0; cycle < 3; ++cycle) {
      scan.Cycle();
      if (!scan.Met()) continue;
      // A pair not in lowest terms repeats an earlier fraction, which missed
      // the tolerance by the rounding of its recorded value; the answer is
      // then the first fraction in lowest terms that meets it, found above.
      if (std::gcd(scan.N, scan.D) == 1) return answer(scan.N, scan.D);
      break;
    }
  }
  const Pair& f = found.Answer;
  return below ? answer(static_cast<i64>(f.Den), static_cast<i64>(f.Num))
               : answer(static_cast<i64>(f.Num), static_cast<i64>(f.Den));
}

} // namespace polonaise
