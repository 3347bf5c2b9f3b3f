// The software extended real against the x87 unit: for every operation and
// conversion, the result's bits and the three fault flags on random operands
// (SoftExtended_operands.h) and on every pair of the edge values.
// POLONAISE_SOFT_SETS sets the number of operand sets per operation
// (10^7 by default, 10^6 under the sanitizers; scripts/soft_extended/longrun.sh
// runs 10^9).
#include <polonaise/SoftExtended.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/SoftExtended_operands.h"

namespace polonaise::test {
namespace {

using S = TSoftExtended;
using L = long double;

// The hardware, one operation per function, compiled as the engine's code
// is (no inlining nor interprocedural shortcuts across the flag reads).
#define HW __attribute__((noinline, noipa))
// The call boundary keeps the operation between OnHardware's clearing and reading of the flags. If
// it moved outside them, its fault would be lost or charged to the next operand set. The operands
// come in as arguments, so nothing can be folded at compile time.
HW L HwAdd(L a, L b) { return a + b; }
HW L HwSub(L a, L b) { return a - b; }
HW L HwMul(L a, L b) { return a * b; }
HW L HwDiv(L a, L b) { return a / b; }
HW L HwSqrt(L a) { return std::sqrt(a); }
HW L HwFmod(L a, L b) { return std::fmod(a, b); }
HW L HwFloor(L a) { return std::floor(a); }
HW L HwCeil(L a) { return std::ceil(a); }
HW L HwTrunc(L a) { return std::trunc(a); }
HW L HwRound(L a) { return std::round(a); }
HW L HwRint(L a) { return std::rint(a); }
HW L HwNearbyInt(L a) { return std::nearbyint(a); }
HW L HwScalbn(L a, int e) { return std::scalbn(a, e); }
HW L HwLdexp(L a, int e) { return std::ldexp(a, e); }
// The exponent comes back through the pointer, outside the returned value, so the frexp sweep
// compares it in a step of its own.
HW L HwFrexp(L a, int* e) { return std::frexp(a, e); }
HW L HwNeg(L a) { return -a; }
HW L HwAbs(L a) { return std::fabs(a); }
HW L HwCopySign(L a, L b) { return std::copysign(a, b); }
HW bool HwLess(L a, L b) { return a < b; }
HW bool HwLessEqual(L a, L b) { return a <= b; }
HW bool HwGreater(L a, L b) { return a > b; }
HW bool HwGreaterEqual(L a, L b) { return a >= b; }
HW bool HwEqual(L a, L b) { return a == b; }
HW bool HwNotEqual(L a, L b) { return a != b; }
HW bool HwIsNaN(L a) { return std::isnan(a); }
HW bool HwIsInf(L a) { return std::isinf(a); }
HW bool HwIsFinite(L a) { return std::isfinite(a); }
HW bool HwIsSubnormal(L a) { return std::fpclassify(a) == FP_SUBNORMAL; }
HW bool HwSignBit(L a) { return std::signbit(a); }
HW std::int32_t HwToInt32(L a) { return static_cast<std::int32_t>(a); }
HW std::int64_t HwToInt64(L a) { return static_cast<std::int64_t>(a); }
HW std::uint64_t HwToUint64(L a) { return static_cast<std::uint64_t>(a); }
HW double HwToDouble(L a) { return static_cast<double>(a); }
HW float HwToFloat(L a) { return static_cast<float>(a); }
HW L HwFromInt32(std::int32_t v) { return v; }
HW L HwFromInt64(std::int64_t v) { return v; }
HW L HwFromUint64(std::uint64_t v) { return v; }
HW L HwFromDouble(double v) { return v; }
HW L HwFromFloat(float v) { return v; }
#undef HW

// Translates the processor's three exceptions into the bits of soft::Flags(), so that both sides'
// masks compare with a plain ==. Underflow and inexact are not looked at, and a difference in
// those alone goes unseen. It only reads: the caller must have cleared the exceptions beforehand.
unsigned HardwareFlags() {
  const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  return ((raised & FE_INVALID) ? soft::Invalid : 0) | ((raised & FE_DIVBYZERO) ? soft::DivideByZero : 0) |
         ((raised & FE_OVERFLOW) ? soft::Overflow : 0);
}

// One result and the flags it raised, on either side.
template <class T>
struct Outcome {
  T value;
  // In the soft:: encoding for both sides; the hardware's exceptions are translated before they
  // are stored here.
  unsigned flags;
};

// Runs f once between clearing and reading the exceptions. The flags are sticky, so without the
// clearing a fault from an earlier operand set would be counted again for this one.
template <class F>
auto OnHardware(F f) {
  std::feclearexcept(FE_ALL_EXCEPT);
  const auto value = f();
  // The local is const, so decltype yields a const type. Without remove_cv the type tests in
  // Differs and Text would not recognise a long double. The braces also evaluate left to right,
  // and f has already run when the flags are read.
  return Outcome<std::remove_cv_t<decltype(value)>>{value, HardwareFlags()};
}
// The counterpart of OnHardware on the software flags, with the same order: clear, compute, read.
// Neither function touches the other side's flags, so the two can run one after the other on the
// same operands.
template <class F>
auto InSoftware(F f) {
  soft::ClearFlags();
  const auto value = f();
  return Outcome<std::remove_cv_t<decltype(value)>>{value, soft::Flags()};
}

// One letter per fault, in a fixed order: invalid and overflow together give "IO". No fault gives
// "-", so that a report keeps a visible field for the flags.
std::string FlagText(unsigned flags) {
  std::string text;
  if (flags & soft::Invalid) text += "I";
  if (flags & soft::DivideByZero) text += "Z";
  if (flags & soft::Overflow) text += "O";
  return text.empty() ? "-" : text;
}

// Floating-point values are shown as their bits in hexadecimal, since decimal text would hide a
// NaN's payload or a difference in the last place. For example, a double of -0.0 reads
// 8000000000000000. Integers go through to_string, and a bool reads 0 or 1.
template <class T>
std::string Text(T v) {
  if constexpr (std::is_same_v<T, S>) {
    return Hex(v);
  } else if constexpr (std::is_same_v<T, L>) {
    return Hex(ToSoft(v));
  } else if constexpr (std::is_same_v<T, double>) {
    std::uint64_t b;
    std::memcpy(&b, &v, 8);
    char t[24];
    std::snprintf(t, sizeof t, "%016llx", static_cast<unsigned long long>(b));
    return t;
  } else if constexpr (std::is_same_v<T, float>) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    char t[16];
    std::snprintf(t, sizeof t, "%08x", b);
    return t;
  } else {
    return std::to_string(v);
  }
}

// Doubles and floats are compared by their bytes: == would call two identical NaNs different and
// would accept +0 for -0. For integers and bools == is already exact.
template <class T>
bool Same(T a, T b) {
  if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  } else {
    return a == b;
  }
}

