#include "command/rounds.h"

#include "command/limits.h"
#include "random/beta_run.h"

namespace {

// Each arm's shape constants, worked out once per run.
BetaArm arms[MAX_ARMS];

// The table reader guarantees 0 <= successes <= trials, so the failure
// count cannot overflow and both shapes are at least 0.5, as beta_arm
// requires.
double success_shape(const ArmRow& arm) {
  return static_cast<double>(arm.successes) + 0.5;
}
double failure_shape(const ArmRow& arm) {
  return static_cast<double>(arm.trials - arm.successes) + 0.5;
}

}  // namespace

void run_rounds(const ArmRow table[], std::int32_t row_count,
                std::int32_t wins[], double scratch[]) {
  for (std::int32_t j = 0; j < row_count; ++j)
    beta_arm(success_shape(table[j]), failure_shape(table[j]), &arms[j]);
  double* draws = scratch;
  for (std::int32_t round = 1; round <= ROUNDS; ++round) {
    beta_run(arms, row_count, draws);
    std::int32_t best = -1;
    double best_value = 0.0;
    for (std::int32_t j = 0; j < row_count; ++j) {
      // A NaN draw compares false and never leads.
      if (draws[j] > best_value) {
        best = j;
        best_value = draws[j];
      }
    }
    if (best != -1) ++wins[best];
  }
}
