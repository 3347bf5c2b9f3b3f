// The keyword catalogue: every keyword once, with an example that gives what
// it says, and docs/language.md showing the same table.
#include <polonaise/KeywordCatalogue.h>
#include <polonaise/Latin1.h>
#include <polonaise/Polonaise_inverse.h>
#include <polonaise/StringListUtil.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

using namespace polonaise;
using E = TPolonaise_inverse;

namespace {

// Catalogue text is UTF-8 while the engine looks words up in Latin-1, so each word is converted
// first. A word that Latin-1 cannot hold gives -1, as an unknown word does.
int IndexOf(std::string_view utf8Word) {
  std::string latin1;
  if (!Utf8ToLatin1(utf8Word, latin1)) return -1;
  return E::KeywordIndex(latin1);
}

TEST(KeywordCatalogue, HoldsEveryKeywordOnceWithItsArityInFamilyOrder) {
  std::set<int> seen;
  int family = 0;
  for (const TKeywordEntry& k : KeywordCatalogue()) {
    SCOPED_TRACE(std::string(k.Word));
    const int index = IndexOf(k.Word);
    // Rows 0 and 1 are the operand and reserved rows, so a real keyword starts at 2; this also
    // stops the test on -1, for an unknown word.
    ASSERT_GE(index, 2);
    EXPECT_TRUE(seen.insert(index).second) << "twice";
    // One-operand keywords are numbered before those with two, so a single boundary in the
    // numbering decides the arity.
    EXPECT_EQ(k.Operands, index > E::LastOneOperandKeyword ? 2 : 1);
    // Rendered opens a heading whenever the family changes, so a family split in two places would
    // get two headings.
    EXPECT_GE(static_cast<int>(k.Family), family) << "families in order";
    family = static_cast<int>(k.Family);
    EXPECT_FALSE(k.Description.empty());
    EXPECT_FALSE(FamilyName(k.Family).empty());
    EXPECT_EQ(k.Language, TWordLanguage::Standard);
    EXPECT_EQ(k.Results, 1);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(E::KeywordCount - 2)); // all but the operand and reserved rows
}

// One table: the keywords, then the extended words in opcode order, each
// tagged with its language; the two views are its two parts.
TEST(WordCatalogue, HoldsTheKeywordsThenTheExtendedWordsTaggedWithTheirLanguage) {
  const auto all = WordCatalogue();
  const auto keywords = KeywordCatalogue();
  const auto words = ExtendedWords();
  ASSERT_EQ(all.size(), keywords.size() + words.size());
  // Addresses are compared, not contents: a view holding a copy of the same words would fail.
  EXPECT_EQ(keywords.data(), all.data());
  EXPECT_EQ(words.data(), all.data() + keywords.size());
  ASSERT_EQ(words.size(), static_cast<std::size_t>(E::ExtendedWordCount));
  for (std::size_t i = 0; i < words.size(); ++i) {
    const TKeywordEntry& w = words[i];
    SCOPED_TRACE(std::string(w.Word));
    EXPECT_EQ(w.Language, TWordLanguage::Extended);
    EXPECT_EQ(w.Family, TKeywordFamily::ExtendedLanguage);
    // A word's position in this part gives its index, so moving a row without moving its opcode
    // breaks the match.
    EXPECT_EQ(E::KeywordIndex(w.Word, E::TLanguage::Extended), E::KeywordCount + static_cast<int>(i));
    EXPECT_EQ(E::KeywordIndex(w.Word), -1);
  }
  EXPECT_EQ(FamilyName(TKeywordFamily::ExtendedLanguage), "Langage \u00e9tendu");
}

// Runs each example without variables and compares the engine's result text with the one in the
// table. Indexes are compared rather than spellings, so another spelling that maps to the same
// keyword counts as a use.
TEST(KeywordCatalogue, ExamplesUseTheirKeywordAndGiveTheResultShown) {
  for (const TKeywordEntry& k : KeywordCatalogue()) {
    SCOPED_TRACE(std::string(k.Example));
    std::string expression;
    ASSERT_TRUE(Utf8ToLatin1(k.Example, expression));
    bool uses = false;
    TokenReader reader(expression);
    for (std::string_view token; reader.Next(token);) uses |= E::KeywordIndex(token) == IndexOf(k.Word);
    EXPECT_TRUE(uses);
    E engine;
    engine.FRaiseLevel = 0;
    std::string result;
    // When compilation fails, nothing is evaluated and the check of FError below reports the
    // engine's message.
    if (engine.Compile(expression, "")) engine.Evaluate("", result);
    EXPECT_FALSE(engine.FError) << engine.ErrorMessageText();
    EXPECT_EQ(result, k.Result);
  }
}

// A bare bar would end a cell of the Markdown table, so "a|b" becomes "a\|b".
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

// The catalogue as docs/language.md shows it.
std::string Rendered() {
  std::string out = "<!-- Generated from the keyword catalogue (src/engine/WordTable.h): edit it there, then\n"
                    "     run build/tests/KeywordCatalogue_test with POLONAISE_WRITE_DOCS=1 to write this part. -->\n";
  // The value-initialized family may equal the first entry's, so this flag forces the first
  // heading.
  bool first = true;
  TKeywordFamily family{};
  for (const TKeywordEntry& k : KeywordCatalogue()) {
    if (first || k.Family != family) {
      family = k.Family;
      out += "\n### " + std::string(FamilyName(family)) + "\n\n";
      out += "| Mot-cl\u00e9 | Op\u00e9randes | Description | Exemple | R\u00e9sultat |\n|---|---|---|---|---|\n";
      first = false;
    }
    out += "| `" + std::string(k.Word) + "` | " + std::to_string(k.Operands) + " | " + Escaped(k.Description) + " | `" +
           std::string(k.Example) + "` | " + std::string(k.Result) + " |\n";
  }
  // The closing marker, newline included, must match the text that the guide test searches for,
  // since that test compares both markers too.
  return out + "\n<!-- End of the generated catalogue. -->\n";
}

// Compares only the part between the two markers, markers included, and leaves the rest of the
// guide alone. Binary mode keeps line endings as they are in the file, so the comparison is byte
// for byte.
TEST(KeywordCatalogue, IsWhatTheLanguageGuideShows) {
  const std::string path = POLONAISE_SOURCE_DIR "/docs/language.md";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string doc = buffer.str();
  const std::string begin = "<!-- Generated from the keyword catalogue";
  const std::string end = "<!-- End of the generated catalogue. -->\n";
  const std::size_t from = doc.find(begin);
  const std::size_t to = doc.find(end);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  // The end marker has 41 characters: with from at 100 and to at 900, shown is the 841 characters
  // from 100 to 940.
  const std::string shown = doc.substr(from, to + end.size() - from);
  const std::string wanted = Rendered();
  // Only the variable's presence counts, whatever its value. After writing, the test reports
  // itself skipped, not passed; without the variable, a difference fails below.
  if (shown != wanted && std::getenv("POLONAISE_WRITE_DOCS")) {
    doc.replace(from, shown.size(), wanted);
    std::ofstream(path, std::ios::binary) << doc;
    GTEST_SKIP() << "written: " << path;
  }
  EXPECT_EQ(shown, wanted) << "docs/language.md differs from the catalogue: run this test with POLONAISE_WRITE_DOCS=1";
}

} // namespace