// Hardware and software outcomes of one operand set; a text (made by
// Operands() only then) when they differ.
template <class H, class W, class D>
std::string Differs(const D& operands, const Outcome<H>& hw, const Outcome<W>& sw) {
  // A long double goes through ToSoft first, so that only its ten value bytes count and not the
  // padding behind them.
  bool same;
  if constexpr (std::is_same_v<H, L>) {
    same = SameBits(ToSoft(hw.value), sw.value);
  } else {
    same = Same(hw.value, sw.value);
  }
  // The empty string means agreement, and the sweeps rely on that. Equal values with different
  // flags are still a mismatch.
  if (same && hw.flags == sw.flags) return {};
  return operands() + ": x87 " + Text(hw.value) + " " + FlagText(hw.flags) + ", software " + Text(sw.value) + " " +
         FlagText(sw.flags);
}

// Runs Check (a mismatch's text, or empty) Sets times, prints the counts and
// fails with the first mismatches.
template <class C>
void Sweep(const char* name, long long sets, std::uint64_t seed, const C& check) {
  // The generator is made afresh from the seed, so a sweep draws the same operands whatever ran
  // before it, and a mismatch can be reproduced by running its test alone.
  Operands operands(seed);
  long long mismatches = 0;
  std::vector<std::string> first;
  for (long long i = 0; i < sets; ++i) {
    std::string d = check(operands);
    if (d.empty()) continue;
    ++mismatches;
    // Only the first eight texts are kept, while the count goes on. An operation that is wrong
    // everywhere would otherwise collect millions of strings.
    if (first.size() < 8) first.push_back(std::move(d));
  }
  std::printf("%-14s %lld sets, %lld mismatches\n", name, sets, mismatches);
  std::string shown;
  for (const auto& d : first) shown += "\n  " + d;
  // A single expectation after the loop gives one failure per sweep, with the total and the kept
  // examples, instead of one failure per operand set.
  EXPECT_EQ(mismatches, 0) << name << shown;
}

