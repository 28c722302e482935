#include "random/beta_supply.h"

#include <cstddef>

namespace {

// The bytes that the supply may keep: 512 KiB. A run over a full table
// must peak below 4 MiB of memory. Of those, the table takes 1 MiB (65,536
// rows of 16 bytes), its wins 256 KiB, and the program itself (code, C
// library, stack and buffers) about 2.2 MiB, which leaves 0.55 MiB: 512
// KiB of it for the supply, the rest a margin (docs/performance.md has the
// peaks measured).
const std::size_t SUPPLY_BYTES = 512 * 1024;

double prior;

// Arms of few trials are most of a young experiment's table (every arm
// starts at 0 of 0), and they have few distinct counts: their constants are
// worked out once for each pair of counts, trials from 0 to FEW_TRIALS - 1,
// and copied wherever such an arm needs them.
const std::int32_t FEW_TRIALS = 11;
BetaArm few_trials[FEW_TRIALS * (FEW_TRIALS + 1) / 2];
inline std::int32_t few_trials_index(std::int32_t successes,
                                     std::int32_t trials) {
  return trials * (trials + 1) / 2 + successes;
}

// A span's constants when they are not kept, and what the arms of many
// trials among them are worked out from: their shapes, in span order, and
// where in the span each arm is.
BetaArm span_arms[SPAN_ARMS];
double many_shapes[2 * SPAN_ARMS];
std::int32_t many_at[SPAN_ARMS];

// The constants of the first KEPT_ARMS arms are worked out once and kept,
// whole spans of them, in what the budget leaves; those of any further arm
// are worked out anew in each round, a span at a time.
const std::size_t SPAN_BYTES =
    sizeof span_arms + sizeof many_shapes + sizeof many_at;
const std::int32_t KEPT_ARMS = static_cast<std::int32_t>(
    (SUPPLY_BYTES - SPAN_BYTES - sizeof few_trials) / sizeof(BetaArm) /
    SPAN_ARMS * SPAN_ARMS);
static_assert(KEPT_ARMS >= 8 * SPAN_ARMS, "the supply keeps too few arms");
BetaArm kept[KEPT_ARMS];

inline double count_shape(std::int32_t count) {
  return static_cast<double>(count) + prior;
}
void counts_constants(std::int32_t successes, std::int32_t trials,
                      BetaArm* arm) {
  beta_arm(count_shape(successes), count_shape(trials - successes), arm);
}
void row_constants(const ArmRow& row, BetaArm* arm) {
  if (row.trials < FEW_TRIALS)
    *arm = few_trials[few_trials_index(row.successes, row.trials)];
  else
    counts_constants(row.successes, row.trials, arm);
}

}  // namespace

void keep_constants(const ArmRow table[], std::int32_t rows,
                    double prior_count) {
  prior = prior_count;
  for (std::int32_t trials = 0; trials < FEW_TRIALS; ++trials)
    for (std::int32_t successes = 0; successes <= trials; ++successes)
      counts_constants(successes, trials,
                       &few_trials[few_trials_index(successes, trials)]);
  const std::int32_t kept_rows = rows < KEPT_ARMS ? rows : KEPT_ARMS;
  for (std::int32_t j = 0; j < kept_rows; ++j)
    row_constants(table[j], &kept[j]);
}

// Past the kept arms, anew in every round: the arms of many trials all in
// one call, which takes their square roots and divisions side by side.
const BetaArm* span_constants(const ArmRow table[], std::int32_t first,
                              std::int32_t count) {
  if (first < KEPT_ARMS) return kept + first;
  const ArmRow* rows = table + first;
  std::int32_t many = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const ArmRow& row = rows[k];
    if (row.trials < FEW_TRIALS) {
      row_constants(row, &span_arms[k]);
    } else {
      many_shapes[2 * many] = count_shape(row.successes);
      many_shapes[2 * many + 1] = count_shape(row.trials - row.successes);
      many_at[many++] = k;
    }
  }
  beta_arms(many_shapes, many_at, many, span_arms);
  return span_arms;
}
