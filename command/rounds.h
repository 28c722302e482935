#ifndef DRAVEL_COMMAND_ROUNDS_H
#define DRAVEL_COMMAND_ROUNDS_H

#include <cstdint>

#include "command/arm_row.h"

// Plays ROUNDS rounds: in each, every arm in table order draws from
// Beta(successes + 0.5, failures + 0.5), and the strictly highest draw above
// 0.0 adds one to that arm's wins, so ties go to the earlier arm. The draws
// are betaFn's for each arm in turn, draw for draw and position for
// position; beta_run makes them faster.
// The rounds keep a fixed amount of storage of their own, so that a full
// table stays within the memory that its rows and wins leave.
void run_rounds(const ArmRow table[], std::int32_t row_count,
                std::int32_t wins[]);

#endif
