// The words of the extended language: their values at the edges (signed
// zeros, halves, numbers beyond 2^63), the errors they record, the faults
// they must not hide, values bound infinite or NaN, and their accuracy
// against MPFR reference values next to the C library's.
#include <polonaise/KeywordCatalogue.h>
#include <polonaise/Polonaise_inverse.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "numeric/data/ReferenceData.h"
#include "support/Calc.h"

namespace polonaise {
namespace {

using E = TPolonaise_inverse;
using Kind = FloatingPointFault::Kind;
using test::SameBits;

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kTwo63 = 9223372036854775808.0L;

struct Ending {
  long double value = 0;
  int code = 0;
  std::optional<Kind> fault;
  long double bottom = 0;
};

// Runs "x W", "x a W" or "x a c W" (by the word's operands) with x, a and c
// bound to all 80 bits, by Run in the mode of the environment
// (POLONAISE_NATIVE), or by the step run.
Ending Apply(const std::string& word, std::vector<long double> operands, bool steps = false,
             std::optional<E::TNativeMode> mode = std::nullopt) {
  static const char* const names[] = {"x", "x a", "x a c"};
  E engine;
  engine.FRaiseLevel = 0;
  engine.SetLanguage(E::TLanguage::Extended);
  if (mode) engine.SetNativeMode(*mode);
  const std::string& n = names[operands.size() - 1];
  EXPECT_TRUE(engine.Compile(n + " " + word, n)) << word;
  for (std::size_t i = 0; i < operands.size(); ++i) engine.BindValues()[i] = operands[i];
  Ending end;
  try {
    end.value = steps ? engine.RunSteps() : engine.Run();
  } catch (const FloatingPointFault& f) {
    end.fault = f.kind();
  }
  end.code = engine.ErrorCode();
  end.bottom = engine.Stack()[0];
  return end;
}

long double Down(long double x) { return std::nextafter(x, -kInf); }

// ---- values -------------------------------------------------------------------

struct ValueCase {
  const char* word;
  std::vector<long double> operands; // x, then a, then c
  long double expected;              // all 80 bits, the sign of a zero too
  double ulps = 0;                   // or within this many ulps of it (an exact value)
};

// The distance of got from the exact value expected, in ulps of expected.
double UlpsFrom(long double got, long double expected) {
  int e;
  std::frexp(expected, &e);
  return std::fabs(static_cast<double>(std::ldexp(got - expected, 64 - e)));
}

TEST(ExtendedWords, GiveTheirValuesToTheLastBit) {
  const ValueCase rows[] = {
      {"racine", {4}, 2},
      {"racine", {2}, 1.41421356237309504880L},
      {"racine", {-0.0L}, -0.0L},
      {"racine", {0x1p-16444L}, 0x1p-8222L},
      {"log", {1000}, 3},
      {"log", {1e27L}, 27},
      {"log", {1}, 0},
      {"log2", {0x1p-16445L}, -16445},
      {"ent", {-2.5L}, -3},
      {"ent", {-0.0L}, -0.0L},
      {"ent", {0.75L}, 0},
      {"ent", {-kTwo63 + 0.5L}, -kTwo63},
      {"ent", {1e4000L}, 1e4000L},
      {"plafond", {-0.5L}, -0.0L},
      {"plafond", {2.000000000000000001L}, 3},
      {"plafond", {-LDBL_TRUE_MIN}, -0.0L},
      {"tronc", {-2.7L}, -2},
      {"tronc", {-0.7L}, -0.0L},
      {"tronc", {kTwo63 - 0.5L}, kTwo63 - 1},
      {"arrondi", {2.5L}, 3},
      {"arrondi", {-2.5L}, -3},
      {"arrondi", {0.5L}, 1},
      {"arrondi", {Down(0.5L)}, 0},
      {"arrondi", {-0.3L}, -0.0L},
      {"arrondi", {kTwo63 - 0.5L}, kTwo63},
      {"arrondi", {-(kTwo63 - 1.5L)}, -(kTwo63 - 1)},
      {"frac", {-2.75L}, -0.75L},
      {"frac", {-3}, -0.0L},
      {"frac", {3}, 0},
      {"frac", {-0.0L}, -0.0L},
      {"frac", {kTwo63 - 0.5L}, 0.5L},
      {"frac", {LDBL_TRUE_MIN}, LDBL_TRUE_MIN},
      {"signe", {-7}, -1},
      {"signe", {LDBL_TRUE_MIN}, 1},
      {"signe", {-0.0L}, -0.0L},
      {"inv", {4}, 0.25L},
      {"inv", {-LDBL_MAX}, -1 / LDBL_MAX},
      {"carre", {-3}, 9},
      {"carre", {1e-3000L}, 0},
      // "x a mod" is a mod x, with the sign of a
      {"mod", {3, 7}, 1},
      {"mod", {3, -7}, -1},
      {"mod", {-3, 7}, 1},
      {"mod", {3, -6}, -0.0L},
      {"mod", {0.5L, 1.75L}, 0.25L},
      {"mod", {LDBL_TRUE_MIN, LDBL_MAX}, 0},
      {"mod", {7, 3}, 3},
      {"min", {2, 3}, 2},
      {"min", {0.0L, -0.0L}, -0.0L},
      {"min", {-0.0L, 0.0L}, -0.0L},
      {"max", {0.0L, -0.0L}, 0.0L},
      {"max", {-0.0L, 0.0L}, 0.0L},
      {"max", {-0.0L, -0.0L}, -0.0L},
      {"max", {-kInf, 1}, 1},
      // "x a atan2" is the angle of the point (x, a)
      {"atan2", {-1, 0.0L}, kPi},
      {"atan2", {-1, -0.0L}, -kPi},
      {"atan2", {0.0L, 0.0L}, 0},
      {"atan2", {1, -0.0L}, -0.0L},
      {"atan2", {0, 2}, kPi / 2},
      {"hypot", {3, 4}, 5},
      {"hypot", {-0.0L, -0.0L}, 0},
      {"si", {1, 2, 0.5L}, 2},
      {"si", {1, 2, Down(0.5L)}, 1},
      {"si", {1, 2, -1}, 1},
      {"si", {-0.0L, 5, 0}, -0.0L},
  };
  for (const ValueCase& row : rows) {
    SCOPED_TRACE(std::string(row.word) + " of " + test::Describe(row.operands[0]));
    const Ending end = Apply(row.word, row.operands);
    EXPECT_EQ(end.code, 0);
    EXPECT_FALSE(end.fault.has_value());
    if (row.ulps == 0)
      EXPECT_TRUE(SameBits(end.value, row.expected))
          << test::Describe(end.value) << " instead of " << test::Describe(row.expected);
    else
      EXPECT_LE(UlpsFrom(end.value, row.expected), row.ulps)
          << test::Describe(end.value) << " instead of " << test::Describe(row.expected);
  }
}

// The constants and the stack words, through expressions.
TEST(ExtendedWords, ConstantsAndStackWords) {
  const struct {
    const char* expression;
    long double expected;
  } rows[] = {
      {"pi", 3.14159265358979323851L},
      {"e", 2.71828182845904523543L},
      {"pi e -", 2.71828182845904523543L - 3.14159265358979323851L},
      {"3 dup *", 9},
      {"1 2 swap -", -1}, // 2, 1 then "-": 1 - 2
      {"1 2 3 swap drop +", 4},
      {"1 2 3 drop drop", 1},
      {"5 7 dup dup * * -", 338}, // 343 - 5
      {"0 4 0 4 > si", 4},
      {"0 -4 0 -4 > si", 0},
      {"10 20 0.3 0.4 ou si", 20}, // 0.58: true
      {"10 20 0.3 0.4 et si", 10}, // 0.12: false
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.expression);
    E engine;
    engine.SetLanguage(E::TLanguage::Extended);
    ASSERT_TRUE(engine.Compile(row.expression, ""));
    EXPECT_TRUE(SameBits(engine.Run(), row.expected));
    EXPECT_TRUE(SameBits(engine.RunSteps(), row.expected));
  }
}

// ---- errors --------------------------------------------------------------------

TEST(ExtendedWords, RecordTheirErrorsWithTheirTexts) {
  const struct {
    const char* expression;
    int code;
    std::string message;
  } rows[] = {
      {"-4 racine", 25, "Racine : x < 0 !"},    {"1e-4950 \xB1 racine", 25, "Racine : x < 0 !"},
      {"0 log", 26, "Log : x <= 0 !"},          {"0 \xB1 log", 26, "Log : x <= 0 !"},
      {"-10 log", 26, "Log : x <= 0 !"},        {"0 log2", 27, "Log2 : x <= 0 !"},
      {"-1e-4950 log2", 27, "Log2 : x <= 0 !"}, {"0 inv", 28, "Inv : x = 0 !"},
      {"0 \xB1 inv", 28, "Inv : x = 0 !"},      {"0 7 mod", 29, "Mod : x = 0 !"},
      {"0 \xB1 0 mod", 29, "Mod : x = 0 !"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.expression);
    E engine;
    engine.FRaiseLevel = 0;
    engine.SetLanguage(E::TLanguage::Extended);
    ASSERT_TRUE(engine.Compile(std::string("5 ") + row.expression + " +", ""));
    std::string text;
    engine.Evaluate("", text);
    EXPECT_EQ(text, "0");
    EXPECT_EQ(engine.ErrorCode(), row.code);
    EXPECT_EQ(engine.ErrorMessageText(), row.message);
    EXPECT_EQ(engine.ErrorTypeText(), "Domaine");
    EXPECT_EQ(engine.ErrorPlace(), E::TErrorPlace::Token);
    EXPECT_EQ(engine.ErrorIndex(), static_cast<int>(CountTokens(row.expression))); // the word, after "5"
    // the run stopped there: "+" never wrote the bottom, which SetError zeroed
    EXPECT_EQ(engine.Stack()[0], 0.0L);
    engine.FRaiseLevel = 2;
    engine.SetError(0);
    EXPECT_THROW(engine.Evaluate("", text), Erreur_Polonaise_inverse);
  }
}

// A value that an earlier step left infinite reaches a word that could hide
// it (drop it, compare it, divide by it): the run still reports that first
// fault, the overflow, wherever the infinity stands among the operands.
TEST(ExtendedWords, HideNoEarlierFault) {
  const std::string inf = "1e3000 1e3000 *", minusInf = "1e3000 -1e3000 *";
  const char* oneOperand[] = {"racine",  "log",  "log2", "ent",   "plafond", "tronc",
                              "arrondi", "frac", "inv",  "signe", "carre",   "dup drop"};
  const char* twoOperands[] = {"mod", "min", "max", "atan2", "hypot", "drop", "swap drop"};
  std::vector<std::string> programs;
  for (const char* w : oneOperand)
    for (const std::string& v : {inf, minusInf}) programs.push_back(v + " " + w);
  for (const char* w : twoOperands)
    for (const std::string& v : {inf, minusInf}) {
      programs.push_back(v + " 2 " + w);
      programs.push_back("2 " + v + " " + w);
    }
  for (const std::string& v : {inf, minusInf}) {
    programs.push_back(v + " 1 2 si");
    programs.push_back("1 " + v + " 2 si");
    programs.push_back("1 2 " + v + " si");
  }
  for (const std::string& p : programs)
    for (std::optional<E::TNativeMode> mode :
         {std::optional<E::TNativeMode>{}, std::optional{E::TNativeMode::Off}, std::optional{E::TNativeMode::Always}}) {
      SCOPED_TRACE(p + (mode ? mode == E::TNativeMode::Off ? " (fused form)" : " (machine code)" : " (step run)"));
      E engine;
      engine.FRaiseLevel = 0;
      engine.SetLanguage(E::TLanguage::Extended);
      if (mode) engine.SetNativeMode(*mode);
      ASSERT_TRUE(engine.Compile(p, ""));
      const int product = static_cast<int>(CountTokens(p.substr(0, p.find('*'))));
      std::optional<Kind> fault;
      try {
        mode ? engine.Run() : engine.RunSteps();
      } catch (const FloatingPointFault& f) {
        fault = f.kind();
      }
      EXPECT_EQ(fault, Kind::Overflow);
      EXPECT_EQ(engine.PC(), product);
      for (long double v : engine.Stack()) EXPECT_TRUE(std::isfinite(v));
    }
}

// Processor faults of the words themselves.
TEST(ExtendedWords, OverflowsAreFaults) {
  for (const char* p : {"1e3000 carre", "1e-4940 inv", "1e4932 1e4932 hypot", "1e4932 dup * racine"}) {
    SCOPED_TRACE(p);
    E engine;
    engine.FRaiseLevel = 0;
    engine.SetLanguage(E::TLanguage::Extended);
    ASSERT_TRUE(engine.Compile(p, ""));
    EXPECT_THROW(engine.Run(), FloatingPointFault);
    EXPECT_EQ(engine.ErrorCode(), 0);
  }
}

// Values bound infinite or NaN by a caller: the words that compare a NaN
// (min, max, signe, the condition of si) or divide by one (inv, mod) end the
// run with the invalid operation, as a comparison does; the others pass it
// on. Whatever the step run gives, Run gives, by either way.
TEST(ExtendedWords, BoundInfinitiesAndNaNs) {
  const struct {
    const char* word;
    std::vector<long double> operands;
    std::optional<Kind> fault;
  } invalid[] = {
      {"min", {kNaN, 1}, Kind::InvalidOperation}, {"max", {1, kNaN}, Kind::InvalidOperation},
      {"signe", {kNaN}, Kind::InvalidOperation},  {"si", {1, 2, kNaN}, Kind::InvalidOperation},
      {"inv", {kNaN}, Kind::InvalidOperation},    {"mod", {kNaN, 1}, Kind::InvalidOperation},
      {"si", {kNaN, 2, 1}, std::nullopt},         {"drop", {1, kNaN}, std::nullopt},
      {"min", {kInf, 1}, std::nullopt},           {"inv", {kInf}, std::nullopt},
  };
  for (const auto& row : invalid) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(Apply(row.word, row.operands, true).fault, row.fault);
  }
  const char* words[] = {"racine", "log", "log2", "ent", "plafond", "tronc", "arrondi", "frac", "signe", "inv",
                         "carre",  "mod", "min",  "max", "atan2",   "hypot", "drop",    "swap", "dup",   "si"};
  const long double values[] = {kInf,  -kInf, kNaN, -kNaN, std::numeric_limits<long double>::signaling_NaN(),
                                -0.0L, 2.5L};
  for (const char* w : words) {
    const TExtendedWord& word = *std::find_if(ExtendedWords().begin(), ExtendedWords().end(),
                                              [&](const TExtendedWord& e) { return e.Word == w; });
    const int operands = word.Operands;
    for (long double v : values)
      for (int at = 0; at < operands; ++at) {
        std::vector<long double> bound(static_cast<std::size_t>(operands), 0.75L);
        bound[static_cast<std::size_t>(at)] = v;
        std::string program = w;
        if (program == "swap" || program == "dup") program += " +";
        SCOPED_TRACE(program + " with " + std::to_string(static_cast<double>(v)) + " at " + std::to_string(at));
        const Ending steps = Apply(program, bound, true);
        for (E::TNativeMode mode : {E::TNativeMode::Off, E::TNativeMode::Always}) {
          const Ending run = Apply(program, bound, false, mode);
          EXPECT_TRUE(SameBits(run.value, steps.value) || (std::isnan(run.value) && std::isnan(steps.value)));
          EXPECT_EQ(run.fault, steps.fault);
          EXPECT_EQ(run.code, steps.code);
        }
      }
  }
}

