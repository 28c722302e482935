#include "command/rounds.h"

#include <cstddef>

#include "command/limits.h"
#include "random/beta_run.h"

namespace {

// A round's draws are made a span of arms at a time. Spans of an even
// length keep the arms paired as one run of the whole table would; the
// draws are the same either way, since beta_run equals the plain draws for
// any run of arms. 256 arms a span leave as much room to keep arms (below)
// as 512 did before a span also held its arms' shapes.
const std::int32_t SPAN_ARMS = 256;

// Bytes the rounds may keep: as much as the table's wins and rows leave of
// a full table's 4 MiB peak, with room for the program itself.
const std::size_t ROUNDS_BYTES = MAX_ARMS * sizeof(double);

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

// The lead is looked for four draws at a time: a draw that leads is rare
// after the first spans of a round, so one branch on four comparisons
// passes over most of them. A span's last group is filled up with draws of
// 0, which never lead.
const std::int32_t LEAD_GROUP = 4;
double draws[SPAN_ARMS + LEAD_GROUP - 1];

// The constants of the first KEPT_ARMS arms are worked out once and kept,
// whole spans of them; those of any further arm are worked out anew in each
// round, a span at a time, which costs two square roots and two divisions
// per arm unless the arm has few trials.
const std::size_t SPAN_BYTES =
    sizeof span_arms + sizeof many_shapes + sizeof many_at + sizeof draws;
const std::int32_t KEPT_ARMS = static_cast<std::int32_t>(
    (ROUNDS_BYTES - SPAN_BYTES - sizeof few_trials) /
    sizeof(BetaArm) / SPAN_ARMS * SPAN_ARMS);
static_assert(KEPT_ARMS >= 8 * SPAN_ARMS, "the rounds keep too few arms");

BetaArm kept[KEPT_ARMS];

// Moves the lead to the first of draws[0] to draws[count - 1] that beats
// it, and on to any later one that beats that; first is the arm of
// draws[0]. A NaN draw compares false and never leads.
void keep_the_lead(std::int32_t first, std::int32_t count, std::int32_t* best,
                   double* best_value) {
  for (std::int32_t k = count; k % LEAD_GROUP != 0; ++k) draws[k] = 0.0;
  for (std::int32_t g = 0; g < count; g += LEAD_GROUP) {
    const double* group = draws + g;
    const double lead = *best_value;
    if (!((group[0] > lead) | (group[1] > lead) | (group[2] > lead) |
          (group[3] > lead)))
      continue;
    for (std::int32_t k = 0; k < LEAD_GROUP; ++k) {
      if (group[k] > *best_value) {
        *best = first + g + k;
        *best_value = group[k];
      }
    }
  }
}

// The shape of a count of successes or of failures. The table reader
// guarantees 0 <= successes <= trials, so the failure count cannot
// overflow and both shapes are at least 0.5, as beta_arm requires.
inline double count_shape(std::int32_t count) {
  return static_cast<double>(count) + 0.5;
}
void counts_constants(std::int32_t successes, std::int32_t trials,
                      BetaArm* arm) {
  beta_arm(count_shape(successes), count_shape(trials - successes), arm);
}
void arm_constants(const ArmRow& row, BetaArm* arm) {
  if (row.trials < FEW_TRIALS)
    *arm = few_trials[few_trials_index(row.successes, row.trials)];
  else
    counts_constants(row.successes, row.trials, arm);
}

// arm_constants of each of `count` rows into span_arms, anew in every
// round: the arms of many trials all in one call, which takes their square
// roots and divisions side by side.
void span_constants(const ArmRow rows[], std::int32_t count) {
  std::int32_t many = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const ArmRow& row = rows[k];
    if (row.trials < FEW_TRIALS) {
      arm_constants(row, &span_arms[k]);
    } else {
      many_shapes[2 * many] = count_shape(row.successes);
      many_shapes[2 * many + 1] = count_shape(row.trials - row.successes);
      many_at[many++] = k;
    }
  }
  beta_arms(many_shapes, many_at, many, span_arms);
}

}  // namespace

void run_rounds(const ArmRow table[], std::int32_t row_count,
                std::int32_t wins[]) {
  for (std::int32_t trials = 0; trials < FEW_TRIALS; ++trials)
    for (std::int32_t successes = 0; successes <= trials; ++successes)
      counts_constants(successes, trials,
                       &few_trials[few_trials_index(successes, trials)]);
  const std::int32_t kept_count = row_count < KEPT_ARMS ? row_count : KEPT_ARMS;
  for (std::int32_t j = 0; j < kept_count; ++j)
    arm_constants(table[j], &kept[j]);
  for (std::int32_t round = 1; round <= ROUNDS; ++round) {
    std::int32_t best = -1;
    double best_value = 0.0;
    for (std::int32_t first = 0; first < row_count; first += SPAN_ARMS) {
      const std::int32_t count =
          row_count - first < SPAN_ARMS ? row_count - first : SPAN_ARMS;
      const BetaArm* arms = kept + first;
      if (first >= KEPT_ARMS) {
        span_constants(table + first, count);
        arms = span_arms;
      }
      beta_run(arms, count, draws);
      keep_the_lead(first, count, &best, &best_value);
    }
    if (best != -1) ++wins[best];
  }
}
