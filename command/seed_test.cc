#include "command/seed.h"

#include <cstdint>
#include <ctime>

#include "gtest/gtest.h"

namespace {

TEST(Seed, IsTheLow32BitsOfTheTime) {
  struct Case {
    std::time_t time;
    std::uint32_t seed;
  };
  const Case cases[] = {
      {0, 0u},
      {5, 5u},
      {1780729689, 1780729689u},  // 2026
      {2147483647, 2147483647u},  // the last second of a 32-bit time_t
      {2147483648LL, 2147483648u},
      {4294967295LL, 4294967295u},
      // Past 2106 the seed wraps, and keeps changing every second.
      {4294967296LL + 5, 5u},
      {8589934591LL, 4294967295u},
      {8589934592LL + 1234567, 1234567u},
      // Before 1970: the bit pattern of the 64-bit value.
      {-1, 0xffffffffu},
      {-4294967296LL, 0u},
      {-2147483648LL, 0x80000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<long long>(c.time));
    EXPECT_EQ(c.seed, seed_from_time(c.time));
  }
}

TEST(Seed, ClockSeedIsTheCurrentSecond) {
  // Two equal reads around the call pin the second it read.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::time_t before = std::time(nullptr);
    const std::uint32_t seed = clock_seed();
    const std::time_t after = std::time(nullptr);
    if (before != after) continue;
    EXPECT_EQ(seed_from_time(before), seed);
    return;
  }
  FAIL() << "the clock never held still for one call";
}

}  // namespace
