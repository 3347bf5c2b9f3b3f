// Programs over 2^27 names and more: the last value slots lie beyond 2 GiB
// from the first, out of reach of a 32-bit displacement, and the machine code
// must still address every one of them. About 3 GB of memory (CTest label
// large_memory).
#include <polonaise/Polonaise_inverse.h>

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>

using namespace polonaise;
using E = TPolonaise_inverse;
using Mode = E::TNativeMode;

namespace {

TEST(Large, MachineCodeReadsValueSlotsBeyondTwoGigabytes) {
  // The name "a" 2^27 - 1 times (the first one is the variable), then c at
  // index 2^27 - 1, the last slot within reach, and b at 2^27, the first
  // beyond it.
  constexpr std::size_t kBoundary = std::size_t{1} << 27;
  std::string names;
  names.reserve(2 * kBoundary + 4);
  for (std::size_t i = 0; i + 1 < kBoundary; ++i) names += "a ";
  names += "c b";
  // Pure arithmetic (b pushed three times stays in a register), and handlers
  // around which values wait in memory.
  const struct {
    const char* program;
    polonaise::TExtended expected;
  } cases[] = {
      {"c b - b b * b + * 1 +", -47}, // (3 - 7) * (3 * 3 + 3) + 1
      {"b ! c + b 2 ^ - a +", -4.5L}, // 2^3 - (3! + 7) + 0.5
  };
  E engine;
  engine.FRaiseLevel = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    engine.SetNativeMode(Mode::Always);
    ASSERT_TRUE(engine.Compile(c.program, names));
    ASSERT_EQ(engine.Values().size(), kBoundary + 1);
    EXPECT_EQ(engine.HasNativeCode(), E::CanMakeNativeCode());
    const auto values = engine.BindValues();
    values[0] = 0.5L;
    values[kBoundary - 1] = 7;
    values[kBoundary] = 3;
    const polonaise::TExtended steps = engine.RunSteps();
    EXPECT_EQ(steps, c.expected);
    for (Mode mode : {Mode::Always, Mode::Off}) {
      engine.SetNativeMode(mode);
      const polonaise::TExtended run = engine.Run();
      EXPECT_EQ(std::memcmp(&run, &steps, 10), 0)
          << static_cast<double>(run) << " instead of " << static_cast<double>(steps);
      polonaise::TExtended result = 0;
      EXPECT_EQ(engine.Run(values, std::span(&result, 1)), 1u);
      EXPECT_EQ(std::memcmp(&result, &steps, 10), 0);
    }
  }
}

} // namespace