// Read once, during static initialisation: the environment variable must be set before the program
// starts, and changing it from within a test has no effect.
const long long kSets = SetsPerOperation();

// The edge values every binary operation meets with every other one.
std::vector<S> EdgeValues() {
  // For each sign there are 12 * 6 = 72 normal numbers, 7 patterns with a zero exponent and 8
  // special ones. That makes 174 values, and 174 * 174 = 30276 pairs for a binary operation, so
  // each value added here costs several hundred more pairs.
  const std::uint64_t top = std::uint64_t{1} << 63, ones = ~std::uint64_t{0};
  std::vector<S> edges;
  // A power of two and its neighbour above, the largest significand and its neighbour below, one
  // and a half, and a tie for double. A double keeps 53 of the 64 bits, so 11 are dropped, and bit
  // 10 alone is exactly half of its last place.
  const std::uint64_t sigs[] = {top, top | 1, ones, ones - 1, top | (top >> 1), top | (std::uint64_t{1} << 10)};
  // Biased exponents: 1 is the smallest normal one, 16383 belongs to 1.0, and 0x7ffe is the
  // largest finite one. Those 31, 63 and 64 above the bias start at 2^31, 2^63 and 2^64, the
  // limits of the integer conversions.
  const unsigned exps[] = {1, 2, 63, 64, 16382, 16383, 16384, 16383 + 31, 16383 + 63, 16383 + 64, 0x7ffd, 0x7ffe};
  for (std::uint16_t s : {0, 0x8000}) {
    for (unsigned e : exps)
      for (std::uint64_t m : sigs) edges.push_back(S::FromBits(static_cast<std::uint16_t>(s | e), m));
    for (std::uint64_t m : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{3}, top >> 1, ones >> 1, top, ones})
      edges.push_back(S::FromBits(s, m));                               // zero, subnormals, pseudo-denormals
    edges.push_back(S::FromBits(s | 0x7fff, top));                      // infinity
    edges.push_back(S::FromBits(s | 0x7fff, top | (top >> 1)));         // quiet NaN
    // NaNs with different payloads are needed because an operation on two NaNs has to choose one
    // of them, and equal payloads would not show which was taken.
    edges.push_back(S::FromBits(s | 0x7fff, top | (top >> 1) | 12345)); // quiet NaN, payload
    edges.push_back(S::FromBits(s | 0x7fff, top | 1));                  // signalling NaN
    edges.push_back(S::FromBits(s | 0x7fff, top | 99));                 // signalling NaN
    // This and the next two have a nonzero exponent but no integer bit. The x87 refuses such
    // patterns as operands of arithmetic and raises the invalid fault.
    edges.push_back(S::FromBits(s | 0x4000, top >> 1));                 // unnormal
    edges.push_back(S::FromBits(s | 0x7fff, 0));                        // pseudo-infinity
    edges.push_back(S::FromBits(s | 0x7fff, top >> 1));                 // pseudo-NaN
  }
  return edges;
}

