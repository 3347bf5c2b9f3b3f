#include <polonaise/Latin1.h>

namespace polonaise {

std::string Latin1ToUtf8(std::string_view Latin1) {
  std::string out;
  out.reserve(Latin1.size() + Latin1.size() / 4);
  for (unsigned char c : Latin1) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool Utf8ToLatin1(std::string_view Utf8, std::string& Latin1) {
  Latin1.clear();
  Latin1.reserve(Utf8.size());
  for (std::size_t i = 0; i < Utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(Utf8[i]);
    if (c < 0x80) {
      Latin1 += static_cast<char>(c);
      continue;
    }
    // Only the two-byte sequences C2 80..C3 BF are Latin-1 characters; any
    // other lead byte is either a wider character or malformed.
    if ((c != 0xC2 && c != 0xC3) || i + 1 >= Utf8.size()) return false;
    const unsigned char d = static_cast<unsigned char>(Utf8[i + 1]);
    if ((d & 0xC0) != 0x80) return false;
    Latin1 += static_cast<char>(((c & 0x03) << 6) | (d & 0x3F));
    ++i;
  }
  return true;
}

} // namespace polonaise
