// "^" and "/^": the order of their tests, zero of either sign, negative bases
// with whole and fractional exponents, the domain errors, the faults that end
// a run, and their behaviour after an earlier fault.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "numeric/data/ReferenceData.h"
#include "support/Calc.h"

namespace polonaise {
namespace {

using test::Calc;
using test::RunValue;
using test::SameBits;
using Kind = FloatingPointFault::Kind;

// The fault that ends the evaluation of Expression, if any.
std::optional<Kind> FaultOf(const std::string& expression) {
  // A new engine for each call, so an error or fault left by one expression cannot reach the next.
  TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  // EXPECT_TRUE rather than ASSERT_TRUE, because the ASSERT macros return without a value and so
  // need a void function.
  EXPECT_TRUE(engine.Compile(expression, ""));
  std::string text;
  try {
    // A domain error does not arrive here as an exception: Evaluate returns and the engine holds
    // the code. FaultOf therefore gives nullopt for such an expression, just as for one that
    // succeeds.
    engine.Evaluate("", text);
  } catch (const FloatingPointFault& fault) {
    return fault.kind();
  }
  return std::nullopt;
}

// ---- results as the window shows them ----------------------------------------

struct TextCase {
  // Becomes the last part of the test's name through the lambda below, so it must be unique within
  // the table and made of letters, digits and underscores.
  const char* name;
  const char* expression;
  const char* text;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// TextCase. Without it a failing row would be printed as the raw bytes of three pointers.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.expression; }

class PowerResult : public testing::TestWithParam<TextCase> {};

// The error code is compared before the text, so that a row which ends in a domain error shows its
// message and not merely a differing text.
TEST_P(PowerResult, ShowsText) {
  const auto out = Calc(GetParam().expression);
  EXPECT_EQ(out.code, 0) << out.message;
  EXPECT_EQ(out.text, GetParam().text);
}

// "/" divides the value pushed last by the one below it: "3 2 /" is 2/3, and -8 to that power is 4
// because the numerator is even. With 0.6 = 3/5 the numerator is odd, so -32 gives -(2^3) = -8.
// The byte \xB1 negates the top of the stack; the space after it also ends the hex escape, which
// would otherwise swallow a following hex digit.
INSTANTIATE_TEST_SUITE_P(
    Rows, PowerResult,
    testing::Values(
        // "^": x pushed first is the exponent, a pushed last the base.
        TextCase{"Square", "2 3 ^", "9"}, TextCase{"Cube", "3 2 ^", "8"}, TextCase{"SquareRoot", "0.5 9 ^", "3"},
        TextCase{"NegativeWholeExponent", "-2 4 ^", "0.0625"}, TextCase{"ZeroExponent", "0 5 ^", "1"},
        TextCase{"ZeroToTheZero", "0 0 ^", "1"}, TextCase{"ZeroBase", "5 0 ^", "0"},
        TextCase{"NegativeBaseOddExponent", "3 -2 ^", "-8"}, TextCase{"NegativeBaseEvenExponent", "2 -3 ^", "9"},
        TextCase{"NegativeBaseNegativeExponent", "-2 -2 ^", "0.25"},
        TextCase{"NearlyWholeExponent", "2.0000000001 -3 ^", "9"}, TextCase{"OddRootOfNegative", "3 1 / -8 ^", "-2"},
        TextCase{"EvenNumeratorIsPositive", "3 2 / -8 ^", "4"}, TextCase{"ThreeFifths", "0.6 -32 ^", "-8"},
        TextCase{"NegativeOneThird", "3 1 / \xB1 -8 ^", "-0.5"}, TextCase{"NegativeZeroExponent", "0 \xB1 -5 ^", "1"},
        TextCase{"WithinWholeTolerance", "1.0000000005 -3 ^", "-3"},
        // No square beyond the last one that the power needs.
        TextCase{"FirstPowerOfAHugeBase", "1 1e4000 ^", "1E4000"},
        TextCase{"OddPowerOfAHugeBase", "3 1e1500 ^", "1E4500"},
        TextCase{"ReciprocalOfATinyBase", "-1 1e-4000 ^", "1E4000"},
        // "/^": x pushed first is the root index, a pushed last the base.
        TextCase{"RootSquare", "2 9 /^", "3"}, TextCase{"RootCube", "3 8 /^", "2"},
        TextCase{"RootNegativeIndex", "-2 4 /^", "0.5"}, TextCase{"RootZeroOfZero", "0 0 /^", "0"},
        TextCase{"RootOfZero", "2 0 /^", "0"}, TextCase{"RootCubeOfNegative", "3 -8 /^", "-2"},
        TextCase{"RootNegativeCubeOfNegative", "-3 -8 /^", "-0.5"}, TextCase{"RootReciprocalIsWhole", "0.5 -3 /^", "9"},
        TextCase{"RootReciprocalIsThreeFifths", "3 5 / -32 /^", "-8"},
        // Exponents and numerators of any size, each power within a few ulps
        // of its rule's exact value.
        TextCase{"WholeExponentBeyond32Bits", "2147483648 -1 ^", "1"},
        TextCase{"OddWholeExponentBeyond32Bits", "4294967297 -1 ^", "-1"},
        // The fraction 171851143690/343702287379: 4^(1/2 + 1/687404574758).
        TextCase{"JustAboveOneHalf", "0.500000000001 -4 ^", "2.00000000000403"},
        TextCase{"NumeratorBeyond32Bits", "536479 -913737 / -1.52101349614245384689 ^", "-0.489540845260688"},
        TextCase{"LargeWholeExponent", "1000000000 1.000000001 ^", "2.7182818271427"},
        TextCase{"RootOfAHugeIndex", "3 1.32826173417502262733e4745 /^", "5.10224396213126E1581"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// ---- values to the last bit ----------------------------------------------------

struct ValueCase {
  const char* name;
  const char* expression;
  // Results that need rounding are written as long double expressions, such as 1.0L / 3. A double
  // literal would lose the low bits and fail the bit comparison.
  long double value; // all 80 bits, sign of zero included
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.expression; }

class PowerValue : public testing::TestWithParam<ValueCase> {};

// Bits are compared because == holds between 0.0 and -0.0, and several rows exist just to tell
// these apart. The failure text names the sign separately for the same reason.
TEST_P(PowerValue, IsExact) {
  const long double v = RunValue(GetParam().expression);
  EXPECT_TRUE(SameBits(v, GetParam().value)) << ExtendedToText(v) << (std::signbit(v) ? " (negative)" : "");
}

// Signs follow the parity of the whole exponent: (-10)^-5001 underflows to -0.0 because 5001 is
// odd, while 10^-10000 gives +0.0. 2^-16400 lies below the smallest normal number, 2^-16382, but
// is a single bit and so is still exact. In the last row the exponent is 1/33 and the base
// -(2^33), so the root is exactly -2.
INSTANTIATE_TEST_SUITE_P(Rows, PowerValue,
                         testing::Values(ValueCase{"ZeroBaseGivesPositiveZero", "5 0 ^", 0.0L},
                                         ValueCase{"NegativeZeroBaseGivesPositiveZero", "5 0 \xB1 ^", 0.0L},
                                         ValueCase{"RootOfZeroIsPositiveZero", "2 0 /^", 0.0L},
                                         ValueCase{"RootOfNegativeZeroIsPositiveZero", "2 0 \xB1 /^", 0.0L},
                                         ValueCase{"RootZeroOfNegativeZero", "0 \xB1 0 \xB1 /^", 0.0L},
                                         ValueCase{"ZeroExponentOfNegativeZero", "0 0 \xB1 ^", 1.0L},
                                         ValueCase{"ReciprocalSquare", "-2 -2 ^", 0.25L},
                                         ValueCase{"OddPowerKeepsSign", "3 -2 ^", -8.0L},
                                         ValueCase{"SixtyThirdPower", "63 -2 ^", -9223372036854775808.0L},
                                         ValueCase{"ReciprocalOfNegative", "-1 -2 ^", -0.5L},
                                         ValueCase{"LargestOddExponent", "2147483647 -1 ^", -1.0L},
                                         ValueCase{"SmallestExponentIsEven", "-2147483648 -1 ^", 1.0L},
                                         ValueCase{"NearlyWholeUsesTheWholeNumber", "2.0000000001 -3 ^", 9.0L},
                                         ValueCase{"NearlyWholeReciprocalIndex", "0.5 -3 /^", 9.0L},
                                         // B^|k| beyond the range: the result underflows, quietly.
                                         ValueCase{"ReciprocalOfAPowerBeyondRange", "-10000 10 ^", 0.0L},
                                         ValueCase{"OddReciprocalOfAPowerBeyondRange", "-5001 -10 ^", -0.0L},
                                         ValueCase{"SubnormalReciprocal", "-16400 2 ^", 0x1p-16400L},
                                         // The fraction 9000000001/3: an odd numerator beyond 32 bits,
                                         // (-1/2)^(3e9) underflows quietly to a negative zero.
                                         ValueCase{"NumeratorBeyond32BitsUnderflows", "3 9000000001 / -0.5 ^", -0.0L},
                                         // Exact roots stay exact, though 1/x or num/den is rounded.
                                         ValueCase{"SeventhRootOfNegative", "7 1 / -128 ^", -2.0L},
                                         ValueCase{"FifthRootSquared", "5 2 / -243 ^", 9.0L},
                                         ValueCase{"SixthRoot", "6 64 /^", 2.0L},
                                         ValueCase{"NegativeCubeRootIndex", "-3 27 /^", 1.0L / 3},
                                         ValueCase{"CubeRootOfALargeCube", "3 1860867 /^", 123.0L},
                                         ValueCase{"CubeRootOfABinaryFraction", "3 0.001953125 /^", 0.125L},
                                         ValueCase{"NinthRootOfANegativePowerOfTwo", "9 1 / -512 ^", -2.0L},
                                         ValueCase{"ThirtyThirdRootOfNegative", "33 1 / 33 2 ^ \xB1 ^", -2.0L}),
                         [](const testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

// ---- domain errors ---------------------------------------------------------------

struct ErrorCase {
  const char* name;
  const char* expression;
  int code;
  const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.expression; }

class PowerError : public testing::TestWithParam<ErrorCase> {};

// Beside the code and message taken from the row, each case must report the type "Domaine" and
// leave the result text empty.
TEST_P(PowerError, IsRecorded) {
  const auto out = Calc(GetParam().expression);
  EXPECT_EQ(out.code, GetParam().code);
  EXPECT_EQ(out.message, GetParam().message);
  EXPECT_EQ(out.type, "Domaine");
  EXPECT_EQ(out.text, "");
}

// The number in each name is the error code that goes with the text in the rows below. The texts
// are matched whole, so spaces, brackets and the spelling "^/" all count.
constexpr const char* E19 = "^ : x < 0, a = 0 !";
constexpr const char* E20 = "^ : 1/[x] non naturelle-impaire, a < 0 !";
constexpr const char* E21 = "^/ : x = 0 !";
constexpr const char* E22 = "^/ : x < 0, a = 0 !";
constexpr const char* E23 = "^/ : [1/x] non naturelle-impaire, a < 0 !";

// Some rows mark the far side of a limit tested elsewhere. An exponent 2e-9 away from 1 is refused
// here, while 1.0000000005 is taken as whole in PowerResult. 2^63 - 1 still yields a domain error,
// while 2^63 is a fault in PowerFault. 0.333333333333 is 333333333333/10^12, whose denominator
// stays even in lowest terms, so it does not count as one third.
INSTANTIATE_TEST_SUITE_P(Rows, PowerError,
                         testing::Values(ErrorCase{"NegativeExponentOfZero", "-5 0 ^", 19, E19},
                                         ErrorCase{"NegativeExponentOfNegativeZero", "-5 0 \xB1 ^", 19, E19},
                                         ErrorCase{"EvenDenominator", "0.5 -4 ^", 20, E20},
                                         ErrorCase{"ExponentBelowTheFractionRange", "1e-20 -2 ^", 20, E20},
                                         ErrorCase{"BeyondWholeTolerance", "1.000000002 -3 ^", 20, E20},
                                         ErrorCase{"ExponentBelowTwoTo63", "9223372036854775807 -2 ^", 20, E20},
                                         ErrorCase{"TwelveThreesHaveAnEvenDenominator", "0.333333333333 -8 ^", 20, E20},
                                         ErrorCase{"RootIndexZero", "0 5 /^", 21, E21},
                                         ErrorCase{"RootIndexNegativeZero", "0 \xB1 -5 /^", 21, E21},
                                         ErrorCase{"RootNegativeIndexOfZero", "-2 0 /^", 22, E22},
                                         ErrorCase{"RootEvenIndex", "2 -4 /^", 23, E23},
                                         ErrorCase{"RootReciprocalBelowTheFractionRange", "1e20 -2 /^", 23, E23}),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// An error stops the run and stores nothing: the bottom of the stack is
// cleared and the value below the operator is not replaced.
TEST(PowerError, StopsTheRun) {
  // Declared with TEST, so it runs as PowerError.StopsTheRun, apart from the table's tests, whose
  // names begin with Rows/PowerError.
  TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  // The pushes leave 7, -5, 0 on the stack, so "^" sees the exponent -5 and the base 0 and fails
  // with error 19. The "+" after it must not run.
  ASSERT_TRUE(engine.Compile("7 -5 0 ^ +", ""));
  std::string text;
  engine.Evaluate("", text);
  EXPECT_EQ(engine.ErrorCode(), 19);
  // The base 0 has been taken off, leaving -5 on top at index 1. Had "+" run as well, the top
  // would be 0.
  EXPECT_EQ(engine.Top(), 1);
  // This slot held 7, so a zero here shows that it was cleared and not merely left alone.
  EXPECT_TRUE(SameBits(engine.Stack()[0], 0.0L));
  EXPECT_TRUE(SameBits(engine.Stack()[1], -5.0L));
}

// ---- faults that end the run ----------------------------------------------------

struct FaultCase {
  const char* name;
  const char* expression;
  Kind kind;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.expression; }

class PowerFault : public testing::TestWithParam<FaultCase> {};

TEST_P(PowerFault, EndsTheRun) {
  // A domain error would give an empty optional, so the ASSERT must come before the dereference,
  // which is undefined on an empty one.
  const std::optional<Kind> fault = FaultOf(GetParam().expression);
  ASSERT_TRUE(fault.has_value()) << "no fault";
  EXPECT_EQ(*fault, GetParam().kind);
}

// The extended range ends near 1.19e4932. 0.1^-20000 is 1e20000, and the index 1e-4000 * 1e-940 =
// 1e-4940 is still a subnormal number, but its reciprocal 1e4940 is too large. For 1e-19 the
// reciprocal 1e19 fits the range but not a signed 64-bit integer, whose limit is about 9.22e18.
// The exponent -2^63 would fit such an integer, yet the fault is expected there too.
INSTANTIATE_TEST_SUITE_P(
    Rows, PowerFault,
    testing::Values(FaultCase{"WholePowerBeyondRange", "10000 10 ^", Kind::Overflow},
                    FaultCase{"RealPowerBeyondRange", "10000.5 10 ^", Kind::Overflow},
                    FaultCase{"ReciprocalOfAVanishingPower", "-20000 0.1 ^", Kind::Overflow},
                    FaultCase{"OddRootPowerBeyondRange", "3 5 / -1e4000 ^", Kind::Overflow},
                    FaultCase{"RootIndexReciprocalBeyondRange", "1e-4000 1e-940 * 2 /^", Kind::Overflow},
                    FaultCase{"RootIndexReciprocalBeyondRangeNegativeBase", "1e-4000 1e-940 * -2 /^", Kind::Overflow},
                    // With a negative base, rounding the exponent to a 64-bit integer.
                    FaultCase{"ExponentTwoTo63", "9223372036854775808 -2 ^", Kind::InvalidOperation},
                    FaultCase{"ExponentMinusTwoTo63", "9223372036854775808 \xB1 -2 ^", Kind::InvalidOperation},
                    FaultCase{"RootReciprocalBeyondTwoTo63", "1e-19 -2 /^", Kind::InvalidOperation},
                    // The fraction 9000000001/3: (-2)^(3e9) is beyond the range.
                    FaultCase{"NumeratorBeyond32BitsBeyondRange", "3 9000000001 / -2 ^", Kind::Overflow}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// A NaN exponent or base bound by the caller: the zero tests are invalid
// comparisons, and the run ends with that fault.
TEST(PowerFault, ANaNOperandEndsTheRunWithTheInvalidOperationFault) {
  // The NaN takes the place of the exponent or index and of the base, against positive, negative
  // and zero partners, since the operators branch on the sign and on zero.
  const char* expressions[] = {"x 2 ^", "2 x ^", "x -2 ^", "x 0 ^", "0 x ^", "x 2 /^", "2 x /^", "x -8 /^", "0 x /^"};
  for (const char* expression : expressions) {
    // Both evaluators are checked, each on an engine of its own, so that the fault of one run
    // cannot affect the other.
    for (const bool steps : {false, true}) {
      SCOPED_TRACE(std::string(expression) + (steps ? " by steps" : " fused"));
      TPolonaise_inverse engine;
      engine.FRaiseLevel = 0;
      ASSERT_TRUE(engine.Compile(expression, "x"));
      // A quiet NaN passes through plain arithmetic without raising the invalid flag. The fault
      // expected below therefore depends on a step such as an ordered comparison with zero.
      engine.BindValues()[0] = std::nanl("");
      std::optional<Kind> fault;
      try {
        steps ? engine.RunSteps() : engine.Run();
      } catch (const FloatingPointFault& f) {
        fault = f.kind();
      }
      // An empty optional compares unequal to any kind, so a run that throws nothing fails here
      // without a separate check.
      EXPECT_EQ(fault, Kind::InvalidOperation);
      // A fault travels by exception alone and must not also be recorded as a domain error.
      EXPECT_FALSE(engine.FError);
    }
  }
}

// ---- accuracy against MPFR ---------------------------------------------------

// Each path of the two operators, its operator and its bound in ulps of the
// exact value of its rule (MPFR, tests/numeric/data/power.txt).
struct AccuracyPath {
  // Selects the rows of power.txt whose name is equal to this one. A path without matching rows
  // fails the count check at the end of its loop.
  const char* name;
  const char* expression;
  double bound;
  const char* what;
};

constexpr AccuracyPath kAccuracyPaths[] = {
    {"pow", "x a ^", 4.0, "a > 0: a^x"},
    {"root", "x a /^", 4.0, "a > 0: a^(1/x), x exact"},
    {"negwhole", "x a ^", 4.0, "a < 0, x near a whole n: (-1)^n |a|^n"},
    {"negfrac", "x a ^", 4.0, "a < 0, x = num/den: (-1)^num |a|^(num/den)"},
    {"negroot", "x a /^", 4.0, "a < 0, 1/x = num/den: the same"},
};

// The C library on the same arguments: powl of the rounded exponent (with
// the sign of the rule), and cbrtl for cube roots.
long double Library(const test::Reference& row, bool root) {
  // For roots the reciprocal is already rounded before pow sees it, so the library's figure
  // includes that error, which a large or tiny base magnifies.
  const long double e = root ? 1 / row.x : row.x;
  const long double n = std::round(e);
  // pow accepts a negative base when the exponent is whole and then sets the sign itself. With the
  // unrounded exponent, which is merely near a whole number, it would return NaN.
  if (std::string_view(row.name).starts_with("negwhole")) return std::pow(row.a, n);
  // For a fractional exponent pow would give NaN on a negative base, so the magnitude is computed
  // alone and the sign taken from the reference value.
  return std::copysign(std::pow(std::fabs(row.a), e), row.y);
}

TEST(PowerAccuracy, EveryPathWithinItsBoundOfMpfr) {
  const auto rows = test::LoadReference("power.txt");
  // Without this stop, a missing file would show up only as a failed count for each path.
  ASSERT_FALSE(rows.empty()) << "power.txt is missing or unreadable";
  std::printf("Worst |error| in ulps of the exact value; the C library on the same arguments\n");
  for (const AccuracyPath& path : kAccuracyPaths) {
    // Compiled once per path; the rows then just rebind x and a. The indices of BindValues follow
    // the order of the names given to Compile, so x is 0 and a is 1.
    TPolonaise_inverse engine;
    engine.FRaiseLevel = 0;
    ASSERT_TRUE(engine.Compile(path.expression, "x a"));
    const bool root = std::string_view(path.expression) == "x a /^";
    double worst = 0, library = 0, cbrt = 0;
    long double at = 0, atBase = 0;
    int count = 0;
    for (const auto& row : rows) {
      if (row.name != path.name) continue;
      ++count;
      SCOPED_TRACE(std::string(path.name) + " x = " + ExtendedToText(row.x) + ", a = " + ExtendedToText(row.a));
      engine.BindValues()[0] = row.x;
      engine.BindValues()[1] = row.a;
      long double value = 0;
      // If Run throws, value stays 0 and the remaining checks still go on, so one bad row does not
      // hide the others.
      EXPECT_NO_THROW(value = engine.Run());
      EXPECT_FALSE(engine.FError) << engine.ErrorMessageText();
      const double error = std::fabs(test::UlpError(value, row));
      EXPECT_LE(error, path.bound) << test::Describe(value) << " against " << test::Describe(row.y);
      // The comma operator makes all three assignments depend on the condition, so the printed
      // arguments belong to the worst error. A NaN error fails the EXPECT_LE above but never
      // becomes the worst.
      if (error > worst) worst = error, at = row.x, atBase = row.a;
      // The library's errors are printed for comparison and not asserted, so the test does not
      // depend on the quality of the platform's powl or cbrtl.
      library = std::max(library, std::fabs(test::UlpError(Library(row, root), row)));
      if (row.name == "root" && row.x == 3) cbrt = std::max(cbrt, std::fabs(test::UlpError(std::cbrt(row.a), row)));
    }
    // Guards against a path that passes because few or no rows carry its name.
    EXPECT_GT(count, 100) << path.name;
    std::printf("  %-9s %-44s %6.2f (x = %.6Lg, a = %.6Lg); powl %.2f", path.name, path.what, worst, at, atBase,
                library);
    if (std::string_view(path.name) == "root") std::printf(", cbrtl %.2f", cbrt);
    std::printf("\n");
  }
}

// ---- after an earlier fault --------------------------------------------------------

// An infinite or NaN operand left by an earlier overflow reaches the operator
// as exponent or base; the operator ends promptly and the run reports the
// overflow.
struct AfterFaultCase {
  const char* name;
  const char* expression;
};

void PrintTo(const AfterFaultCase& c, std::ostream* os) { *os << c.expression; }

class PowerAfterFault : public testing::TestWithParam<AfterFaultCase> {};

// The run goes on after the overflow, so the operator really receives the infinity or NaN.
// Overflow must be reported even in the rows where infinity times 0 is itself an invalid
// operation.
TEST_P(PowerAfterFault, ReportsTheEarlierOverflow) {
  const std::optional<Kind> fault = FaultOf(GetParam().expression);
  ASSERT_TRUE(fault.has_value()) << "no fault";
  EXPECT_EQ(*fault, Kind::Overflow);
}

// 1e3000 * 1e3000 exceeds the range and leaves infinity; a further "0 *" turns it into a NaN. A
// NaN bound by the caller, as in PowerFault, ends with InvalidOperation instead, because no
// overflow came before it.
INSTANTIATE_TEST_SUITE_P(Rows, PowerAfterFault,
                         testing::Values(AfterFaultCase{"InfiniteExponent", "1e3000 1e3000 * -2 ^"},
                                         AfterFaultCase{"NegativeInfiniteExponent", "1e3000 1e3000 * \xB1 -2 ^"},
                                         AfterFaultCase{"NaNExponent", "1e3000 1e3000 * 0 * -2 ^"},
                                         AfterFaultCase{"InfiniteBase", "3 1e3000 1e3000 * \xB1 ^"},
                                         AfterFaultCase{"NaNBase", "0.5 1e3000 1e3000 * 0 * ^"},
                                         AfterFaultCase{"RootInfiniteIndex", "1e3000 1e3000 * -2 /^"},
                                         AfterFaultCase{"RootNaNIndex", "1e3000 1e3000 * 0 * -2 /^"},
                                         AfterFaultCase{"RootNaNBase", "3 1e3000 1e3000 * 0 * /^"},
                                         AfterFaultCase{"RootInfiniteBase", "3 1e3000 1e3000 * /^"},
                                         AfterFaultCase{"OddRootInfiniteBase", "-3 1e3000 1e3000 * \xB1 /^"},
                                         AfterFaultCase{"FractionPowerInfiniteBase", "0.6 1e3000 1e3000 * \xB1 ^"}),
                         [](const testing::TestParamInfo<AfterFaultCase>& info) { return info.param.name; });

} // namespace
} // namespace polonaise
