#include "random/beta_supply.h"

#include <cstddef>

#include "command/limits.h"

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
// and copied where the arm is kept, pointed to where it is not.
const std::int32_t FEW_TRIALS = 11;
BetaArm few_trials[FEW_TRIALS * (FEW_TRIALS + 1) / 2];
// Where each count of trials starts in few_trials, trials (trials + 1) / 2:
// a lookup, which takes fewer instructions than the product and its
// halving for every arm of few trials past the kept ones in every round.
constexpr std::int8_t FEW_TRIALS_START[FEW_TRIALS] = {0,  1,  3,  6,  10, 15,
                                                      21, 28, 36, 45, 55};
constexpr bool starts_are_triangular() {
  for (std::int32_t trials = 0; trials < FEW_TRIALS; ++trials)
    if (FEW_TRIALS_START[trials] != trials * (trials + 1) / 2) return false;
  return true;
}
static_assert(starts_are_triangular(),
              "each count of trials starts where the counts before it end");
inline std::int32_t few_trials_index(std::int32_t successes,
                                     std::int32_t trials) {
  return FEW_TRIALS_START[trials] + successes;
}

// A span's constants when they are not kept, and what the arms of many
// trials among them are worked out from: their shapes, in span order, and
// where in the span each arm is. span_reached points each arm of such a
// span to its constants: in few_trials for an arm of few trials, which
// spares the copy, else its slot of span_arms.
BetaArm span_arms[SPAN_ARMS];
const BetaArm* span_reached[SPAN_ARMS];
double many_shapes[2 * SPAN_ARMS];
std::int32_t many_at[SPAN_ARMS];

// A span whose arms all have the same few trials and successes (every span
// of a new experiment's table) needs nothing done in a round where
// span_arms holds those constants in every slot already: span_alike[s] is
// the few_trials index common to the arms of span s (the arms from s
// SPAN_ARMS on), found by keep_constants, or NOT_ALIKE; span_arms_alike is
// the index whose constants fill the whole of span_arms, or NOT_ALIKE.
const std::int32_t NOT_ALIKE = -1;
static_assert(sizeof few_trials / sizeof few_trials[0] <= 127,
              "a few_trials index fits a signed byte");
std::int8_t span_alike[MAX_ARMS / SPAN_ARMS];
std::int32_t span_arms_alike = NOT_ALIKE;

// The constants of the first KEPT_ARMS arms are worked out once and kept,
// whole spans of them, in what the budget leaves; those of any further arm
// are worked out anew in each round, a span at a time.
const std::size_t SPAN_BYTES =
    sizeof span_arms + sizeof span_reached + sizeof many_shapes +
    sizeof many_at + sizeof span_alike + sizeof span_arms_alike;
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

// The few_trials index common to rows[0] to rows[count - 1], or NOT_ALIKE.
std::int32_t alike_index(const ArmRow rows[], std::int32_t count) {
  const std::int32_t successes = rows[0].successes;
  const std::int32_t trials = rows[0].trials;
  if (trials >= FEW_TRIALS) return NOT_ALIKE;
  for (std::int32_t k = 1; k < count; ++k)
    if (rows[k].successes != successes || rows[k].trials != trials)
      return NOT_ALIKE;
  return few_trials_index(successes, trials);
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
  for (std::int32_t first = KEPT_ARMS; first < rows; first += SPAN_ARMS) {
    const std::int32_t count =
        rows - first < SPAN_ARMS ? rows - first : SPAN_ARMS;
    span_alike[first / SPAN_ARMS] =
        static_cast<std::int8_t>(alike_index(table + first, count));
  }
  // The few_trials constants are this table's now, which span_arms may
  // not hold.
  span_arms_alike = NOT_ALIKE;
}

// Past the kept arms, anew in every round unless the span's arms are alike
// and span_arms holds their constants from an earlier span: the arms of
// many trials all in one call, which takes their square roots and
// divisions side by side, and the arms of few trials pointed to their
// counts' constants; a span of none of those is handed span_arms side by
// side, as the draws take them fastest. A span of alike arms fills every
// slot of span_arms, so that any later span of those arms, a short one
// too, finds them there.
SpanConstants span_constants(const ArmRow table[], std::int32_t first,
                             std::int32_t count) {
  if (first < KEPT_ARMS) return SpanConstants{kept + first, nullptr};
  const std::int32_t alike = span_alike[first / SPAN_ARMS];
  if (alike != NOT_ALIKE) {
    if (alike != span_arms_alike) {
      for (std::int32_t k = 0; k < SPAN_ARMS; ++k)
        span_arms[k] = few_trials[alike];
      span_arms_alike = alike;
    }
    return SpanConstants{span_arms, nullptr};
  }
  span_arms_alike = NOT_ALIKE;
  const ArmRow* rows = table + first;
  std::int32_t many = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const ArmRow& row = rows[k];
    if (row.trials < FEW_TRIALS) {
      span_reached[k] =
          &few_trials[few_trials_index(row.successes, row.trials)];
    } else {
      many_shapes[2 * many] = count_shape(row.successes);
      many_shapes[2 * many + 1] = count_shape(row.trials - row.successes);
      many_at[many++] = k;
    }
  }
  beta_arms(many_shapes, many_at, many, span_arms);
  if (many == count) return SpanConstants{span_arms, nullptr};
  // Only now, so that a span of many trials each stores no pointers.
  for (std::int32_t i = 0; i < many; ++i)
    span_reached[many_at[i]] = &span_arms[many_at[i]];
  return SpanConstants{nullptr, span_reached};
}