// A binary operation over the edge pairs and Sets random pairs, the second
// operand near Exponents(first) or close to the first.
void BinarySweep(const char* name, std::uint64_t seed, L (*hw)(L, L), S (*sw)(S, S),
                 std::function<std::pair<unsigned, unsigned>(unsigned)> exponents) {
  // Gives the same pair to both sides. ToLong copies the bits, so NaN payloads and rejected
  // patterns reach the hardware unchanged. The text of the operands is built only on a mismatch.
  const auto one = [&](S a, S b) {
    const auto h = OnHardware([&] { return hw(ToLong(a), ToLong(b)); });
    const auto w = InSoftware([&] { return sw(a, b); });
    return Differs([&] { return Hex(a) + " " + Hex(b); }, h, w);
  };
  const std::vector<S> edges = EdgeValues();
  long long edgeMismatches = 0;
  std::string firstEdge;
  for (S a : edges)
    for (S b : edges) {
      std::string d = one(a, b);
      // The increment happens only for a mismatch, and its old value is 0 just once, so all are
      // counted and the first is kept.
      if (!d.empty() && edgeMismatches++ == 0) firstEdge = d;
    }
  EXPECT_EQ(edgeMismatches, 0) << name << " on the edges: " << firstEdge;
  Sweep(name, kSets, seed, [&](Operands& r) {
    const S a = r.Value();
    const auto [nearA, nearB] = exponents(a.BiasedExponent());
    // A quarter of the pairs are neighbours, for cancellations and equal values. The others are
    // drawn with the exponents suggested for this operation as two of the centres.
    const S b = r.Below(4) == 0 ? r.Near(a) : r.Value(nearA, nearB);
    // The suggested exponents are worked out for the second operand. Swapping half of the pairs
    // also tests the opposite relation, which matters where the order of the operands does, as in
    // a subtraction or a division.
    return r.Below(2) ? one(a, b) : one(b, a);
  });
}

// Keeps a computed centre within the finite exponents, 0 to 0x7ffe. The parameter is signed
// because the callers' sums can fall below zero: for a divisor, 16383 + 16383 - 0x7fff is -1 and
// becomes 0. Converted to unsigned directly, it would be a huge number.
unsigned Clamp(long e) { return static_cast<unsigned>(e < 0 ? 0 : e > 0x7ffe ? 0x7ffe : e); }

TEST(SoftExtendedArithmetic, AddAndSubtract) {
  // Equal exponents give carries and cancellations; 64 below puts the smaller operand at the
  // rounding position. Next to 1.0, whose last place is 2^-63, the exponent 16383 - 64 = 16319
  // starts at 2^-64, exactly half a place and so a tie.
  const auto near = [](unsigned e) { return std::pair{Clamp(e), Clamp(static_cast<long>(e) - 64)}; };
  BinarySweep(
      "add", 1, HwAdd, [](S a, S b) { return a + b; }, near);
  BinarySweep(
      "subtract", 2, HwSub, [](S a, S b) { return a - b; }, near);
}

TEST(SoftExtendedArithmetic, Multiply) {
  // The second exponent where the product overflows or becomes subnormal.
  BinarySweep(
      "multiply", 3, HwMul, [](S a, S b) { return a * b; },
      [](unsigned e) {
        // The product's biased exponent is about the sum of both minus 16383. For e = 20000 the
        // first centre is 29150, and 20000 + 29150 - 16383 = 0x7fff, the overflow. For e = 10000
        // the second is 6363, which leads to -20, among the subnormals.
        return std::pair{Clamp(0x7fff + 16383 - static_cast<long>(e)), Clamp(16383 - 20 - static_cast<long>(e))};
      });
}

TEST(SoftExtendedArithmetic, Divide) {
  BinarySweep(
      "divide", 4, HwDiv, [](S a, S b) { return a / b; },
      [](unsigned e) {
        // The quotient's biased exponent is about the first minus the second plus 16383. For e =
        // 20000 the first centre is 3616, which leads to 0x7fff, the overflow. For e = 10000 the
        // second is 26403, which leads to -20, among the subnormals.
        return std::pair{Clamp(static_cast<long>(e) + 16383 - 0x7fff), Clamp(static_cast<long>(e) + 16383 + 20)};
      });
}

