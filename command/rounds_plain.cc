// The rounds of the plain build (DRAVEL_PLAIN): one betaFn per arm in
// table order, the first strictly highest draw above 0 winning the round.
// rounds.cc, over the fast routines, draws the same.
#include "command/rounds.h"

#include "command/limits.h"
#include "random/beta.h"

namespace {

// The Jeffreys prior: an arm of s successes in n trials draws from
// Beta(s + 1/2, n - s + 1/2).
const double PRIOR = 0.5;

}  // namespace

void run_rounds(const ArmRow table[], std::int32_t row_count,
                std::int32_t wins[]) {
  for (std::int32_t round = 1; round <= ROUNDS; ++round) {
    std::int32_t best = -1;
    double best_value = 0.0;
    for (std::int32_t j = 0; j < row_count; ++j) {
      const ArmRow& row = table[j];
      const double draw =
          betaFn(row.successes + PRIOR, row.trials - row.successes + PRIOR);
      if (draw > best_value) {
        best = j;
        best_value = draw;
      }
    }
    if (best != -1) ++wins[best];
  }
}
