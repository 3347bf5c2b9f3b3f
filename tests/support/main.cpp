// Test entry: takes the process locale from the environment, as the window
// does, so that the suites prove themselves independent of it.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  if (std::getenv("POLONAISE_EXPECT_COMMA_LOCALE") != nullptr &&
      std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
    std::fprintf(stderr, "the locale %s is not installed or has no decimal comma\n", std::getenv("LC_ALL"));
    return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
