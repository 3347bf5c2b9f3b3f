// Number conversions: every result text of a finite value reads back, close
// to the value, and writing what was read gives the same text again; texts
// are read as the C library reads them (correctly rounded) or rejected at a
// position within the text, with only an overflow as an exception.
//
// Input: one mode byte. Even: the next 10 bytes are an extended real (see
// ExtendedFromBytes). Odd: the rest is a text to read.
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>

#include <polonaise/FloatingPointFault.h>
#include <polonaise/NumberText.h>

#include "FuzzCheck.h"

using namespace polonaise;
using namespace polonaise::fuzz;

namespace {

// The 15-digit text of the smallest normal extended reals is below them, so
// it reads back as a subnormal, whose text is "0". It is the one text for
// which writing what was read differs.
bool BelowSmallestNormal(const std::string& text) {
  return text == "3.36210314311209E-4932" || text == "-3.36210314311209E-4932";
}

// The text of a finite value reads back near the value, and is stable.
void CheckWritten(long double v) {
  const std::string text = ExtendedToText(v);
  if (!std::isfinite(v)) {
    Require(text == (std::isnan(v) ? "NAN"
                     : v < 0       ? "-INF"
                                   : "INF"),
            "non-finite values have fixed texts", Hex(v) + " " + text);
    return;
  }
  long double back = 42;
  int position = -1;
  try {
    position = TextToExtended(text, back);
  } catch (const FloatingPointFault&) {
    Fail("the text of a finite value reads back without overflow", Hex(v) + " " + text);
  }
  Require(position == 0, "the text of a finite value reads back", Hex(v) + " " + text);
  if (std::fpclassify(v) == FP_SUBNORMAL || v == 0) {
    Require(text == "0", "zeros and subnormals are written 0", Hex(v) + " " + text);
    return;
  }
  // The 15 digits are rounded from 18 rounded digits: within half a unit of
  // the 15th digit and half a unit of the 18th, so within 5.005e-15 of the
  // value relatively.
  Require(std::fabs(back - v) <= 5.0051e-15L * std::fabs(v), "the text of a value is within its 15 digits",
          Hex(v) + " " + text + " reads " + Hex(back));
  const std::string again = ExtendedToText(back);
  if (BelowSmallestNormal(text)) {
    Require(again == "0", "the text of the smallest normals reads back as a subnormal", text + " / " + again);
    return;
  }
  Require(again == text, "writing what was read gives the same text", Hex(v) + " " + text + " / " + again);
}

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

void CheckRead(const std::string& text) {
  long double v = 42;
  int position = -1;
  bool overflow = false;
  try {
    position = TextToExtended(text, v);
  } catch (const FloatingPointFault& f) {
    Require(f.kind() == FloatingPointFault::Kind::Overflow, "reading a text faults only by overflow", Shown(text));
    overflow = true;
    position = 0;
  }
  Require(position >= 0 && position <= static_cast<int>(text.size()) + 1,
          "a rejected text is rejected at a position within it or just past it", Shown(text));
  if (position > 0) {
    Require(v == 0 && !std::signbit(v), "a rejected text reads as positive zero", Shown(text));
    return;
  }
  // Where the C library reads the whole text too, both read the same value
  // (both round correctly) or both overflow.
  char* end = nullptr;
  const long double expected = strtold_l(text.c_str(), &end, CLocale());
  if (end == text.c_str() + text.size() && !text.empty()) {
    if (overflow)
      Require(std::isinf(expected), "only a text beyond the range overflows", Shown(text));
    else
      Require(SameBits(v, expected), "a text reads as the correctly rounded value",
              Shown(text) + " reads " + Hex(v) + ", expected " + Hex(expected));
  }
  if (!overflow) CheckWritten(v);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, ""); // the fuzzer runs in whatever locale it is given
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1)
    CheckRead(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  else
    CheckWritten(ExtendedFromBytes(data + 1, size - 1));
  return 0;
}