TEST(SoftExtendedArithmetic, Remainder) {
  // Mostly within a few hundred places of each other: the hardware takes 63
  // places a step.
  BinarySweep("fmod", 5, HwFmod, soft::Fmod, [](unsigned e) {
    // A distance of 60 places fits in one step of the hardware, while 200 needs several, so both
    // the single step and the loop are met. Swapped pairs mostly have the smaller number first,
    // where the remainder is that number itself.
    return std::pair{Clamp(static_cast<long>(e) - 60), Clamp(static_cast<long>(e) - 200)};
  });
}

// A unary operation on the edges and Sets random operands.
// With Supported, patterns the unit rejects are left out (for the C
// library's routines that handle them with integers, as the header says).
template <class H, class W>
void UnarySweep(const char* name, std::uint64_t seed, H hw, W sw, unsigned nearA = 16383, unsigned nearB = 16383,
                bool supported = false) {
  // The result type is whatever hw returns; Differs picks the comparison from it. That lets one
  // template serve roots, predicates and conversions.
  const auto one = [&](S a) {
    const auto h = OnHardware([&] { return hw(ToLong(a)); });
    const auto w = InSoftware([&] { return sw(a); });
    return Differs([&] { return Hex(a); }, h, w);
  };
  for (S a : EdgeValues())
    if (!supported || soft::IsSupported(a)) {
      EXPECT_EQ(one(a), "") << name;
    }
  Sweep(name, kSets, seed,
        [&](Operands& r) { return one(supported ? r.Supported(nearA, nearB) : r.Value(nearA, nearB)); });
}

// Half of the ordinary operands are negative, so the invalid fault and its NaN are tested as often
// as real roots.
TEST(SoftExtendedArithmetic, SquareRoot) { UnarySweep("sqrt", 6, HwSqrt, soft::Sqrt); }

TEST(SoftExtendedArithmetic, Sign) {
  // On the x87, changing or clearing the sign raises no fault, even on a signalling NaN. As the
  // flags are compared too, the software must not treat these as arithmetic.
  UnarySweep("negate", 7, HwNeg, [](S a) { return -a; });
  UnarySweep("abs", 8, HwAbs, soft::Abs);
  UnarySweep("signbit", 9, HwSignBit, soft::SignBit);
  // Two operands that need no relation to each other, so both are drawn independently and no
  // exponents are suggested.
  Sweep("copysign", kSets, 10, [](Operands& r) {
    const S a = r.Value(), b = r.Value();
    const auto h = OnHardware([&] { return HwCopySign(ToLong(a), ToLong(b)); });
    const auto w = InSoftware([&] { return soft::CopySign(a, b); });
    return Differs([&] { return Hex(a) + " " + Hex(b); }, h, w);
  });
}

TEST(SoftExtendedArithmetic, WholeNumbers) {
  // Exponents from 0 to 64 above the bias hold the fraction's last places.
  UnarySweep("floor", 11, HwFloor, soft::Floor, 16383 + 32, 16383);
  UnarySweep("ceil", 12, HwCeil, soft::Ceil, 16383 + 32, 16383);
  UnarySweep("trunc", 13, HwTrunc, soft::Trunc, 16383 + 32, 16383);
  // The only one here that leaves out the rejected patterns. It also differs in its ties: 2.5
  // gives 3, where rint in the default rounding mode gives 2.
  UnarySweep("round", 14, HwRound, soft::RoundHalfAway, 16383 + 32, 16383, true);
  UnarySweep("rint", 15, HwRint, soft::Rint, 16383 + 32, 16383);
  UnarySweep("nearbyint", 16, HwNearbyInt, soft::NearbyInt, 16383 + 32, 16383);
}

