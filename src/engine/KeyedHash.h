// SipHash-1-3 of a text with its letter case folded, under a secret key.
//
// The indexes of the compiler are open-addressed hash tables: texts whose
// hashes fall together make every lookup walk past the others. With a hash
// that anyone can compute, an expression can be crafted so that its constants
// or names all fall together, and compiling it becomes quadratic. Under a key
// drawn at random for each process, nobody outside can tell which texts fall
// together.
#pragma once

#include <cstdint>
#include <string_view>

#include <polonaise/StringListUtil.h>

namespace polonaise {

struct HashKey {
  std::uint64_t k0, k1;
};

// The key of this process, drawn from the system's random source at its
// first use.
const HashKey& ProcessHashKey() noexcept;

// A fresh random key (for an index that meets a long run of colliding texts).
HashKey RandomHashKey() noexcept;

namespace sip {

constexpr std::uint64_t Rotl(std::uint64_t x, int b) noexcept { return (x << b) | (x >> (64 - b)); }

struct State {
  std::uint64_t v0, v1, v2, v3;
  void Round() noexcept {
    v0 += v1;
    v1 = Rotl(v1, 13);
    v1 ^= v0;
    v0 = Rotl(v0, 32);
    v2 += v3;
    v3 = Rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = Rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = Rotl(v1, 17);
    v1 ^= v2;
    v2 = Rotl(v2, 32);
  }
  void Absorb(std::uint64_t m) noexcept {
    v3 ^= m;
    Round();
    v0 ^= m;
  }
};

// Eight bytes (or fewer, zero-filled) as a little-endian word, case folded.
inline std::uint64_t FoldedWord(const unsigned char* p, std::size_t n) noexcept {
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < n; ++i) m |= std::uint64_t{FoldCase(p[i])} << (8 * i);
  return m;
}

} // namespace sip

namespace sip {

inline State Start(const HashKey& Key) noexcept {
  return {Key.k0 ^ 0x736f6d6570736575ull, Key.k1 ^ 0x646f72616e646f6dull, Key.k0 ^ 0x6c7967656e657261ull,
          Key.k1 ^ 0x7465646279746573ull};
}
inline std::uint64_t Finish(State s) noexcept {
  s.v2 ^= 0xff;
  s.Round();
  s.Round();
  s.Round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

} // namespace sip

// SipHash-1-3 of one 64-bit word (its eight bytes, little-endian).
inline std::uint64_t SipHashOfWord(const HashKey& Key, std::uint64_t Word) noexcept {
  sip::State s = sip::Start(Key);
  s.Absorb(Word);
  s.Absorb(std::uint64_t{8} << 56);
  return sip::Finish(s);
}

inline std::uint64_t FoldedSipHash(const HashKey& Key, std::string_view Text) noexcept {
  sip::State s = sip::Start(Key);
  const auto* p = reinterpret_cast<const unsigned char*>(Text.data());
  std::size_t n = Text.size();
  const std::uint64_t length = std::uint64_t{n} << 56;
  for (; n >= 8; p += 8, n -= 8) s.Absorb(sip::FoldedWord(p, 8));
  s.Absorb(length | sip::FoldedWord(p, n));
  return sip::Finish(s);
}

} // namespace polonaise
