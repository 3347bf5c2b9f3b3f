// Reading the reference values of this directory (written by
// scripts/reference/make_reference.sh) and measuring errors in ulps.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef POLONAISE_TEST_DATA_DIR
#error "POLONAISE_TEST_DATA_DIR must name tests/numeric/data"
#endif

namespace polonaise::test {

// One line: the function's name, the exact argument (or the two operands x
// and a of "x a ^" and "x a /^"), the reference rounded to the nearest
// extended real, and what that rounding left out in its ulps.
struct Reference {
  std::string name;
  long double x = 0;
  long double a = 0; // the second operand, when the line has one
  long double y = 0;
  double rest = 0;
};

// A C hexadecimal float without its "0x" ("-c.8p+0"), read whatever the locale.
inline bool ReadHex(std::string_view text, long double& value) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::hex);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (negative) value = -value;
  return true;
}

inline bool ReadFraction(std::string_view text, double& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// The rows of file (in this directory); an empty list when it is missing or
// a line does not parse, which the callers report as a failure.
inline std::vector<Reference> LoadReference(const std::string& file) {
  std::ifstream in(std::string(POLONAISE_TEST_DATA_DIR) + "/" + file);
  std::vector<Reference> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::string_view fields[5];
    std::string_view rest(line);
    std::size_t count = 0;
    for (; count < 5; ++count) {
      const auto start = rest.find_first_not_of(' ');
      if (start == std::string_view::npos) break;
      rest.remove_prefix(start);
      fields[count] = rest.substr(0, rest.find(' '));
      rest.remove_prefix(fields[count].size());
    }
    if (count < 4 || rest.find_first_not_of(' ') != std::string_view::npos) return {};
    const std::size_t yAt = count - 2; // y and r are the last two fields
    Reference row;
    row.name = fields[0];
    if (!ReadHex(fields[1], row.x) || (count == 5 && !ReadHex(fields[2], row.a)) || !ReadHex(fields[yAt], row.y) ||
        !ReadFraction(fields[yAt + 1], row.rest))
      return {};
    rows.push_back(row);
  }
  return rows;
}

// The signed error of computed against the exact reference, in units of the
// last place of the reference: 1 ulp is 2^-63 of the value at its binade's
// bottom, 2^-64 at its top, and 2^-16445 below the normal range.
inline double UlpError(long double computed, const Reference& ref) {
  int e;
  std::frexp(ref.y, &e); // y = m 2^e, 1/2 <= |m| < 1
  return static_cast<double>(std::ldexp(computed - ref.y, 64 - std::max(e, -16381))) - ref.rest;
}

} // namespace polonaise::test
