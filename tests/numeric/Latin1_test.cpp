/*
 * Checks that Latin-1 text survives the trip to UTF-8 and back, and that UTF-8 that is malformed
 * or has no Latin-1 form makes the conversion return false.
 */
#include <polonaise/Latin1.h>

#include <gtest/gtest.h>

#include <string>

using namespace polonaise;

namespace {

TEST(Latin1, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  std::string back;
  ASSERT_TRUE(Utf8ToLatin1(Latin1ToUtf8(all), back));
  EXPECT_EQ(back, all);
  // Fixed bytes pin the encoding itself, which a round trip with two matching errors would miss.
  EXPECT_EQ(Latin1ToUtf8("\xB1 \xE9"), "\xC2\xB1 \xC3\xA9");
}

// C1 BF would decode to 7F, which has a one-byte form, so it is refused.
struct RefuseCase {
  const char* name;
  std::string utf8;
};

class Utf8Refused : public testing::TestWithParam<RefuseCase> {};

TEST_P(Utf8Refused, IsNeverSilentlyReplaced) {
  std::string out;
  EXPECT_FALSE(Utf8ToLatin1(GetParam().utf8, out));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Utf8Refused,
    testing::Values(RefuseCase{"EuroSign", "1 \xE2\x82\xAC"}, RefuseCase{"Emoji", "\xF0\x9F\x98\x80"},
                    RefuseCase{"TruncatedSequence", "\xC3"}, RefuseCase{"BareContinuation", "\xA9"},
                    RefuseCase{"OverlongAscii", "\xC1\xBF"}, RefuseCase{"BadContinuation", "\xC3\x41"}),
    [](const testing::TestParamInfo<RefuseCase>& info) { return info.param.name; });

} // namespace
