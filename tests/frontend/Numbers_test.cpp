// The front ends' number texts: the engine's digits, the decimal comma both
// ways, blanks around a value, whatever the process locale.
#include "frontend/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <polonaise/FloatingPointFault.h>

namespace {

using frontend::NumberText;
using frontend::ReadNumber;
using frontend::ReadValue;
using frontend::TryReadValue;
using frontend::WriteNumber;

// With digits at 0 the writer uses its own default, which the row for 1/3 shows to be 15 digits.
struct WriteCase {
  const char* name;
  polonaise::TExtended value;
  int digits;
  bool comma;
  const char* text;
};

class Write : public testing::TestWithParam<WriteCase> {};

TEST_P(Write, GivesTheTextOfTheDigitsAsked) {
  const WriteCase& c = GetParam();
  EXPECT_EQ(NumberText(c.value, c.comma, c.digits), c.text);
  // The string starts non-empty and longer than the results, to show that WriteNumber replaces its
  // content rather than appending or leaving a tail.
  std::string out = "a longer text, replaced";
  WriteNumber(c.value, c.digits, c.comma, out);
  EXPECT_EQ(out, c.text);
}

// The comma takes the place of the point only where one is written: 42 and INF come out the same
// with the option on.
INSTANTIATE_TEST_SUITE_P(
    Rows, Write,
    testing::Values(WriteCase{"Point", 1.5L, 0, false, "1.5"}, WriteCase{"Comma", 1.5L, 0, true, "1,5"},
                    WriteCase{"FifteenDigits", 1.0L / 3, 0, false, "0.333333333333333"},
                    WriteCase{"TwentyOneDigitsWithComma", 1.0L / 3, 21, true, "0,333333333333333333342"},
                    WriteCase{"SeventeenDigits", 2.0L / 3, 17, false, "0.66666666666666667"},
                    WriteCase{"ExponentWithComma", -1.5e20L, 0, true, "-1,5E20"},
                    WriteCase{"WholeNumberHasNoComma", 42.0L, 0, true, "42"},
                    WriteCase{"Infinity", std::numeric_limits<polonaise::TExtended>::infinity(), 0, true, "INF"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// One text is tried with both readers, since they differ in the blanks they accept. The value
// counts only for a reader whose expected position is 0.
struct ReadCase {
  const char* name;
  const char* text;
  bool comma;
  int exact;  // ReadNumber: 0 or the position rejected
  int blanks; // ReadValue: 0 or the position rejected
  polonaise::TExtended value;
};

class Read : public testing::TestWithParam<ReadCase> {};

TEST_P(Read, AcceptsOrNamesTheFirstWrongCharacter) {
  const ReadCase& c = GetParam();
  // No row expects 7, so a reader that reports success without storing a value fails the
  // comparison.
  polonaise::TExtended v = 7;
  EXPECT_EQ(ReadNumber(c.text, c.comma, v), c.exact);
  if (c.exact == 0) {
    EXPECT_EQ(v, c.value);
  }
  v = 7;
  EXPECT_EQ(ReadValue(c.text, c.comma, v), c.blanks);
  if (c.blanks == 0) {
    EXPECT_EQ(v, c.value);
  }
  v = 7;
  // TryReadValue must accept exactly the texts for which ReadValue returns 0.
  EXPECT_EQ(TryReadValue(c.text, c.comma, v), c.blanks == 0);
  if (c.blanks == 0) {
    EXPECT_EQ(v, c.value);
  }
}

// Positions count from 1: in "1,5,0" the second comma is the fourth character. ReadNumber takes
// leading spaces but no tab and nothing after the number, while ReadValue skips blanks on both
// sides and counts from the first character after them. In " \t1x" both therefore answer 2,
// ReadNumber for the tab and ReadValue for the x.
INSTANTIATE_TEST_SUITE_P(Rows, Read,
                         testing::Values(ReadCase{"Point", "1.5", false, 0, 0, 1.5L},
                                         ReadCase{"CommaRead", "1,5", true, 0, 0, 1.5L},
                                         ReadCase{"CommaRefusedWithoutTheOption", "1,5", false, 2, 2, 0},
                                         ReadCase{"PointStillReadWithTheComma", "-2.25", true, 0, 0, -2.25L},
                                         ReadCase{"CommaInTheExponent", "1,5E3", true, 0, 0, 1500.0L},
                                         ReadCase{"TwoCommas", "1,5,0", true, 4, 4, 0},
                                         ReadCase{"LeadingSpaces", "  3", false, 0, 0, 3.0L},
                                         ReadCase{"TrailingBlanksOnlyAround", "3 \t\r\n", false, 2, 0, 3.0L},
                                         ReadCase{"TabsAround", "\t0,25\t", true, 1, 0, 0.25L},
                                         ReadCase{"PositionAfterTheBlanks", " \t1x", false, 2, 2, 0},
                                         ReadCase{"Word", "abc", false, 1, 1, 0}),
                         [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(Read, NoNumberIsNoValue) {
  polonaise::TExtended v = 0;
  for (const char* text : {"", " ", "\t\r\n"}) EXPECT_FALSE(TryReadValue(text, true, v)) << '"' << text << '"';
}

// The largest extended value is about 1.19e4932. The two readers that return a position throw
// beyond it, as a position could not describe the failure; TryReadValue turns the same case into
// false.
TEST(Read, BeyondTheExtendedRangeThrowsUnlessAsked) {
  polonaise::TExtended v = 0;
  EXPECT_THROW(ReadNumber("1e5000", false, v), polonaise::FloatingPointFault);
  EXPECT_THROW(ReadValue(" -1,5e5000 ", true, v), polonaise::FloatingPointFault);
  EXPECT_FALSE(TryReadValue("1,5e5000", true, v));
}

TEST(Read, WrittenTextReadsBackTheSameValue) {
  for (const bool comma : {false, true}) {
    // 1/7 lies between 2^-3 and 2^-2, where neighbouring values with a 64-bit significand are
    // 2^-66 apart. Its neighbour checks that the text keeps even the last bit, for which 21
    // significant digits are enough.
    const polonaise::TExtended value = polonaise::TExtended(1) / 7 + 0x1p-66L; // one ulp above 1/7
    polonaise::TExtended back = 0;
    ASSERT_TRUE(TryReadValue(NumberText(value, comma, 21), comma, back));
    EXPECT_EQ(back, value);
  }
}

} // namespace
