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
      std::int32_t wins[8] = {0}, reference_wins[8] = {0};
      init_genrand(seed);
      run_rounds(c.rows, c.arms, wins);
      ReferenceStream ref;
      reference_seed(&ref, seed);
      reference_rounds(&ref, c.rows, c.arms, reference_wins);
      for (int j = 0; j < c.arms; ++j)
        EXPECT_EQ(reference_wins[j], wins[j]) << "arm " << j;
      EXPECT_EQ(static_cast<std::uint32_t>(ref.engine()), genrand_int32())
          << "the rounds drew a different number of uniforms";
    }
  }
}

}  // namespace