// ---- accuracy --------------------------------------------------------------------

// The C library's counterpart of each word on the same points; null where
// it has none (signe, si).
long double Library(const std::string& word, long double x, long double a) {
  if (word == "pi") return 3.141592653589793238462643383279502884L; // M_PIl
  if (word == "e") return 2.718281828459045235360287471352662498L;  // M_El
  if (word == "racine") return std::sqrt(x);
  if (word == "log") return std::log10(x);
  if (word == "log2") return std::log2(x);
  if (word == "ent") return std::floor(x);
  if (word == "plafond") return std::ceil(x);
  if (word == "tronc") return std::trunc(x);
  if (word == "arrondi") return std::round(x);
  if (word == "frac") {
    long double whole;
    return std::modf(x, &whole);
  }
  if (word == "inv") return 1 / x;
  if (word == "carre") return x * x;
  if (word == "mod") return std::fmod(a, x);
  if (word == "min") return std::fmin(a, x);
  if (word == "max") return std::fmax(a, x);
  if (word == "atan2") return std::atan2(a, x);
  if (word == "hypot") return std::hypot(a, x);
  return std::nanl("");
}

// The bound of each word, in ulps: correctly rounded, or within 1 ulp (the
// library's own functions).
double Bound(const std::string& word) {
  if (word == "log" || word == "log2" || word == "atan2" || word == "hypot") return 1.0;
  if (word == "pi" || word == "e" || word == "racine" || word == "inv" || word == "carre") return 0.5;
  return 0.0; // exact: every bit, the sign of a zero too
}