TEST(SoftExtendedArithmetic, PowersOfTwo) {
  // Both C functions scale by a power of two, so each is held against the same soft::Scalbn, with
  // its own seed.
  const auto scaled = [](const char* name, std::uint64_t seed, L (*hw)(L, int)) {
    Sweep(name, kSets, seed, [hw](Operands& r) {
      const S a = r.Value();
      int e;
      switch (r.Below(3)) {
      case 0:
        // From -35000 to 35000. The format spans fewer than 33000 powers of two from its smallest
        // subnormal to its overflow, so the ends of this range carry any finite nonzero operand
        // out of it.
        e = static_cast<int>(r.Bits() % 70001) - 35000;
        break;
      case 1:
        // Any int at all, including the extremes, where simply adding the operand's exponent could
        // overflow.
        e = static_cast<int>(r.Bits());
        break;
      default: { // to the overflow or below the normal range
        const long target = r.Below(2) ? 0x7fff : -32;
        // Picks e so that the result's biased exponent lands within 70 of the target. For 1.0,
        // with exponent 16383, the overflow needs e near 16384, and the target -32 needs e near
        // -16415, among the subnormals.
        e = static_cast<int>(target - static_cast<long>(a.BiasedExponent()) + static_cast<long>(r.Below(141)) - 70);
      }
      }
      const auto h = OnHardware([&] { return hw(ToLong(a), e); });
      const auto w = InSoftware([&] { return soft::Scalbn(a, e); });
      return Differs([&] { return Hex(a) + " " + std::to_string(e); }, h, w);
    });
  };
  scaled("scalbn", 17, HwScalbn);
  scaled("ldexp", 18, HwLdexp);
  Sweep("frexp", kSets, 19, [](Operands& r) {
    const S a = r.Supported();
    // The two start with different values, so that an exponent neither side writes shows up as a
    // mismatch.
    int he = -1, se = -2;
    const auto h = OnHardware([&] { return HwFrexp(ToLong(a), &he); });
    const auto w = InSoftware([&] { return soft::Frexp(a, &se); });
    std::string d = Differs([&] { return Hex(a); }, h, w);
    // The exponents are not part of the outcomes and are checked here once value and flags agree.
    // For 8 both sides should give 0.5 and the exponent 4.
    if (d.empty() && he != se) d = Hex(a) + ": exponent " + std::to_string(he) + " against " + std::to_string(se);
    return d;
  });
}

// The flags matter as much as the answers: an ordered comparison such as < raises invalid for any
// NaN, while == and != do so only for a signalling one.
TEST(SoftExtendedComparison, EveryOperator) {
  struct Row {
    const char* name;
    bool (*hw)(L, L);
    bool (*sw)(S, S);
  };
  const Row rows[] = {
      {"less", HwLess, [](S a, S b) { return a < b; }},
      {"less-equal", HwLessEqual, [](S a, S b) { return a <= b; }},
      {"greater", HwGreater, [](S a, S b) { return a > b; }},
      {"greater-equal", HwGreaterEqual, [](S a, S b) { return a >= b; }},
      {"equal", HwEqual, [](S a, S b) { return a == b; }},
      {"not-equal", HwNotEqual, [](S a, S b) { return a != b; }},
  };
  std::uint64_t seed = 20;
  for (const Row& row : rows) {
    const auto one = [&](S a, S b) {
      const auto h = OnHardware([&] { return row.hw(ToLong(a), ToLong(b)); });
      const auto w = InSoftware([&] { return row.sw(a, b); });
      return Differs([&] { return Hex(a) + " " + Hex(b); }, h, w);
    };
    for (S a : EdgeValues())
      for (S b : EdgeValues()) EXPECT_EQ(one(a, b), "") << row.name;
    Sweep(row.name, kSets, seed++, [&](Operands& r) {
      const S a = r.Value();
      // Independent random operands are almost never equal, so half of the second ones are made
      // from the first.
      return one(a, r.Below(2) ? r.Near(a) : r.Value());
    });
  }
}

