// Test entry: takes the process locale from the environment, as the window
// does, so that the suites prove themselves independent of it.
#include <gtest/gtest.h>

#include "EnvironmentLocale.h"

int main(int argc, char** argv) {
  if (!polonaise::test::ApplyEnvironmentLocale()) return 1;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
