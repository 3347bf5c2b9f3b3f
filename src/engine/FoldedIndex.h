// A hash index from texts, compared ignoring case, to integers: the linear
// IndexOf of a string list in constant time. The keys are views; the texts
// they point into must outlive the index.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include <polonaise/StringListUtil.h>

namespace polonaise {

class FoldedIndex {
public:
  // Expected is a hint for the number of keys; the table grows as needed. An
  // empty slot is all zeros, so the pages of a large table that no key
  // reaches are never written (and, fresh from the system, never mapped).
  explicit FoldedIndex(std::size_t Expected = 0) {
    std::size_t size = 16;
    while (size < Expected * 2) size *= 2;
    Allocate(size);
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

  // Asks for the slot where a key of that hash is looked for, ahead of Find.
  void Prefetch(std::uint32_t KeyHash) const noexcept { __builtin_prefetch(&FSlots[KeyHash & (FSize - 1)]); }

  // The value of the first key equal to Key, or -1.
  int Find(std::string_view Key) const noexcept { return Find(Key, Hash(Key)); }
  int Find(std::string_view Key, std::uint32_t KeyHash) const noexcept {
    return FKeys.empty() ? -1 : Lookup(Key, KeyHash).value;
  }

  // Inserts Key with Value unless an equal key is present; returns the value
  // already present, or -1 when Key was inserted (so the first one wins).
  int FindOrInsert(std::string_view Key, int Value) { return FindOrInsert(Key, Hash(Key), Value); }
  int FindOrInsert(std::string_view Key, std::uint32_t h, int Value) {
    if ((FKeys.size() + 1) * 2 > FSize) Grow();
    const Found found = Lookup(Key, h);
    if (found.value >= 0) return found.value;
    FKeys.push_back(Entry{Key, Value});
    FSlots[found.slot] = Slot{h, static_cast<std::uint32_t>(FKeys.size())};
    return -1;
  }

private:
  // Slots hold a hash and the entry's ordinal plus one (0: free), so that
  // probing touches 8 bytes a slot and compares texts only on a hash match.
  struct Slot {
    std::uint32_t hash;
    std::uint32_t entry;
  };
  struct FreeSlots {
    void operator()(Slot* p) const noexcept { std::free(p); }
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
    const std::size_t mask = FSize - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& s = FSlots[i];
      if (s.entry == 0) return {i, -1};
      if (s.hash == h) {
        const Entry& e = FKeys[s.entry - 1];
        if (SameText(e.key, Key)) return {i, e.value};
      }
    }
  }

  void Allocate(std::size_t size) {
    FSlots.reset(static_cast<Slot*>(std::calloc(size, sizeof(Slot))));
    if (!FSlots) throw std::bad_alloc();
    FSize = size;
  }

  void Grow() {
    const std::unique_ptr<Slot[], FreeSlots> old = std::move(FSlots);
    const std::size_t oldSize = FSize;
    Allocate(oldSize * 2);
    const std::size_t mask = FSize - 1;
    for (std::size_t j = 0; j < oldSize; ++j) {
      const Slot& s = old[j];
      if (s.entry == 0) continue;
      std::size_t i = s.hash & mask;
      while (FSlots[i].entry != 0) i = (i + 1) & mask;
      FSlots[i] = s;
    }
  }

  std::unique_ptr<Slot[], FreeSlots> FSlots;
  std::size_t FSize = 0;
  std::vector<Entry> FKeys;
};

} // namespace polonaise