// About one random operand in eleven comes from Operands::Special, so infinities, NaNs and
// subnormals are frequent enough here without suggested exponents.
TEST(SoftExtendedComparison, Classification) {
  UnarySweep("isnan", 30, HwIsNaN, soft::IsNaN);
  UnarySweep("isinf", 31, HwIsInf, soft::IsInf);
  UnarySweep("isfinite", 32, HwIsFinite, soft::IsFinite);
  UnarySweep("subnormal", 33, HwIsSubnormal, soft::IsSubnormal);
}

TEST(SoftExtendedConversion, ToIntegers) {
  // Around 2^31, 2^63 and 2^64.
  UnarySweep(
      "to int32", 40, HwToInt32, [](S a) { return a.ToInt32(); }, 16383 + 31, 16383 + 20);
  UnarySweep(
      "to int64", 41, HwToInt64, [](S a) { return a.ToInt64(); }, 16383 + 63, 16383 + 40);
  UnarySweep(
      "to uint64", 42, HwToUint64, [](S a) { return a.ToUint64(); }, 16383 + 63, 16383 + 64);
}

TEST(SoftExtendedConversion, FromIntegers) {
  // Integers of every length, both signs, and the extremes.
  const auto integer = [](Operands& r) {
    // Shifting by 0 to 63 places makes short integers as likely as long ones. The value is drawn
    // before the shift count, an order C++17 guarantees for >>.
    const std::uint64_t v = r.Bits() >> r.Below(64);
    switch (r.Below(16)) {
    case 0:
      return std::uint64_t{1} << 63;
    case 1:
      return ~std::uint64_t{0};
    case 2:
      return std::uint64_t{0};
    default:
      // Negation modulo 2^64: after the cast to a signed type, a short v becomes a small negative
      // number.
      return r.Below(2) ? v : 0 - v;
    }
  };
  Sweep("from int32", kSets, 43, [&](Operands& r) {
    const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(integer(r)));
    // The 64-bit significand holds each of these integers exactly, so no rounding is involved and
    // any difference is in the sign, the exponent or the normalisation.
    return Differs([&] { return std::to_string(v); }, OnHardware([&] { return HwFromInt32(v); }),
                   InSoftware([&] { return S::FromInt32(v); }));
  });
  Sweep("from int64", kSets, 44, [&](Operands& r) {
    const auto v = static_cast<std::int64_t>(integer(r));
    return Differs([&] { return std::to_string(v); }, OnHardware([&] { return HwFromInt64(v); }),
                   InSoftware([&] { return S::FromInt64(v); }));
  });
  Sweep("from uint64", kSets, 45, [&](Operands& r) {
    const std::uint64_t v = integer(r);
    return Differs([&] { return std::to_string(v); }, OnHardware([&] { return HwFromUint64(v); }),
                   InSoftware([&] { return S::FromUint64(v); }));
  });
}

