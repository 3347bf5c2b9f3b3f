/*
 * Checks how text is cut into lines and tokens, and how entries are compared without regard to
 * case. Items and Split turn a list into a plain vector, so that a whole result is compared at
 * once. The same blank-separated texts also go through TokenReader and CountTokens, which must
 * agree with the list. Last come the lookup and the case folding, checked over every byte value.
 */
#include <polonaise/StringListUtil.h>

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace polonaise;

namespace {

std::vector<std::string> Items(const TStringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

std::vector<std::string> Split(const std::string& separator, const std::string& text) {
  trimstringlist list(separator);
  list.SetSeparatedText(text);
  return Items(list);
}

using V = std::vector<std::string>;

struct SplitCase {
  const char* name;
  std::string separator;
  std::string text;
  V tokens;
};

class SeparatedText : public testing::TestWithParam<SplitCase> {};

TEST_P(SeparatedText, YieldsTokens) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(Split(c.separator, c.text), c.tokens);
  // TokenReader takes no separator, so only the rows cut at a blank can be compared with it.
  if (c.separator == " ") {
    // The engine's reader makes the same tokens without copying.
    V viewTokens;
    // The reader hands out views, so each token is copied into a string before it is compared.
    TokenReader reader(c.text);
    std::string_view token;
    while (reader.Next(token)) viewTokens.emplace_back(token);
    EXPECT_EQ(viewTokens, c.tokens);
    EXPECT_EQ(CountTokens(c.text), c.tokens.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SeparatedText,
                         testing::Values(SplitCase{"Empty", " ", "", {}}, SplitCase{"BlanksOnly", " ", "    ", {}},
                                         SplitCase{"RepeatedBlanks", " ", "  6   y 2  ", {"6", "y", "2"}},
                                         SplitCase{"TabIsOrdinary", " ", "1\t2", {"1\t2"}},
                                         SplitCase{"LineBreaksSeparate", " ", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
                                         SplitCase{"LfCrMakesEmptyLineDropped", " ", "a\n\rb", {"a", "b"}},
                                         SplitCase{"NulEndsText", " ", std::string("a b\0c d", 7), {"a", "b"}},
                                         SplitCase{"SeparatorIgnoresCase", "ab", "xABy", {"x", "y"}},
                                         SplitCase{"SeparatorsDoNotOverlap", "aa", "xaaay", {"x", "ay"}},
                                         SplitCase{"EmptySeparatorSplitsLinesOnly", "", "6 y\r\nz", {"6 y", "z"}},
                                         SplitCase{"Latin1Bytes", " ", "\xB1 \xE9t\xE9", {"\xB1", "\xE9t\xE9"}}),
                         [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// CountTokens reads eight bytes at a time: random texts of every length up to
// five words, of breaks, NULs and bytes that differ from a break by one bit
// (tab, 0xA0 and 0x8A: blank and LF with the high bit), against the reader.
TEST(CountTokens, CountsWhatTheReaderReads) {
  // The fixed seed gives the same texts on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  const char bytes[] = {' ', '\r', '\n', 'a', '\0', '\t', '\xA0', '\x8A', '!', '\x0D' + 0x20};
  for (int k = 0; k < 20000; ++k) {
    std::string text(random() % 41, ' ');
    // Three rounds out of four draw from the first four bytes only, the three breaks and 'a'. A
    // NUL ends the text, so drawing it every time would leave few long texts to count.
    for (char& c : text) c = bytes[random() % (k % 4 == 0 ? std::size(bytes) : 4)];
    TokenReader reader(text);
    std::size_t count = 0;
    for (std::string_view token; reader.Next(token);) ++count;
    ASSERT_EQ(CountTokens(text), count) << testing::PrintToString(text);
  }
}

TEST(StringList, LoadsLinesWithTheirBreakRules) {
  TStringList list;
  // CR LF is one break, but LF CR is two, which gives the empty line between "d" and "e". The
  // final LF ends "e" without adding another line.
  list.SetText("a\r\nb\rc\nd\n\re\n");
  EXPECT_EQ(Items(list), (V{"a", "b", "c", "d", "", "e"}));
  list.SetText("");
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, IndexOfFindsFirstMatchIgnoringCase) {
  TStringList list;
  list.Add("x");
  list.Add("y");
  list.Add("X");
  list.Add("\xC9t\xE9"); // "Été"
  EXPECT_EQ(list.IndexOf("x"), 0);
  EXPECT_EQ(list.IndexOf("Y"), 1);
  EXPECT_EQ(list.IndexOf("z"), -1);
  EXPECT_EQ(list.IndexOf("\xE9T\xC9"), 3);
}

TEST(StringList, DuplicatesStay) {
  TStringList list;
  list.Add("a");
  list.Add("a");
  EXPECT_EQ(list.Count(), 2);
}

TEST(FoldCase, FoldsAsciiAndLatin1LettersOnly) {
  for (int c = 0; c < 256; ++c) {
    const auto u = static_cast<unsigned char>(c);
    const bool upperAscii = c >= 'A' && c <= 'Z';
    // 0xD7 is the multiplication sign, and adding 0x20 to it would give the division sign. 0xDF,
    // the sharp s, lies just past the range and stays as it is.
    const bool upperLatin1 = c >= 0xC0 && c <= 0xDE && c != 0xD7;
    EXPECT_EQ(FoldCase(u), (upperAscii || upperLatin1) ? c + 0x20 : c) << c;
  }
  EXPECT_FALSE(SameText("\xD7", "\xF7")); // multiplication and division signs
  EXPECT_FALSE(SameText("ab", "abc"));
}

} // namespace
