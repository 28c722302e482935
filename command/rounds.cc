#include "command/rounds.h"

#include "command/limits.h"
#include "random/variates.h"

void run_rounds(const ArmRow table[], std::int32_t row_count,
                std::int32_t wins[]) {
  for (std::int32_t round = 1; round <= ROUNDS; ++round) {
    std::int32_t best = -1;
    double best_value = 0.0;
    for (std::int32_t j = 0; j < row_count; ++j) {
      const ArmRow& arm = table[j];
      // The table reader guarantees 0 <= successes <= trials, so the
      // failure count cannot overflow and both shapes are at least 0.5:
      // betaFn's check for shapes that are not > 0 can be skipped.
      GammaShape success, failure;
      gammaShapes(static_cast<double>(arm.successes) + 0.5,
                  static_cast<double>(arm.trials - arm.successes) + 0.5,
                  &success, &failure);
      const double draw = betaShaped(success, failure);
      // A NaN draw compares false and never leads.
      if (draw > best_value) {
        best = j;
        best_value = draw;
      }
    }
    if (best != -1) ++wins[best];
  }
}