TEST(SoftExtendedConversion, BinaryFormats) {
  // Around the overflow and the subnormals of double and float.
  UnarySweep(
      "to double", 46, HwToDouble, [](S a) { return a.ToDouble(); }, 16383 + 1023, 16383 - 1040);
  UnarySweep(
      "to float", 47, HwToFloat, [](S a) { return a.ToFloat(); }, 16383 + 127, 16383 - 140);
  // Any pattern of the narrower format, a quarter of them of its special
  // kinds (exponent field all zeros or all ones).
  Sweep("from double", kSets, 48, [](Operands& r) {
    std::uint64_t bits = r.Bits();
    // Clearing the exponent field leaves a zero or a subnormal; setting it gives an infinity or a
    // NaN.
    if (r.Below(4) == 0) bits = r.Below(2) ? bits & 0x800fffffffffffff : bits | 0x7ff0000000000000;
    // Keeps the sign, the exponent and at most one fraction bit. With the exponent all ones, bit
    // 51 makes a quiet NaN, a lower bit a signalling one, and no bit an infinity.
    if (r.Below(8) == 0) bits &= 0xfff0000000000000 | (std::uint64_t{1} << r.Below(52)); // one payload bit
    double v;
    std::memcpy(&v, &bits, 8);
    // Widening a signalling NaN quiets it and raises invalid on the x87, so this sweep tests flags
    // as well as values.
    return Differs([&] { return Text(v); }, OnHardware([&] { return HwFromDouble(v); }),
                   InSoftware([&] { return S::FromDouble(v); }));
  });
  Sweep("from float", kSets, 49, [](Operands& r) {
    auto bits = static_cast<std::uint32_t>(r.Bits());
    // The same choices for the narrower layout: 8 exponent bits and 23 fraction bits, with bit 22
    // as the quiet one.
    if (r.Below(4) == 0) bits = r.Below(2) ? bits & 0x807fffffu : bits | 0x7f800000u;
    if (r.Below(8) == 0) bits &= 0xff800000u | (1u << r.Below(23));
    float v;
    std::memcpy(&v, &bits, 4);
    return Differs([&] { return Text(v); }, OnHardware([&] { return HwFromFloat(v); }),
                   InSoftware([&] { return S::FromFloat(v); }));
  });
}

TEST(SoftExtendedLimits, AsLongDouble) {
  using SL = std::numeric_limits<S>;
  using LL = std::numeric_limits<L>;
  // The values are compared by their bits, because a NaN is not equal to itself under ==.
  EXPECT_TRUE(SameBits(SL::min(), ToSoft(LL::min())));
  EXPECT_TRUE(SameBits(SL::max(), ToSoft(LL::max())));
  EXPECT_TRUE(SameBits(SL::lowest(), ToSoft(LL::lowest())));
  EXPECT_TRUE(SameBits(SL::epsilon(), ToSoft(LL::epsilon())));
  EXPECT_TRUE(SameBits(SL::round_error(), ToSoft(LL::round_error())));
  EXPECT_TRUE(SameBits(SL::infinity(), ToSoft(LL::infinity())));
  EXPECT_TRUE(SameBits(SL::quiet_NaN(), ToSoft(LL::quiet_NaN())));
  // A signalling NaN survives the trip through long double, since the x87 loads and stores 80-bit
  // values without quieting them.
  EXPECT_TRUE(SameBits(SL::signaling_NaN(), ToSoft(LL::signaling_NaN())));
  EXPECT_TRUE(SameBits(SL::denorm_min(), ToSoft(LL::denorm_min())));
  EXPECT_EQ(SL::digits, LL::digits);
  EXPECT_EQ(SL::digits10, LL::digits10);
  EXPECT_EQ(SL::max_digits10, LL::max_digits10);
  EXPECT_EQ(SL::min_exponent, LL::min_exponent);
  EXPECT_EQ(SL::max_exponent, LL::max_exponent);
  EXPECT_EQ(SL::min_exponent10, LL::min_exponent10);
  EXPECT_EQ(SL::max_exponent10, LL::max_exponent10);
  EXPECT_EQ(SL::tinyness_before, LL::tinyness_before);
}

TEST(SoftExtendedFlags, StickyUntilCleared) {
  soft::ClearFlags();
  const S one = S::FromInt32(1), zero;
  (void)(one / zero);
  (void)(one + one);
  // The addition raised nothing and must not have erased the fault of the division before it.
  EXPECT_EQ(soft::Flags(), soft::DivideByZero);
  (void)(zero / zero);
  // Zero by zero is an invalid operation, not a division by zero, and its flag joins the one
  // already set.
  EXPECT_EQ(soft::Flags(), soft::DivideByZero | soft::Invalid);
  // With an argument, only the named faults are cleared; without one, all of them.
  soft::ClearFlags(soft::Invalid);
  EXPECT_EQ(soft::Flags(), soft::DivideByZero);
  soft::ClearFlags();
  EXPECT_EQ(soft::Flags(), 0u);
}

} // namespace
} // namespace polonaise::test
