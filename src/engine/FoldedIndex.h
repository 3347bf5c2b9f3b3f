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
  explicit FoldedIndex(std::size_t expected) {
    std::size_t size = 16;
    while (size < expected * 2) size *= 2;
    FSlots.resize(size);
    FMask = size - 1;
  }

  // The value of the first key equal to Key, or -1.
  int Find(std::string_view Key) const noexcept {
    for (std::size_t i = Hash(Key) & FMask;; i = (i + 1) & FMask) {
      const Slot &s = FSlots[i];
      if (s.value < 0) return -1;
      if (SameText(s.key, Key)) return s.value;
    }
  }

  // Inserts Key with Value unless an equal key is present; returns the value
  // already present, or -1 when Key was inserted (so the first one wins).
  int FindOrInsert(std::string_view Key, int Value) {
    if (FCount * 2 >= FSlots.size()) Grow();
    for (std::size_t i = Hash(Key) & FMask;; i = (i + 1) & FMask) {
      Slot &s = FSlots[i];
      if (s.value < 0) {
        s.key = Key;
        s.value = Value;
        ++FCount;
        return -1;
      }
      if (SameText(s.key, Key)) return s.value;
    }
  }

private:
  struct Slot {
    std::string_view key;
    int value = -1;
  };

  static std::size_t Hash(std::string_view Key) noexcept {
    std::uint64_t h = 14695981039346656037ull; // FNV-1a over the folded bytes
    for (char c : Key) h = (h ^ FoldCase(static_cast<unsigned char>(c))) * 1099511628211ull;
    h ^= h >> 33; // spread the high bits into the low ones that index the table
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
  }

  void Grow() {
    std::vector<Slot> old;
    old.swap(FSlots);
    FSlots.resize(old.size() * 2);
    FMask = FSlots.size() - 1;
    FCount = 0;
    for (const Slot &s : old)
      if (s.value >= 0) FindOrInsert(s.key, s.value);
  }

  std::vector<Slot> FSlots;
  std::size_t FMask = 0;
  std::size_t FCount = 0;
};

} // namespace polonaise
