// Text to extended real and back, with "." whatever the process locale.
#include <polonaise/NumberText.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale.h>
#include <random>
#include <string>

#include <polonaise/FloatingPointFault.h>

#include "numeric/NumberText_digits.h"

using namespace polonaise;

namespace {

// A text that has to be read and its value; the literals are extended reals, so they are not
// rounded to double first.
struct ReadCase {
  const char* name;
  std::string text;
  long double value; // compared bit for bit
};

class ReadAccepted : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadAccepted, ReadsTheCorrectlyRoundedValue) {
  const ReadCase& c = GetParam();
  // A value no row expects, so that an output left untouched shows up.
  long double v = 42;
  // The return value is 0 on success and otherwise the position of the rejected character.
  ASSERT_EQ(TextToExtended(c.text, v), 0);
  EXPECT_EQ(v, c.value);
  // 0 and -0 compare equal, so the sign is checked on its own: "-0" and "-.e1" have to give -0.
  EXPECT_EQ(std::signbit(v), std::signbit(c.value));
}

// A mantissa without digits counts as zero, so "." and "e5" are accepted. Values too small for a
// subnormal become 0 without a fault, even when the exponent itself is too long for an integer.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadAccepted,
    testing::Values(
        ReadCase{"Integer", "12", 12}, ReadCase{"PlusSign", "+5", 5}, ReadCase{"NegativeFraction", "-0.25", -0.25L},
        ReadCase{"NoIntegerPart", ".5", 0.5L}, ReadCase{"NoFractionDigits", "5.", 5}, ReadCase{"Exponent", "1E3", 1000},
        ReadCase{"SmallExponent", "2.5e-7", 2.5e-7L}, ReadCase{"LonePoint", ".", 0}, ReadCase{"ExponentOnly", "e5", 0},
        ReadCase{"SignedEmptyMantissa", "-.e1", -0.0L}, ReadCase{"NegativeZero", "-0", -0.0L},
        ReadCase{"LeadingBlanks", "   7", 7}, ReadCase{"ExponentPlus", "1e+2", 100}, ReadCase{"OneTenth", "0.1", 0.1L},
        ReadCase{"ThirdCorrectlyRounded", "0.333333333333333333333333333333", 1.0L / 3.0L},
        ReadCase{"Largest", "1.18973149535723176502e4932", LDBL_MAX},
        ReadCase{"SmallestNormal", "3.36210314311209350626e-4932", LDBL_MIN},
        ReadCase{"Subnormal", "3.64519953188247460253e-4951", std::numeric_limits<long double>::denorm_min()},
        ReadCase{"BelowSubnormals", "1e-5000", 0}, ReadCase{"LongExponent", "1e-99999999999999999999", 0},
        ReadCase{"ManyDigits", "00000000000000000000000000000000000000001.5", 1.5L},
        ReadCase{"SixtyFourBitInteger", "18446744073709551615", 18446744073709551615.0L}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// The position may lie one past the end when the text stops too early: "1e" lacks its exponent
// digits and gives 3, two blanks give 3, and the empty text gives 1.
struct RejectCase {
  const char* name;
  std::string text;
  int position; // 1-based, of the first rejected character
};

class ReadRejected : public testing::TestWithParam<RejectCase> {};

TEST_P(ReadRejected, ReportsThePositionOfTheFirstRejectedCharacter) {
  const RejectCase& c = GetParam();
  long double v = 42;
  EXPECT_EQ(TextToExtended(c.text, v), c.position);
  // A rejected text sets the value to 0 instead of leaving the 42.
  EXPECT_EQ(v, 0.0L);
}

// The string with a NUL inside needs its length, 3, as the constructor would otherwise stop at the
// NUL. Its literal is in two pieces because \0 followed by 2 would be read as one octal escape.
INSTANTIATE_TEST_SUITE_P(Rows, ReadRejected,
                         testing::Values(RejectCase{"Empty", "", 1}, RejectCase{"BlanksOnly", "  ", 3},
                                         RejectCase{"SignAlone", "-", 2}, RejectCase{"PlusAlone", "+", 2},
                                         RejectCase{"DecimalComma", "1,5", 2}, RejectCase{"SecondPoint", "1.2.3", 4},
                                         RejectCase{"TrailingBlank", "1 ", 2}, RejectCase{"LeadingTab", "\t1", 1},
                                         RejectCase{"Letter", "1x", 2}, RejectCase{"Hex", "$10", 1},
                                         RejectCase{"HexC", "0x10", 2}, RejectCase{"ExponentWithoutDigits", "1e", 3},
                                         RejectCase{"ExponentSignOnly", "1e+", 4}, RejectCase{"TrailingSign", "5-", 2},
                                         RejectCase{"DoubleSign", "+-1", 2}, RejectCase{"Infinity", "inf", 1},
                                         RejectCase{"NotANumber", "nan", 1}, RejectCase{"Latin1Letter", "1\xE9", 2},
                                         RejectCase{"NulInside",
                                                    std::string("1\0"
                                                                "2",
                                                                3),
                                                    2}),
                         [](const testing::TestParamInfo<RejectCase>& info) { return info.param.name; });

TEST(ReadOverflow, RaisesTheOverflowFault) {
  // The first text is just above the largest extended real, about 1.19e4932. Overflow is thrown
  // for both signs and not reported as a position, because the text itself is well formed.
  for (const char* text : {"1.2e4932", "-1e5000", "1e99999999999999999999"}) {
    long double v;
    try {
      TextToExtended(text, v);
      // Reached when the call returns, that is, when no fault was raised.
      ADD_FAILURE() << text;
    } catch (const FloatingPointFault& f) {
      EXPECT_EQ(f.kind(), FloatingPointFault::Kind::Overflow) << text;
    }
  }
}

TEST(Read, DoesNotReadPastTheView) {
  const std::string text = "12345";
  long double v;
  // The view ends after "12", but the characters behind it are digits as well, so a reader that
  // looks for a terminator would return 12345.
  ASSERT_EQ(TextToExtended(std::string_view(text).substr(0, 2), v), 0);
  EXPECT_EQ(v, 12);
  const std::string longText(300, '1');
  ASSERT_EQ(TextToExtended(std::string_view(longText).substr(0, 200), v), 0);
  // 200 ones make 1.11...e199, so the quotient is 1.11...; reading all 300 would make it 1e100
  // times larger.
  EXPECT_NEAR(static_cast<double>(v / 1e199L), 1.1111111111111111, 1e-15);
}

// Whatever path a number takes inside, it reads exactly as the C library's
// correctly rounded reader does in the C locale.
TEST(Read, AgreesWithTheCLibraryBitForBit) {
  // An explicit C locale keeps the expected value independent of the locale the process runs
  // under.
  const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937_64 random(20261215);
  for (int i = 0; i < 200000; ++i) {
    std::string text = random() % 4 == 0 ? "-" : "";
    // Up to 21 digits on each side, more than the 19 to 20 a 64-bit integer holds, so both short
    // and long mantissas occur.
    const int intDigits = static_cast<int>(random() % 22), fracDigits = static_cast<int>(random() % 22);
    for (int d = 0; d < intDigits; ++d) text += static_cast<char>('0' + random() % 10);
    if (fracDigits > 0 || intDigits == 0) text += '.';
    // The second condition adds one digit when both counts are 0; the text would otherwise be a
    // lone point.
    for (int d = 0; d < fracDigits || (intDigits == 0 && d == 0); ++d) text += static_cast<char>('0' + random() % 10);
    // Half of the texts get an exponent, from -40 to 39.
    if (random() % 2) text.append("e").append(std::to_string(static_cast<int>(random() % 80) - 40));
    long double ours;
    ASSERT_EQ(TextToExtended(text, ours), 0) << text;
    const long double theirs = strtold_l(text.c_str(), nullptr, c);
    // An x87 extended real has 10 bytes of value; the rest of a long double is padding and may
    // differ.
    ASSERT_EQ(std::memcmp(&ours, &theirs, 10), 0) << text;
  }
  freelocale(c);
}

struct WriteCase {
  const char* name;
  long double value;
  std::string text;
};

class Write : public testing::TestWithParam<WriteCase> {};

TEST_P(Write, FormatsFifteenSignificantDigits) { EXPECT_EQ(ExtendedToText(GetParam().value), GetParam().text); }

// Up to 15 digits before the point are written in full, so 999999999999999.5 rounds to 1E15 and
// changes form. Rounding goes through 18 digits: 0.1234567890123454999999 becomes ...345500 and
// then ...346, where a single rounding would give ...345. Subnormals are written as 0, and the
// sign of a zero or NaN is dropped.
INSTANTIATE_TEST_SUITE_P(
    Rows, Write,
    testing::Values(WriteCase{"Integer", 18, "18"}, WriteCase{"Hundred", 100, "100"}, WriteCase{"Half", 0.5L, "0.5"},
                    WriteCase{"Third", 1.0L / 3.0L, "0.333333333333333"},
                    WriteCase{"TwoThirds", 2.0L / 3.0L, "0.666666666666667"},
                    WriteCase{"NegativeSmall", -2.5e-7L, "-2.5E-7"}, WriteCase{"SmallestFixed", 0.0001L, "0.0001"},
                    WriteCase{"LargestExponentForm", 0.00001L, "1E-5"},
                    WriteCase{"FifteenDigits", 123456789012345.0L, "123456789012345"},
                    WriteCase{"SixteenDigits", 1234567890123456.0L, "1.23456789012346E15"},
                    WriteCase{"TenToFifteen", 1e15L, "1E15"}, WriteCase{"TenToHundred", 1e100L, "1E100"},
                    WriteCase{"NegativeZero", -0.0L, "0"}, WriteCase{"Zero", 0.0L, "0"},
                    WriteCase{"Subnormal", std::numeric_limits<long double>::denorm_min(), "0"},
                    WriteCase{"SmallestNormal", LDBL_MIN, "3.36210314311209E-4932"},
                    WriteCase{"Largest", LDBL_MAX, "1.18973149535723E4932"},
                    WriteCase{"CarryOutOfFirstDigit", 0.99999999999999995L, "1"},
                    WriteCase{"CarryRaisesExponentForm", 999999999999999.5L, "1E15"},
                    WriteCase{"RoundsTwiceEighteenThenFifteen", 0.1234567890123454999999L, "0.123456789012346"},
                    WriteCase{"SixteenthDigitBelowFive", 0.1234567890123454L, "0.123456789012345"},
                    WriteCase{"FixedWithFraction", 1234.5L, "1234.5"},
                    WriteCase{"FillsZeros", 1.5e14L, "150000000000000"}, WriteCase{"NegativeFixed", -0.001L, "-0.001"},
                    WriteCase{"Infinity", std::numeric_limits<long double>::infinity(), "INF"},
                    WriteCase{"NegativeInfinity", -std::numeric_limits<long double>::infinity(), "-INF"},
                    WriteCase{"NotANumber", -std::numeric_limits<long double>::quiet_NaN(), "NAN"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// A value, the number of significant digits asked for and the text expected.
struct DigitsCase {
  const char* name;
  long double value;
  int digits;
  std::string text;
};

class WriteDigits : public testing::TestWithParam<DigitsCase> {};

TEST_P(WriteDigits, RoundsCorrectlyToTheDigitsAsked) {
  EXPECT_EQ(ExtendedToDigitsText(GetParam().value, GetParam().digits), GetParam().text);
}

// Unlike ExtendedToText, this rounds once and writes subnormals out. The digits asked also set
// where the exponent form begins: 1e20 has 21 digits and stays fixed at 21, while 1e21 does not.
// Requests are held between 1 and 21, so 0 digits turn 1234 into 1000 and 30 digits give the text
// of 21.
INSTANTIATE_TEST_SUITE_P(
    Rows, WriteDigits,
    testing::Values(DigitsCase{"ThirdAt21", 1.0L / 3.0L, 21, "0.333333333333333333342"},
                    DigitsCase{"ThirdAt15", 1.0L / 3.0L, 15, "0.333333333333333"},
                    DigitsCase{"TwoThirdsAt18", 2.0L / 3.0L, 18, "0.666666666666666667"},
                    DigitsCase{"TrailingZerosDropped", 0.5L, 21, "0.5"}, DigitsCase{"Integer", 18, 21, "18"},
                    // Correct rounding where the 15-digit rule rounds twice.
                    DigitsCase{"OnceNotTwice", 0.1234567890123454996L, 15, "0.123456789012345"},
                    DigitsCase{"FixedUpToTheDigits", 1e20L, 21, "100000000000000000000"},
                    DigitsCase{"ExponentBeyondThem", 1e21L, 21, "1E21"},
                    DigitsCase{"ExponentBeyondFifteen", 1e16L, 15, "1E16"},
                    DigitsCase{"Negative", -2.5e-7L, 17, "-2.5E-7"}, DigitsCase{"SmallFixed", -0.001L, 17, "-0.001"},
                    DigitsCase{"CarryOutOfFirstDigit", 0.99999999999999999999L, 16, "1"},
                    DigitsCase{"Largest", LDBL_MAX, 21, "1.18973149535723176502E4932"},
                    DigitsCase{"SubnormalWritten", std::numeric_limits<long double>::denorm_min(), 21,
                               "3.64519953188247460253E-4951"},
                    DigitsCase{"Zero", -0.0L, 21, "0"}, DigitsCase{"ClampedBelow", 1234.0L, 0, "1000"},
                    DigitsCase{"ClampedAbove", 1.0L / 3.0L, 30, "0.333333333333333333342"},
                    DigitsCase{"Infinity", std::numeric_limits<long double>::infinity(), 21, "INF"}),
    [](const testing::TestParamInfo<DigitsCase>& info) { return info.param.name; });

// 21 significant digits tell every extended real apart: each reads back to
// the very value written, subnormals included.
TEST(RoundTrip, TwentyOneDigitsReadBackToTheSameValue) {
  std::mt19937_64 random(21);
  for (int i = 0; i < 100000; ++i) {
    // Setting the top bit makes m a full 64-bit significand; one value in fifty keeps its random
    // top bit.
    const std::uint64_t m = random() | (i % 50 == 0 ? 0 : 1ull << 63);
    const int e = static_cast<int>(random() % 32000) - 16000;
    // With its top bit set, m lies between 2^63 and 2^64, so subtracting 63 puts v between 2^e and
    // 2^(e + 1).
    long double v = std::ldexp(static_cast<long double>(m), e - 63);
    if (i % 50 == 0)
      v = std::ldexp(static_cast<long double>(m), -16445 + static_cast<int>(random() % 60)); // subnormals
    if (random() & 1) v = -v;
    // Infinity has no digits to read back, and -0 is written as "0", so its sign could not survive
    // the comparison of bytes.
    if (v == 0 || !std::isfinite(v)) continue;
    const std::string text = ExtendedToDigitsText(v, 21);
    long double back;
    ASSERT_EQ(TextToExtended(text, back), 0) << text;
    ASSERT_EQ(std::memcmp(&back, &v, 10), 0) << text;
  }
}

// The fast way to the 18 leading digits agrees with the exact expansion
// wherever it answers, over the whole range and at powers of ten.
TEST(LeadingDigits, FastPathAgreesWithExactExpansion) {
  std::mt19937_64 random(7);
  int answered = 0;
  // Takes positive values. The macros inside leave the lambda and not the test, so later values
  // are still checked after a failure.
  auto check = [&](long double v) {
    char fast[18], exact[18];
    int fastE = 0, exactE = 0;
    detail::LeadingDigitsExact(v, exact, exactE);
    // The fast way may decline by returning false, and then there is nothing to compare.
    if (!detail::LeadingDigitsFast(v, fast, fastE)) return;
    ++answered;
    // The buffers hold 18 digits without a terminator, hence the explicit length.
    ASSERT_EQ(std::string(fast, 18), std::string(exact, 18)) << ExtendedToText(v);
    ASSERT_EQ(fastE, exactE) << ExtendedToText(v);
  };
  for (int i = 0; i < 300000; ++i) {
    // Random significand, exponent spread over the range the fast path covers and beyond.
    const std::uint64_t m = random() | (1ull << 63);
    // Binary exponents from -220 to 219, roughly 1e-66 to 1e66.
    const int e = static_cast<int>(random() % 440) - 220;
    check(std::ldexp(static_cast<long double>(m), e - 63));
  }
  for (int k = -40; k <= 70; ++k) {
    const long double p = std::pow(10.0L, k);
    check(p);
    // Just below a power of ten the leading digits are nines and the decimal exponent is one
    // lower, so rounding to 18 digits can carry into a new digit.
    check(std::nextafter(p, 0.0L));
    check(std::nextafter(p, 2 * p));
  }
  for (long double h = 0.5L; h < 1e18L; h = h * 10 + 5) check(h); // decimal halves
  // Without this, a fast way that declined everything would pass.
  EXPECT_GT(answered, 200000);
}

// A written result reads back as the number it shows.
TEST(RoundTrip, WrittenTextReadsBackWithinFifteenDigits) {
  long double x = 1.234567L;
  for (int i = 0; i < 2000; ++i) {
    // Each step flips the sign and adds about seven decimal places to the magnitude, so the values
    // sweep up to 1e4000 in some 560 steps. The next line then restarts the sweep from another
    // small value, well before overflow.
    x = x * -1.37e7L + 0.1L;
    if (std::fabs(x) > 1e4000L || std::fabs(x) < 1e-4000L) x = 0.777L * (i + 1);
    const std::string text = ExtendedToText(x);
    long double back;
    ASSERT_EQ(TextToExtended(text, back), 0) << text;
    // Half a unit in the fifteenth digit weighs most when the digits start with 1: 5e-15 of the
    // value.
    EXPECT_LE(std::fabs(back - x), std::fabs(x) * 5e-15L) << text;
    // Writing the value read back gives the same text again, so repeated trips do not drift.
    EXPECT_EQ(ExtendedToText(back), text);
  }
}

} // namespace
