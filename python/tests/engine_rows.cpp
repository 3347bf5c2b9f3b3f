// Runs the engine directly on rows of values, for tests that compare the
// Python module's results with it bit for bit.
//
//   polonaise_engine_rows EXPRESSION NAMES < rows
//
// Each input line holds one value per name, each as the 20 hexadecimal digits
// of its 10 bytes in memory order; each output line is the result in the same
// form, or "E" followed by the error code (101 to 103 for processor faults).
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include <polonaise/FloatingPointFault.h>
#include <polonaise/Polonaise_inverse.h>

namespace {

long double FromHex(const std::string& hex) {
  unsigned char bytes[sizeof(long double)] = {};
  for (std::size_t i = 0; i < 10 && 2 * i + 1 < hex.size(); ++i)
    bytes[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  long double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

std::string ToHex(long double v) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &v, sizeof v);
  std::string hex;
  char two[3];
  for (int i = 0; i < 10; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    hex += two;
  }
  return hex;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: polonaise_engine_rows EXPRESSION NAMES < rows\n", stderr);
    return 2;
  }
  polonaise::TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  if (!engine.Compile(argv[1], argv[2])) {
    std::printf("E%d\n", engine.ErrorCode());
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream fields(line);
    std::string hex;
    auto slots = engine.BindValues();
    for (std::size_t i = 0; i < slots.size() && fields >> hex; ++i) slots[i] = FromHex(hex);
    try {
      const long double result = engine.Run();
      if (engine.FError) {
        std::printf("E%d\n", engine.ErrorCode());
        engine.SetError(0);
      } else {
        std::printf("%s\n", ToHex(result).c_str());
      }
    } catch (const polonaise::FloatingPointFault& fault) {
      std::printf("E%d\n", 101 + static_cast<int>(fault.kind()));
    }
  }
  return 0;
}
