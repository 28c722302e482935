#include "random/mt19937.h"

#include <cstdint>
#include <random>

#include "gtest/gtest.h"
#include "tests/support/simd_choice.h"

namespace {

// Draws n outputs from both and reports the first index where they differ.
void expect_same_stream(std::mt19937& oracle, long n) {
  for (long i = 0; i < n; ++i) {
    const std::uint32_t want = static_cast<std::uint32_t>(oracle());
    const std::uint32_t got = genrand_int32();
    ASSERT_EQ(want, got) << "output " << i;
  }
}

// Runs first so that the generator is still unseeded; gtest keeps file order.
TEST(Mt19937, NeverSeededStartsAsSeed5489) {
  std::mt19937 oracle(5489u);
  expect_same_stream(oracle, 2000);
}

// On every path this CPU has, each with its own twist and delivery loops.
TEST(Mt19937, MatchesStandardEngineForSeveralSeeds) {
  const unsigned long seeds[] = {0ul, 1ul, 5489ul, 4294967295ul, 20261220ul};
  for (Simd path : EVERY_SIMD) {
    if (!use_simd(path)) continue;
    SCOPED_TRACE(simd_name(path));
    for (unsigned long seed : seeds) {
      SCOPED_TRACE(seed);
      init_genrand(seed);
      std::mt19937 oracle(static_cast<std::uint32_t>(seed));
      // Many regenerations, including the 624-boundaries.
      expect_same_stream(oracle, 624 * 40 + 7);
    }
  }
  use_program_simd();
}

TEST(Mt19937, TenThousandthOutputOfDefaultSeed) {
  init_genrand(5489ul);
  std::uint32_t y = 0;
  for (int i = 0; i < 10000; ++i) y = genrand_int32();
  EXPECT_EQ(4123659995u, y);
}

TEST(Mt19937, ReseedingMidBlockDropsTheRestOfIt) {
  init_genrand(7ul);
  for (int i = 0; i < 300; ++i) genrand_int32();
  init_genrand(11ul);
  std::mt19937 oracle(11u);
  expect_same_stream(oracle, 1300);
  // And the same seed twice gives the same stream twice.
  init_genrand(11ul);
  oracle.seed(11u);
  expect_same_stream(oracle, 700);
}

TEST(Mt19937, OnlySeedModulo2To32Counts) {
  if (sizeof(unsigned long) < 8) GTEST_SKIP() << "unsigned long is 32 bits";
  const unsigned long wide = static_cast<unsigned long>(
      (static_cast<unsigned long long>(3) << 32) + 12345u);
  init_genrand(wide);
  std::mt19937 oracle(12345u);
  expect_same_stream(oracle, 1000);
}

TEST(Mt19937, RealsAreOutputsTimes2ToMinus32) {
  init_genrand(42ul);
  std::mt19937 oracle(42u);
  for (int i = 0; i < 5000; ++i) {
    const double want = static_cast<double>(oracle()) / 4294967296.0;
    const double got = (i % 2 == 0) ? genrand_real2() : realRand();
    ASSERT_EQ(want, got) << "draw " << i;
    ASSERT_LT(got, 1.0);
  }
}

}  // namespace
