/// \file
/// String lists and the token list of the expression language.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace polonaise {

/// The small letter of a Latin-1 capital (A-Z, 0xC0-0xDE but 0xD7), else c.
constexpr unsigned char FoldCase(unsigned char c) noexcept {
  // A-Z and the Latin-1 capitals 0xC0..0xDE (except 0xD7, the multiplication
  // sign) have their small letter 0x20 above.
  return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? static_cast<unsigned char>(c + 0x20) : c;
}
/// Case-insensitive equality used by every lookup: ASCII and Latin-1 letters
/// fold their case (FoldCase), every other byte compares exactly.
bool SameText(std::string_view a, std::string_view b) noexcept;

/// An ordered list of strings; duplicates stay.
class TStringList {
public:
  int Count() const noexcept { return static_cast<int>(FItems.size()); } ///< Number of items.
  /// Item i, 0 <= i < Count().
  const std::string& operator[](int i) const { return FItems[static_cast<std::size_t>(i)]; }
  void Add(std::string s) { FItems.push_back(std::move(s)); } ///< Appends s.
  void Delete(int i) { FItems.erase(FItems.begin() + i); }    ///< Removes item i, 0 <= i < Count().
  void Clear() noexcept { FItems.clear(); }                   ///< Removes every item.
  bool Sorted = false;                                        ///< Kept for completeness: no list here is ever sorted.

  /// Replaces the content by the lines of Text: CR LF, CR and LF each end a
  /// line, LF CR ends two, a NUL byte ends the text, a final break adds nothing.
  void SetText(std::string_view Text);

  /// First index whose item equals S ignoring case (SameText), or -1.
  int IndexOf(std::string_view S) const noexcept;

protected:
  std::vector<std::string> FItems; ///< The items, in order.
};

/// A string list loaded from a text split at a separator, empty items dropped.
class trimstringlist : public TStringList {
public:
  /// An empty list that will split at Separator (matched ignoring case; may be empty).
  explicit trimstringlist(std::string Separator) : FSeparator(std::move(Separator)) {}

  /// Replaces the content by the pieces of Text between separators and line
  /// breaks, in order, empty pieces dropped.
  void SetSeparatedText(std::string_view Text);
  const std::string& Separator() const noexcept { return FSeparator; } ///< The separator given at construction.

private:
  std::string FSeparator;
};

/// Reads the tokens that a trimstringlist with the separator " " makes of a
/// text, as views into it, without copying: the maximal runs of bytes other
/// than blank, CR and LF, in order, up to the first NUL byte.
class TokenReader {
public:
  /// A reader at the start of Text, which must outlive it.
  explicit TokenReader(std::string_view Text) noexcept : FText(Text) {}

  /// The next token; false at the end of the text.
  bool Next(std::string_view& Token) noexcept {
    const std::size_t n = FText.size();
    while (FPos < n && IsBreak(FText[FPos])) ++FPos;
    if (FPos >= n || FText[FPos] == '\0') return false;
    const std::size_t start = FPos;
    while (FPos < n && !EndsToken(FText[FPos])) ++FPos;
    Token = FText.substr(start, FPos - start);
    return true;
  }

  /// Offset of the byte after the last token read.
  std::size_t Position() const noexcept { return FPos; }

private:
  static bool IsBreak(char c) noexcept { return c == ' ' || c == '\r' || c == '\n'; }
  // A break or NUL: one comparison and one bit test.
  static bool EndsToken(char c) noexcept {
    const auto b = static_cast<unsigned char>(c);
    return b <= ' ' && ((std::uint64_t{1} << b) & ((std::uint64_t{1} << ' ') | (1u << '\r') | (1u << '\n') | 1u)) != 0;
  }
  std::string_view FText;
  std::size_t FPos = 0;
};

/// The number of tokens of Text, as TokenReader reads them.
inline std::size_t CountTokens(std::string_view Text) noexcept {
  // The bytes before the first NUL, each token counted at its first byte,
  // eight bytes at a time: a byte's high bit marks a break (blank, CR, LF).
  const std::size_t end = std::min(Text.find('\0'), Text.size());
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = ~kLow7;
  const auto breaks = [](std::uint64_t w) {
    const auto zeroBytes = [](std::uint64_t t) { return ~(((t & kLow7) + kLow7) | t) & kHigh; }; // exact, per byte
    return zeroBytes(w ^ (' ' * kOnes)) | zeroBytes(w ^ ('\r' * kOnes)) | zeroBytes(w ^ ('\n' * kOnes));
  };
  std::size_t count = 0;
  std::uint64_t before = kHigh; // the start of the text counts as a break
  std::size_t i = 0;
  for (; i + 8 <= end; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, Text.data() + i, 8);
    const std::uint64_t b = breaks(w);
    // A token starts at a byte that is no break after one that is.
    const std::uint64_t previous = (b << 8) | (before >> 56);
    count += static_cast<std::size_t>((((~b & previous & kHigh) >> 7) * kOnes) >> 56); // (one bit per byte: their sum)
    before = b;
  }
  bool afterBreak = (before >> 63) != 0;
  for (; i < end; ++i) {
    const char c = Text[i];
    const bool isBreak = c == ' ' || c == '\r' || c == '\n';
    count += afterBreak && !isBreak;
    afterBreak = isBreak;
  }
  return count;
}

} // namespace polonaise
