// Where the rounds get the constants of the arms they draw for (BetaArm,
// beta_run.h), a span of arms at a time: kept from the start of the run
// for as many arms as the memory budget holds, and worked out anew in
// every round for the arms past those. Whichever way, a span's constants
// are those of beta_arm for each arm's two shapes, field for field.
#ifndef DRAVEL_RANDOM_BETA_SUPPLY_H
#define DRAVEL_RANDOM_BETA_SUPPLY_H

#include <cstdint>

#include "command/arm_row.h"
#include "random/beta_run.h"

// The most arms of one span. Even, so that every span but the last holds
// whole pairs of arms, as beta_run draws them.
const std::int32_t SPAN_ARMS = 256;

// Sets the supply up for a table of `rows` rows, at most MAX_ARMS
// (command/limits.h): each arm draws from
// Beta(successes + prior, trials - successes + prior). Every row must have
// 0 <= successes <= trials, and prior must be > 0, so that both shapes are
// > 0. Called before the first span_constants of a table.
void keep_constants(const ArmRow table[], std::int32_t rows, double prior);

// Where a span's constants are, in one of two forms, as beta_run takes
// either: side by side, arm k's at arms[k] and `reached` null (the kept
// arms, a span of alike arms, and one of many trials each), or arm k's at
// *reached[k] and `arms` null (any other span: an arm of few trials points
// to the constants of its counts, which it need not copy).
struct SpanConstants {
  const BetaArm* arms;
  const BetaArm* const* reached;
};

// The constants of rows first to first + count - 1 of the table given to
// keep_constants, for first a multiple of SPAN_ARMS and 0 < count <=
// SPAN_ARMS. Valid until the next call.
SpanConstants span_constants(const ArmRow table[], std::int32_t first,
                             std::int32_t count);

#endif
