// The decimal conversions of the software extended real: against MPFR's
// correctly rounded ones (data/soft_text.txt, scripts/soft_extended), and
// against the engine's reader and writers on the x87 unit, text for text and
// bit for bit, on random values and texts.
#include <polonaise/SoftExtended.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <polonaise/FloatingPointFault.h>
#include <polonaise/NumberText.h>

#include "numeric/SoftExtended_operands.h"

namespace polonaise::test {
namespace {

using S = TSoftExtended;

S ParseBits(const std::string& text) {
  unsigned se = 0;
  unsigned long long m = 0;
  std::sscanf(text.c_str(), "%x:%llx", &se, &m);
  return S::FromBits(static_cast<std::uint16_t>(se), m);
}

// The text read in software: its bits, or OVERFLOW, or the rejected position.
std::string SoftRead(const std::string& text) {
  S v;
  try {
    const int at = TextToSoftExtended(text, v);
    if (at != 0) return "rejected at " + std::to_string(at) + ", " + Hex(v);
  } catch (const FloatingPointFault& f) {
    return f.kind() == FloatingPointFault::Kind::Overflow ? "OVERFLOW" : "another fault";
  }
  return Hex(v);
}
std::string HardwareRead(const std::string& text) {
  long double v;
  try {
    const int at = TextToExtended(text, v);
    if (at != 0) return "rejected at " + std::to_string(at) + ", " + Hex(ToSoft(v));
  } catch (const FloatingPointFault& f) {
    return f.kind() == FloatingPointFault::Kind::Overflow ? "OVERFLOW" : "another fault";
  }
  return Hex(ToSoft(v));
}

TEST(SoftExtendedText, AsMpfrRoundsThem) {
  std::ifstream in(POLONAISE_TEST_DATA_DIR "/soft_text.txt");
  ASSERT_TRUE(in) << "no soft_text.txt";
  std::string line;
  int reads = 0, writes = 0, failures = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "R") {
      std::string text, expected;
      fields >> text >> expected;
      ++reads;
      const std::string got = SoftRead(text);
      if (got != expected && failures++ < 10)
        ADD_FAILURE() << text.substr(0, 80) << ": " << got << ", not " << expected;
    } else {
      std::string bits, expected;
      int n, E;
      fields >> bits >> n >> expected >> E;
      ++writes;
      char digits[40];
      int gotE;
      soft::DecimalDigits(ParseBits(bits), n, digits, gotE);
      const std::string got(digits, static_cast<std::size_t>(n));
      if ((got != expected || gotE != E) && failures++ < 10)
        ADD_FAILURE() << bits << " to " << n << " digits: " << got << " E" << gotE << ", not " << expected << " E" << E;
    }
  }
  EXPECT_GT(reads, 10000);
  EXPECT_GT(writes, 8000);
  EXPECT_EQ(failures, 0);
}

TEST(SoftExtendedText, ReadsAsTheEngine) {
  const char* rows[] = {"12",
                        "-0.25",
                        ".5",
                        "1E3",
                        "1e-4950",
                        "1e5000",
                        "  7",
                        "+3.",
                        "-",
                        "",
                        "1e",
                        "1e+",
                        "e5",
                        ".",
                        "-.e-3",
                        "1.2.3",
                        "1 ",
                        "0x1",
                        "--1",
                        "00012.5000e-0001",
                        "1e99999999999999999999",
                        "0.0000e-99999999999999999999",
                        "-0",
                        "1E-4951",
                        "2E-4951"};
  for (const char* text : rows) EXPECT_EQ(SoftRead(text), HardwareRead(text)) << '"' << text << '"';
}

// Texts longer than the digits kept exactly: the exact midpoints of the
// reference data (the subnormal ones have some 11,500 significant digits)
// followed by thousands of zeros, then by a last 1 or not.
TEST(SoftExtendedText, LongTextsAsTheEngine) {
  std::ifstream in(POLONAISE_TEST_DATA_DIR "/soft_text.txt");
  ASSERT_TRUE(in) << "no soft_text.txt";
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.size() < 5000 || line[0] != 'R') continue;
    const std::string text = line.substr(2, line.find(' ', 2) - 2);
    const std::size_t e = text.find('e');
    for (const char* tail : {"", "1"}) {
      const std::string longer = text.substr(0, e) + std::string(6000, '0') + tail + text.substr(e);
      EXPECT_EQ(SoftRead(longer), HardwareRead(longer)) << text.substr(0, 40) << "... " << tail;
    }
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

