// The compiler's hash indexes under crafted texts: texts chosen so that their
// hashes under this process's own key fall together (an attacker who knew the
// key) still leave every lookup short, and every text is found.
#include "engine/FoldedIndex.h"

#include <polonaise/Polonaise_inverse.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace polonaise;

namespace {

constexpr std::size_t kCount = 3000;
constexpr std::uint32_t kTableMask = 8191; // the table of an index expecting kCount keys

// kCount texts Prefix<i> whose hashes under Key fall into the first 16 slots:
// one cluster, which linear probing would walk for every insertion.
std::vector<std::string> Colliding(const HashKey& Key, const std::string& Prefix) {
  std::vector<std::string> texts;
  for (unsigned long i = 0; texts.size() < kCount; ++i) {
    std::string t = Prefix;
    t += std::to_string(i);
    if ((static_cast<std::uint32_t>(FoldedSipHash(Key, t)) & kTableMask) < 16) texts.push_back(std::move(t));
  }
  return texts;
}

TEST(FoldedIndex, CraftedCollisionsStayShortAndAreFound) {
  struct Case {
    const char* name;
    HashKey key;
    bool rekeys; // the crafted cluster is one under the index's key
  };
  const Case cases[] = {{"AgainstThisProcessKey", ProcessHashKey(), true},
                        {"AgainstAGuessedKey", HashKey{0, 0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> texts = Colliding(c.key, "k");
    FoldedIndex index(kCount);
    for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(index.FindOrInsert(texts[i], static_cast<int>(i)), -1);
    EXPECT_EQ(index.Rekeyed() > 0, c.rekeys);
    EXPECT_LT(index.LongestProbe(), 100u);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(index.Find(texts[i]), static_cast<int>(i));
      std::string upper = texts[i];
      upper[0] = 'K'; // the same text in another case: found, and the first stays
      EXPECT_EQ(index.FindOrInsert(upper, -5), static_cast<int>(i));
    }
    EXPECT_EQ(index.Find("k-none"), -1);
  }
}

TEST(FoldedIndex, OrdinaryTextsKeepTheProcessKey) {
  std::vector<std::string> texts; // the index holds views: the texts outlive it
  for (int i = 0; i < 200000; ++i) texts.push_back(std::to_string(i));
  FoldedIndex index;
  for (int i = 0; i < 200000; ++i) index.FindOrInsert(texts[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(index.Rekeyed(), 0);
  EXPECT_EQ(index.Find("199999"), 199999);
}

// The same cluster as constants and as variable names of one expression: the
// compiler still pools, finds and sums them all.
TEST(FoldedIndex, CompilerTakesCraftedConstantsAndNames) {
  const HashKey& key = ProcessHashKey();
  std::vector<std::string> constants;
  for (unsigned long i = 0; constants.size() < kCount; ++i) {
    std::string t = "1";
    t += std::to_string(i);
    t += "e-9";
    if ((static_cast<std::uint32_t>(FoldedSipHash(key, t)) & 4095) < 8) constants.push_back(std::move(t));
  }
  const std::vector<std::string> names = Colliding(key, "v");
  std::string expression = "0", nameText, values;
  for (std::size_t i = 0; i < kCount; ++i) {
    expression += " " + constants[i] + " + " + names[i] + " +";
    nameText += names[i] + " ";
    values += "1 ";
  }
  TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  ASSERT_TRUE(engine.Compile(expression + " " + constants[0] + " +", nameText));
  EXPECT_EQ(engine.Constants().size(), kCount + 2); // the reserved slot, 0 and each crafted one once
  std::string text;
  engine.Evaluate(values, text);
  polonaise::TExtended sum = 0;
  for (std::size_t i = 0; i < kCount; ++i) sum += std::stold(constants[i]);
  sum += std::stold(constants[0]);
  EXPECT_NEAR(static_cast<double>(engine.Stack()[0]), static_cast<double>(sum + kCount), 1e-6);
}

} // namespace
