#include <polonaise/StringListUtil.h>

#include <vector>

namespace polonaise {

bool SameText(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

void TStringList::SetText(std::string_view Text) {
  Clear();
  const std::size_t nul = Text.find('\0');
  if (nul != std::string_view::npos) Text = Text.substr(0, nul);
  std::size_t i = 0;
  while (i < Text.size()) {
    const std::size_t start = i;
    while (i < Text.size() && Text[i] != '\r' && Text[i] != '\n') ++i;
    Add(std::string(Text.substr(start, i - start)));
    if (i < Text.size() && Text[i] == '\r') ++i;
    if (i < Text.size() && Text[i] == '\n') ++i;
  }
}

int TStringList::IndexOf(std::string_view S) const noexcept {
  for (int i = 0; i < Count(); ++i)
    if (SameText(FItems[static_cast<std::size_t>(i)], S)) return i;
  return -1;
}

void trimstringlist::SetSeparatedText(std::string_view Text) {
  const bool wasSorted = Sorted;
  Sorted = false;
  if (FSeparator.empty()) {
    SetText(Text);
  } else {
    // Replace every separator by CR LF, left to right, without overlap,
    // comparing bytes with their case folded.
    std::string replaced;
    replaced.reserve(Text.size() + Text.size() / 2);
    const std::size_t m = FSeparator.size();
    std::size_t i = 0;
    while (i < Text.size()) {
      if (i + m <= Text.size() && SameText(Text.substr(i, m), FSeparator)) {
        replaced += "\r\n";
        i += m;
      } else {
        replaced += Text[i++];
      }
    }
    SetText(replaced);
  }
  // Drop the empty items (in one pass: deleting them one by one from the end
  // gives the same list but is quadratic on a text of many blanks).
  std::erase_if(FItems, [](const std::string& item) { return item.empty(); });
  Sorted = wasSorted;
}

} // namespace polonaise
