// The rounds against the reference rounds from one seed: every arm's wins,
// and the generator's place in the stream afterwards.
#ifndef DRAVEL_TESTS_SUPPORT_REFERENCE_ROUNDS_CHECK_H
#define DRAVEL_TESTS_SUPPORT_REFERENCE_ROUNDS_CHECK_H

#include <cstdint>

#include "command/arm_row.h"
#include "command/limits.h"
#include "command/rounds.h"
#include "gtest/gtest.h"
#include "random/mt19937.h"
#include "tests/reference/reference_variates.h"

// Stops at the first arm whose wins differ (a caller that must stop too
// checks HasFatalFailure).
inline void expect_reference_rounds(const ArmRow rows[], int arms,
                                    std::uint32_t seed) {
  static std::int32_t wins[MAX_ARMS], reference_wins[MAX_ARMS];
  for (int j = 0; j < arms; ++j) wins[j] = reference_wins[j] = 0;
  init_genrand(seed);
  run_rounds(rows, arms, wins);
  ReferenceStream ref;
  reference_seed(&ref, seed);
  reference_rounds(&ref, rows, arms, reference_wins);
  for (int j = 0; j < arms; ++j)
    ASSERT_EQ(reference_wins[j], wins[j]) << "arm " << j;
  EXPECT_EQ(static_cast<std::uint32_t>(ref.engine()), genrand_int32())
      << "the rounds drew a different number of uniforms";
}

#endif
