// A hash index from texts, compared ignoring case, to integers: the linear
// IndexOf of a string list in constant time. The keys are views; the texts
// they point into must outlive the index.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <polonaise/StringListUtil.h>

namespace polonaise {

class FoldedIndex {
public:
  // Expected is a hint for the number of keys; the table grows as needed.
  explicit FoldedIndex(std::size_t Expected = 0) {
    std::size_t size = 16;
    while (size < Expected * 2) size *= 2;
    FSlots.resize(size);
    FKeys.reserve(Expected);
  }

  // The hash of a key, for callers that look one key up in several indexes.
  static std::uint32_t Hash(std::string_view Key) noexcept {
    std::uint64_t h = 14695981039346656037ull; // FNV-1a over the folded bytes
    for (char c : Key) h = (h ^ FoldCase(static_cast<unsigned char>(c))) * 1099511628211ull;
    h ^= h >> 33; // spread the high bits into the low ones that index the table
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<std::uint32_t>(h);
  }

  // The value of the first key equal to Key, or -1.
  int Find(std::string_view Key) const noexcept { return Find(Key, Hash(Key)); }
  int Find(std::string_view Key, std::uint32_t KeyHash) const noexcept {
    return FKeys.empty() ? -1 : Lookup(Key, KeyHash).value;
  }

  // Inserts Key with Value unless an equal key is present; returns the value
  // already present, or -1 when Key was inserted (so the first one wins).
  int FindOrInsert(std::string_view Key, int Value) { return FindOrInsert(Key, Hash(Key), Value); }
  int FindOrInsert(std::string_view Key, std::uint32_t h, int Value) {
    if ((FKeys.size() + 1) * 2 > FSlots.size()) Grow();
    const Found found = Lookup(Key, h);
    if (found.value >= 0) return found.value;
    FSlots[found.slot] = Slot{h, static_cast<std::int32_t>(FKeys.size())};
    FKeys.push_back(Entry{Key, Value});
    return -1;
  }

private:
  // Slots hold a hash and the entry's ordinal (-1: free), so that probing
  // touches 8 bytes a slot and compares texts only on a hash match.
  struct Slot {
    std::uint32_t hash = 0;
    std::int32_t entry = -1;
  };
  struct Entry {
    std::string_view key;
    int value;
  };
  struct Found {
    std::size_t slot;
    int value;
  };

  Found Lookup(std::string_view Key, std::uint32_t h) const noexcept {
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& s = FSlots[i];
      if (s.entry < 0) return {i, -1};
      if (s.hash == h) {
        const Entry& e = FKeys[static_cast<std::size_t>(s.entry)];
        if (SameText(e.key, Key)) return {i, e.value};
      }
    }
  }

  void Grow() {
    std::vector<Slot> old(FSlots.size() * 2);
    old.swap(FSlots);
    const std::size_t mask = FSlots.size() - 1;
    for (const Slot& s : old) {
      if (s.entry < 0) continue;
      std::size_t i = s.hash & mask;
      while (FSlots[i].entry >= 0) i = (i + 1) & mask;
      FSlots[i] = s;
    }
  }

  std::vector<Slot> FSlots;
  std::vector<Entry> FKeys;
};

} // namespace polonaise