// Random texts: the engine's own digits of random values (a round trip at
// 21), random digit strings of any length in any layout, and near misses of
// the grammar.
TEST(SoftExtendedText, RandomTextsAsTheEngine) {
  Operands r(60);
  const long long sets = SetsPerOperation() / 50;
  long long mismatches = 0;
  std::string first;
  for (long long i = 0; i < sets; ++i) {
    std::string text;
    switch (r.Below(3)) {
    case 0: {
      const S v = r.Supported();
      if (soft::IsFinite(v)) text = ExtendedToDigitsText(ToLong(v), 1 + static_cast<int>(r.Below(21)));
      break;
    }
    case 1: {
      if (r.Below(3) == 0) text += r.Below(2) ? "-" : "+";
      const unsigned count = r.Below(4) == 0 ? r.Below(80) : r.Below(24);
      const unsigned point = r.Below(count + 2);
      for (unsigned k = 0; k < count; ++k) {
        if (k == point) text += '.';
        text += static_cast<char>('0' + r.Below(10));
      }
      if (r.Below(2)) {
        text += r.Below(2) ? 'e' : 'E';
        text += std::to_string(static_cast<int>(r.Below(10200)) - 5100);
      }
      break;
    }
    default: {
      const char alphabet[] = " +-.eE0123456789x";
      const unsigned length = r.Below(12);
      for (unsigned k = 0; k < length; ++k) text += alphabet[r.Below(sizeof alphabet - 1)];
    }
    }
    const std::string soft = SoftRead(text), hard = HardwareRead(text);
    if (soft != hard && mismatches++ == 0) first = '"' + text + "\": " + soft + ", engine " + hard;
  }
  std::printf("%-14s %lld texts, %lld mismatches\n", "read", sets, mismatches);
  EXPECT_EQ(mismatches, 0) << first;
}

// Random values, subnormals and the special ones included, written with the
// result layout and with 1 to 21 digits. Not pseudo-denormals: the engine's
// writer, through the compiler's conversion to binary128, drops their
// integer bit.
TEST(SoftExtendedText, WritesAsTheEngine) {
  Operands r(61);
  const long long sets = SetsPerOperation() / 50;
  long long mismatches = 0;
  std::string first;
  for (long long i = 0; i < sets; ++i) {
    S v = r.Supported();
    while (v.BiasedExponent() == 0 && (v.Significand() >> 63) != 0) v = r.Supported();
    const int digits = r.Below(3) == 0 ? 15 + static_cast<int>(r.Below(7)) : 1 + static_cast<int>(r.Below(21));
    const std::string soft = SoftExtendedToText(v), hard = ExtendedToText(ToLong(v));
    const std::string softDigits = SoftExtendedToDigitsText(v, digits),
                      hardDigits = ExtendedToDigitsText(ToLong(v), digits);
    if ((soft != hard || softDigits != hardDigits) && mismatches++ == 0)
      first = Hex(v) + ": " + soft + " / " + softDigits + " (" + std::to_string(digits) + "), engine " + hard + " / " +
              hardDigits;
  }
  std::printf("%-14s %lld values, %lld mismatches\n", "write", sets, mismatches);
  EXPECT_EQ(mismatches, 0) << first;
}

// Decimal ties: integers of 19 and 20 digits ending in 5 and short binary
// fractions, where 18 digits (the result text) or fewer end exactly half way.
TEST(SoftExtendedText, TiesAsTheEngine) {
  Operands r(62);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t n = (r.Bits() >> r.Below(8)) / 10 * 10 + 5;
    const S v = S::FromUint64(n);
    const int digits = 1 + static_cast<int>(r.Below(21));
    EXPECT_EQ(SoftExtendedToText(v), ExtendedToText(ToLong(v))) << n;
    EXPECT_EQ(SoftExtendedToDigitsText(v, digits), ExtendedToDigitsText(ToLong(v), digits)) << n;
    const S f = soft::Scalbn(S::FromUint64(r.Bits() >> (1 + r.Below(50)) | 1), -1 - static_cast<int>(r.Below(40)));
    EXPECT_EQ(SoftExtendedToText(f), ExtendedToText(ToLong(f))) << Hex(f);
    EXPECT_EQ(SoftExtendedToDigitsText(f, digits), ExtendedToDigitsText(ToLong(f), digits)) << Hex(f);
  }
}

TEST(SoftExtendedText, LeavesTheFlags) {
  soft::ClearFlags();
  soft::RaiseFlags(soft::DivideByZero);
  S v;
  EXPECT_THROW(TextToSoftExtended("1e5000", v), FloatingPointFault);
  EXPECT_EQ(TextToSoftExtended("1.5", v), 0);
  (void)SoftExtendedToText(v);
  EXPECT_EQ(soft::Flags(), soft::DivideByZero);
  soft::ClearFlags();
}

} // namespace
} // namespace polonaise::test
