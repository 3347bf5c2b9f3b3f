// The process locale taken from the environment, as the window takes it, for
// test programs that prove themselves independent of it.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace polonaise::test {

// Sets the locale from the environment. False, with a message, when the run
// asks for a decimal-comma locale (POLONAISE_EXPECT_COMMA_LOCALE) and did not
// get one: a missing locale must not make such a run pass unnoticed.
inline bool ApplyEnvironmentLocale() {
  std::setlocale(LC_ALL, "");
  if (std::getenv("POLONAISE_EXPECT_COMMA_LOCALE") != nullptr &&
      std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
    std::fprintf(stderr, "the locale %s is not installed or has no decimal comma\n", std::getenv("LC_ALL"));
    return false;
  }
  return true;
}

} // namespace polonaise::test
