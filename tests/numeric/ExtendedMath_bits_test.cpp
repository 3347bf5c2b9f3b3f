// The same bits on every machine and in every build: the results of the
// extended functions for 10,000 arguments each, written once by
// scripts/bits/make_bits.sh (tests/numeric/data/bits.bin), must come out
// again to the last bit.
#include <polonaise/FMath.h>
#include <polonaise/mathematicb.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "numeric/ExtendedMath.h"
#include "support/Numeric.h"

namespace polonaise {
namespace {

using Function = std::function<polonaise::TExtended(polonaise::TExtended, polonaise::TExtended)>;

// Maps each function name used in the data file's block headers to a callable of two arguments, so
// the test can call them all alike; one-argument functions ignore the second.
const std::map<std::string, Function>& Functions() {
  // The inner lambda captures f by value because the parameter is gone once the wrapper returns.
  const auto one = [](polonaise::TExtended (*f)(polonaise::TExtended) noexcept) {
    return [f](polonaise::TExtended x, polonaise::TExtended) { return f(x); };
  };
  const auto two = [](polonaise::TExtended (*f)(polonaise::TExtended, polonaise::TExtended) noexcept) {
    return [f](polonaise::TExtended x, polonaise::TExtended y) { return f(x, y); };
  };
  static const std::map<std::string, Function> all = {
      {"exp", one(xmath::Exp)},
      {"ln", one(xmath::Ln)},
      {"log2", one(xmath::Log2)},
      {"log10", one(xmath::Log10)},
      {"sin", one(xmath::Sin)},
      {"cos", one(xmath::Cos)},
      {"tan", one(xmath::Tan)},
      {"asin", one(xmath::Asin)},
      {"acos", one(xmath::Acos)},
      {"atan", one(xmath::Atan)},
      {"atan2", two(xmath::Atan2)},
      {"sinh", one(xmath::Sinh)},
      {"cosh", one(xmath::Cosh)},
      {"tanh", one(xmath::Tanh)},
      {"asinh", one(xmath::Asinh)},
      {"acosh", one(xmath::Acosh)},
      {"atanh", one(xmath::Atanh)},
      {"pow", two(xmath::Pow)},
      {"hypot", two(xmath::Hypot)},
      {"gamma", [](polonaise::TExtended x, polonaise::TExtended) { return Gamma(x); }},
      {"fact", [](polonaise::TExtended x, polonaise::TExtended) { return RealFactorial(x); }},
  };
  return all;
}

// Reads one value stored as ten bytes, without the padding a long double has in memory. A short
// read only sets the stream's fail state, so the caller must test the stream before using the
// result.
polonaise::TExtended Get(std::istream& in) {
  char bytes[10];
  in.read(bytes, sizeof bytes);
  polonaise::TExtended v = 0;
  std::memcpy(static_cast<void*>(&v), bytes, sizeof bytes);
  return v;
}

TEST(ExtendedMathBits, EveryResultOfTheCheckedInFileToTheLastBit) {
  std::ifstream in(std::string(POLONAISE_TEST_DATA_DIR) + "/bits.bin", std::ios::binary);
  ASSERT_TRUE(in) << "tests/numeric/data/bits.bin is missing";
  std::string line;
  std::getline(in, line);
  ASSERT_EQ(line, "polonaise-bits 1");
  std::set<std::string> seen;
  // Each block is a text line "name arity count" followed directly by raw records of arity + 1
  // values: with arity 2 and count 10000, 10000 * 3 * 10 = 300000 bytes. Nothing separates the
  // last record from the next header, so a wrong arity or count would misalign everything after
  // it.
  while (std::getline(in, line) && line != "end") {
    std::istringstream header(line);
    std::string name;
    int arity = 0, count = 0;
    header >> name >> arity >> count;
    ASSERT_EQ(Functions().count(name), 1u) << "no function " << name;
    ASSERT_GE(count, 10000) << name;
    seen.insert(name);
    const Function& f = Functions().at(name);
    int differ = 0;
    for (int i = 0; i < count; ++i) {
      const polonaise::TExtended x = Get(in);
      // Separate statements fix the reading order: x, then y if there is one, then the result.
      const polonaise::TExtended y = arity == 2 ? Get(in) : 0;
      const polonaise::TExtended expected = Get(in);
      ASSERT_TRUE(in) << name << ": the file ends early";
      const polonaise::TExtended v = f(x, y);
      // Every mismatch is counted, but just the first five are printed.
      if (!test::SameBits(v, expected) && ++differ <= 5)
        ADD_FAILURE() << name << " of " << test::Describe(x) << (arity == 2 ? ", " + test::Describe(y) : "") << ": "
                      << test::Describe(v) << " instead of " << test::Describe(expected);
    }
    EXPECT_EQ(differ, 0) << name << ": results differing from the file";
  }
  // The loop also stops when the stream runs out; line is then not "end", so a truncated file
  // fails here.
  EXPECT_EQ(line, "end");
  // Each name in seen was found in the map, so equal sizes mean equal sets; a repeated block
  // counts once.
  EXPECT_EQ(seen.size(), Functions().size()) << "a function is missing from the file";
}

} // namespace
} // namespace polonaise
