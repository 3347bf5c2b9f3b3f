// A hash index from texts, compared ignoring case, to integers: the linear
// IndexOf of a string list in constant time. The keys are views; the texts
// they point into must outlive the index.
//
// The hash is keyed (KeyedHash.h), so that no text can be crafted to make
// lookups slow. Should an insertion still have to walk a long run of slots
// (which random texts practically never make), the index draws a key of its
// own and rebuilds: whatever the texts, every lookup stays short.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include <polonaise/StringListUtil.h>

#include "engine/KeyedHash.h"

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

  // Empty again, for about Expected keys, under the process key: the table
  // is cleared in place unless it is too small, or far too large.
  void Reset(std::size_t Expected) {
    std::size_t size = 16;
    while (size < Expected * 2) size *= 2;
    FKeys.clear();
    FRekeyed = 0;
    FLongestProbe = 0;
    if (size > FSize || (FSize > 4096 && FSize > 4 * size))
      Allocate(size);
    else
      std::memset(FSlots.get(), 0, FSize * sizeof(Slot));
    FKeys.reserve(Expected);
  }

  // The hash of a key under the process key, for callers that look one key
  // up in several indexes.
  static std::uint32_t Hash(std::string_view Key) noexcept {
    return static_cast<std::uint32_t>(FoldedSipHash(ProcessHashKey(), Key));
  }

  // The number of slots of the table.
  std::size_t SlotCount() const noexcept { return FSize; }

  // How many times the index drew a key of its own (for tests).
  int Rekeyed() const noexcept { return FRekeyed; }
  // The longest run of slots an insertion has walked (for tests).
  std::size_t LongestProbe() const noexcept { return FLongestProbe; }

  // Asks for the slot where a key of that hash is looked for, ahead of Find.
  void Prefetch(std::uint32_t KeyHash) const noexcept { __builtin_prefetch(&FSlots[KeyHash & (FSize - 1)]); }

  // The value of the first key equal to Key, or -1.
  int Find(std::string_view Key) const noexcept { return Find(Key, Hash(Key)); }
  int Find(std::string_view Key, std::uint32_t KeyHash) const noexcept {
    return FKeys.empty() ? -1 : Lookup(Key, Rehash(Key, KeyHash)).value;
  }

  // Inserts Key with Value unless an equal key is present; returns the value
  // already present, or -1 when Key was inserted (so the first one wins).
  int FindOrInsert(std::string_view Key, int Value) { return FindOrInsert(Key, Hash(Key), Value); }
  int FindOrInsert(std::string_view Key, std::uint32_t h, int Value) {
    if ((FKeys.size() + 1) * 2 > FSize) Grow();
    h = Rehash(Key, h);
    Found found = Lookup(Key, h);
    if (found.value >= 0) return found.value;
    if (found.probes > kLongProbe && FRekeyed < kMostRekeys) {
      Rekey();
      h = Rehash(Key, h);
      found = Lookup(Key, h);
    }
    FLongestProbe = std::max(FLongestProbe, found.probes);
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
    std::size_t probes; // slots passed over
  };

  // A run this long has odds below 2^-60 for random texts at the index's
  // load of at most one half; a few fresh keys always break it.
  static constexpr std::size_t kLongProbe = 96;
  static constexpr int kMostRekeys = 8;

  Found Lookup(std::string_view Key, std::uint32_t h) const noexcept {
    const std::size_t mask = FSize - 1;
    std::size_t probes = 0;
    for (std::size_t i = h & mask;; i = (i + 1) & mask, ++probes) {
      const Slot& s = FSlots[i];
      if (s.entry == 0) return {i, -1, probes};
      if (s.hash == h) {
        const Entry& e = FKeys[s.entry - 1];
        if (SameText(e.key, Key)) return {i, e.value, probes};
      }
    }
  }

  // The hash under this index's key, given the one under the process key.
  std::uint32_t Rehash(std::string_view Key, std::uint32_t ProcessHash) const noexcept {
    return FRekeyed == 0 ? ProcessHash : static_cast<std::uint32_t>(FoldedSipHash(FKey, Key));
  }

  // A key of its own, every key placed anew under it.
  void Rekey() {
    FKey = RandomHashKey();
    ++FRekeyed;
    std::memset(FSlots.get(), 0, FSize * sizeof(Slot));
    const std::size_t mask = FSize - 1;
    for (std::size_t e = 0; e < FKeys.size(); ++e) {
      const auto h = static_cast<std::uint32_t>(FoldedSipHash(FKey, FKeys[e].key));
      std::size_t i = h & mask;
      while (FSlots[i].entry != 0) i = (i + 1) & mask;
      FSlots[i] = Slot{h, static_cast<std::uint32_t>(e + 1)};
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
  HashKey FKey{};   // the index's own key, once it has drawn one
  int FRekeyed = 0; // 0: the process key
  std::size_t FLongestProbe = 0;
};

} // namespace polonaise
