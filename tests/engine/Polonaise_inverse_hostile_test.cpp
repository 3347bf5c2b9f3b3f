// Hostile inputs: texts far beyond what anyone types. Each must be handled in
// time linear in its size (a quadratic step would take minutes on these
// sizes, which the test's TIMEOUT catches) and in memory proportional to it.
#include <polonaise/Polonaise_inverse.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "support/Calc.h"

using namespace polonaise;
using polonaise::test::Calc;
using Kind = FloatingPointFault::Kind;

namespace {

constexpr std::size_t kMillion = 1'000'000;
constexpr std::size_t kTenMegabytes = 10'000'000;

// A text built only when a test runs, so that each test holds its own
// megabytes alone; pieces join with +.
class Lazy {
public:
  Lazy(const char* text) : FBuild([text] { return std::string(text); }) {}
  explicit Lazy(std::function<std::string()> build) : FBuild(std::move(build)) {}
  std::string operator()() const { return FBuild(); }
  friend Lazy operator+(Lazy a, Lazy b) {
    return Lazy([a, b] { return a() + b(); });
  }

private:
  std::function<std::string()> FBuild;
};

Lazy Repeat(const char* piece, std::size_t times) {
  return Lazy([piece, times] {
    const std::string_view p(piece);
    std::string s;
    s.reserve(p.size() * times);
    for (std::size_t i = 0; i < times; ++i) s += p;
    return s;
  });
}

// "v0 v1 ... v999999" (prefix "v"), or the values "0 1 ... 999999".
Lazy Numbered(const char* prefix, std::size_t count = kMillion) {
  return Lazy([prefix, count] {
    std::string s;
    s.reserve(count * 8);
    for (std::size_t i = 0; i < count; ++i) {
      if (i) s += ' ';
      s += prefix;
      s += std::to_string(i);
    }
    return s;
  });
}

// "0 1 + 2 + 3 + ... n +" up to 10 MB: a million distinct constants, whose
// sum n(n + 1)/2 is exact.
std::string SumOfDistinctConstants(long long& n) {
  std::string e = "0";
  e.reserve(kTenMegabytes + 16);
  for (n = 0; e.size() < kTenMegabytes;) {
    e += ' ';
    e += std::to_string(++n);
    e += " +";
  }
  return e;
}

struct HostileCase {
  const char* name;
  Lazy expression;
  Lazy names;
  Lazy values;
  std::string text;               // result text, "" with an error or a fault
  int code;                       // recorded error code
  std::optional<Kind> fault = {}; // the floating-point fault that ends it
};

// Rows print as their name.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class Hostile : public testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, FinishesWithTheResultOrTheError) {
  const HostileCase& c = GetParam();
  const std::string expression = c.expression(), names = c.names(), values = c.values();
  if (c.fault) {
    try {
      Calc(expression, names, values);
      FAIL() << "no floating-point fault";
    } catch (const FloatingPointFault& f) {
      EXPECT_EQ(f.kind(), *c.fault);
    }
    return;
  }
  const auto out = Calc(expression, names, values);
  EXPECT_EQ(out.code, c.code) << out.message;
  EXPECT_EQ(out.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Hostile,
    testing::Values(
        HostileCase{"TenMegabytesOfBlanksAndBreaks", Repeat(" \r\n", kTenMegabytes / 3), "", "", "", 3},
        HostileCase{"MillionPushesOneTooMany", Repeat("1 ", kMillion) + Repeat("+ ", kMillion - 2), "", "", "", 4},
        HostileCase{"MillionNamesAndValues", "v0 V999999 - v500000 +", Numbered("v"), Numbered(""), "1499999", 0},
        HostileCase{"MillionValuesLastUnreadable", "v0", Numbered("v"), Numbered("") + "x", "", 5},
        HostileCase{"MillionValuesOneMissing", "v0", Numbered("v"), Numbered("", kMillion - 1), "", 5},
        HostileCase{"MillionDigitConstant", "0." + Repeat("3", kMillion - 1), "", "", "0.333333333333333", 0},
        HostileCase{"MillionDigitValue", "x 3 *", "x", "0." + Repeat("3", kMillion - 1), "1", 0},
        HostileCase{"MillionDigitUnreadableConstant", "0." + Repeat("3", kMillion - 1) + "x", "", "", "", 1},
        HostileCase{"MillionDigitWholeNumberOverflows", Repeat("9", kMillion), "", "", "", 0, Kind::Overflow},
        HostileCase{"MillionLeadingZerosScaledBack", "0." + Repeat("0", kMillion - 10) + "1e999999", "", "",
                    "100000000", 0},
        // The exponent has more digits than any range needs; the zeros in
        // front must not make a part of it look like the whole.
        HostileCase{"LeadingZerosThenSevenDigitExponent",
                    Repeat("0", 900'000) + "." + Repeat("0", 99'999) + "1e1000000", "", "", "", 0, Kind::Overflow}),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

TEST(Hostile, TenMegabyteExpressionOfDistinctConstants) {
  long long n = 0;
  const std::string expression = SumOfDistinctConstants(n);
  ASSERT_GE(expression.size(), kTenMegabytes);
  TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  ASSERT_TRUE(engine.Compile(expression, ""));
  EXPECT_EQ(engine.Constants().size(), static_cast<std::size_t>(n) + 2); // reserved slot, 0, 1 ... n
  std::string text;
  engine.Evaluate("", text);
  EXPECT_EQ(text, std::to_string(n * (n + 1) / 2));
}

TEST(Hostile, MillionPushesDeepSizeTheStack) {
  TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  ASSERT_TRUE(engine.Compile((Repeat("x ", kMillion) + Repeat("+ ", kMillion - 1))(), "x"));
  EXPECT_EQ(engine.Stack().size(), kMillion);
  std::string text;
  engine.Evaluate("0.5", text);
  EXPECT_EQ(text, "500000");
}

} // namespace
