#include "engine/KeyedHash.h"

#include <atomic>
#include <chrono>
#include <sys/random.h>
#include <unistd.h>

namespace polonaise {

namespace {

HashKey SystemRandomKey() noexcept {
  HashKey key{};
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&key);
  std::size_t got = 0;
  while (got < sizeof key) {
#if defined(__EMSCRIPTEN__)
    // (WebAssembly: getentropy, from the host's source, is the C library's one)
    if (getentropy(bytes, sizeof key) != 0) break;
    got = sizeof key;
#else
    const ssize_t n = getrandom(bytes + got, sizeof key - got, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
#endif
  }
  if (got < sizeof key) {
    // No random source (a sandbox without getrandom): the clock and an
    // address differ from run to run, which is still better than a constant.
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    key.k0 ^= now;
    key.k1 ^= reinterpret_cast<std::uintptr_t>(&key) * 0x9E3779B97F4A7C15ull;
  }
  return key;
}

} // namespace

const HashKey& ProcessHashKey() noexcept {
  static const HashKey key = SystemRandomKey();
  return key;
}

HashKey RandomHashKey() noexcept {
  // Keys derived from the process key and a counter: as unpredictable as it,
  // and no system call per key.
  static std::atomic<std::uint64_t> counter{0};
  const std::uint64_t n = counter.fetch_add(2, std::memory_order_relaxed);
  const HashKey& base = ProcessHashKey();
  return {SipHashOfWord(base, n), SipHashOfWord(base, n + 1)};
}

} // namespace polonaise
