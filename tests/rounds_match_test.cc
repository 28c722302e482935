// The rounds loop against the plain reference loop over the reference
// variates: the same wins for every arm, and the generator at the same place
// in the stream afterwards, over tables of different sizes and shapes.
#include <cstdint>

#include "command/arm_row.h"
#include "command/limits.h"
#include "command/rounds.h"
#include "gtest/gtest.h"
#include "random/mt19937.h"
#include "tests/reference/reference_variates.h"
#include "tests/support/reference_rounds_check.h"

namespace {

struct RoundsCase {
  const char* name;
  int arms;
  ArmRow rows[8];
};

const RoundsCase CASES[] = {
    {"one arm", 1, {{7, 5, 5, 1}}},
    {"zero counts", 2, {{1, 0, 0, 1}, {2, 0, 20, 1}}},
    {"all successes and a huge count", 4,
     {{1, 3, 10, 1}, {2, 10, 10, 0}, {3, 0, 0, 1}, {4, 1000, 1000000, -2}}},
    {"eight close arms", 8,
     {{1, 50, 100, 1}, {2, 51, 100, 1}, {3, 49, 100, 1}, {4, 50, 100, 1},
      {5, 5, 10, 1}, {6, 500, 1000, 1}, {7, 0, 1, 1}, {8, 1, 1, 1}}},
};

TEST(RoundsMatchReference, SameWinsAndSameStreamPosition) {
  const std::uint32_t seeds[] = {0u, 1u, 5489u, 4294967295u};
  for (const RoundsCase& c : CASES) {
    for (std::uint32_t seed : seeds) {
      SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
      expect_reference_rounds(c.rows, c.arms, seed);
    }
  }
}

// Arms of 10, 11 and 12 trials, every count of successes of each, lie on
// either side of the edge between the constants worked out once per pair
// of counts and those worked out per arm.
TEST(RoundsMatchReference, ArmsAroundTheEdgeOfFewTrials) {
  ArmRow rows[11 + 12 + 13];
  int arms = 0;
  for (std::int32_t trials = 10; trials <= 12; ++trials)
    for (std::int32_t successes = 0; successes <= trials; ++successes) {
      rows[arms] = ArmRow{arms, successes, trials, 1};
      ++arms;
    }
  for (std::uint32_t seed : {3u, 20261221u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    expect_reference_rounds(rows, arms, seed);
  }
}

// An arm of 2147483647 successes in as many trials draws exactly 1 about
// once in 2,000 draws, so that in rounds of many such arms two or more
// often share the highest draw, the earlier of them winning it: in 2 of the
// 5,000 rounds of 30 arms from seed 5489, and in about 1 round in 50 of 300
// arms, whose tied arms may lie in different spans. Of 1,000 arms from seed
// 5489, two rounds have two draws of 1 within four successive arms, the
// first of them the round's first 1.
TEST(RoundsMatchReference, TiesGoToTheEarlierArm) {
  static ArmRow rows[1000];
  for (int j = 0; j < 1000; ++j)
    rows[j] = ArmRow{j, 2147483647, 2147483647, 1};
  const struct {
    int arms;
    std::uint32_t seed;
  } cases[] = {{30, 5489u}, {300, 1u}, {300, 5489u}, {1000, 5489u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.arms << " arms, seed " << c.seed);
    expect_reference_rounds(rows, c.arms, c.seed);
  }
}

}  // namespace