TEST(ExtendedAccuracy, AgainstMpfrNextToTheCLibrary) {
  const auto rows = test::LoadReference("extended.txt");
  ASSERT_GT(rows.size(), 7000u);
  struct Worst {
    double engine = 0, library = 0;
    int count = 0;
    bool hasLibrary = true;
  };
  std::map<std::string, Worst> byRange, byWord;
  for (const auto& row : rows) {
    const std::string word = row.name.substr(0, row.name.find(':'));
    SCOPED_TRACE(row.name + " " + test::Describe(row.x) + " " + test::Describe(row.a));
    long double value;
    if (word == "pi" || word == "e") {
      E engine;
      engine.SetLanguage(E::TLanguage::Extended);
      ASSERT_TRUE(engine.Compile(word, ""));
      value = engine.Run();
    } else {
      const bool two = word == "mod" || word == "min" || word == "max" || word == "atan2" || word == "hypot";
      const Ending end = Apply(word, two ? std::vector{row.x, row.a} : std::vector{row.x});
      ASSERT_EQ(end.code, 0);
      ASSERT_FALSE(end.fault.has_value());
      value = end.value;
    }
    const double error = std::fabs(test::UlpError(value, row));
    const long double library = Library(word, row.x, row.a);
    const bool hasLibrary = !std::isnan(library);
    const double libraryError = hasLibrary ? std::fabs(test::UlpError(library, row)) : 0;
    if (Bound(word) == 0) {
      EXPECT_TRUE(SameBits(value, row.y)) << test::Describe(value) << " instead of " << test::Describe(row.y);
    } else {
      EXPECT_LE(error, Bound(word)) << test::Describe(value) << " against " << test::Describe(row.y);
    }
    for (Worst* w : {&byRange[row.name], &byWord[word]}) {
      w->engine = std::max(w->engine, error);
      w->library = std::max(w->library, libraryError);
      w->hasLibrary = hasLibrary;
      ++w->count;
    }
  }
  EXPECT_EQ(byWord.size(), 18u); // every word but the stack words and si
  std::printf("The extended words against MPFR: worst |error| in ulps, the C library's on the same points\n");
  std::printf("  %-18s %6s %8s %8s\n", "word:range", "points", "engine", "C");
  for (const auto* table : {&byRange, &byWord}) {
    for (const auto& [name, w] : *table) {
      std::printf("  %-18s %6d %8.3f ", name.c_str(), w.count, w.engine);
      w.hasLibrary ? std::printf("%8.3f\n", w.library) : std::printf("%8s\n", "-");
    }
    std::printf("\n");
  }
}

} // namespace
} // namespace polonaise
