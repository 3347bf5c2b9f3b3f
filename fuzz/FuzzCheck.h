// Helpers shared by the fuzz targets: failing a property loudly, cutting an
// input into parts, and reading an extended real from raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace polonaise::fuzz {

// A broken property: says which one, then aborts, so that libFuzzer keeps the
// input and the replay test fails.
[[noreturn]] inline void Fail(const char* property, const std::string& detail = {}) {
  std::fprintf(stderr, "property broken: %s\n", property);
  if (!detail.empty()) std::fprintf(stderr, "  %s\n", detail.c_str());
  std::abort();
}

inline void Require(bool holds, const char* property, const std::string& detail = {}) {
  if (!holds) Fail(property, detail);
}

// The bytes of a text with everything outside printable ASCII escaped, for
// messages.
inline std::string Shown(std::string_view text, std::size_t limit = 200) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  if (text.size() > limit) out += "...";
  return "\"" + out + "\"";
}

// Cuts Data at the first Count - 1 occurrences of Separator; missing parts
// are empty.
template <std::size_t Count>
void Split(std::string_view data, char separator, std::string (&parts)[Count]) {
  for (std::size_t k = 0; k < Count; ++k) {
    const std::size_t at = k + 1 < Count ? data.find(separator) : std::string_view::npos;
    parts[k] = std::string(data.substr(0, at));
    data = at == std::string_view::npos ? std::string_view() : data.substr(at + 1);
  }
}

// An extended real from up to 10 bytes (little-endian significand, then sign
// and exponent; missing bytes are zero), made canonical: the explicit integer
// bit is set exactly when the exponent field is not zero, so that no
// pseudo-denormal or unnormal encoding, which no arithmetic produces, is read.
inline long double ExtendedFromBytes(const std::uint8_t* data, std::size_t size) {
  unsigned char bytes[16] = {};
  std::memcpy(bytes, data, size < 10 ? size : 10);
  std::uint64_t significand;
  std::memcpy(&significand, bytes, 8);
  const unsigned exponentField = (bytes[8] | (bytes[9] << 8)) & 0x7FFF;
  if (exponentField != 0)
    significand |= std::uint64_t{1} << 63;
  else
    significand &= ~(std::uint64_t{1} << 63);
  std::memcpy(bytes, &significand, 8);
  long double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// Bit-for-bit equality of the 80 meaningful bits.
inline bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

inline std::string Hex(long double v) {
  unsigned char b[10];
  std::memcpy(b, &v, 10);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02X%02X:%02X%02X%02X%02X%02X%02X%02X%02X", b[9], b[8], b[7], b[6], b[5], b[4], b[3],
                b[2], b[1], b[0]);
  return buf;
}

} // namespace polonaise::fuzz
