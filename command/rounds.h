#ifndef DRAVEL_COMMAND_ROUNDS_H
#define DRAVEL_COMMAND_ROUNDS_H

#include <cstdint>

#include "command/arm_row.h"

// Plays ROUNDS rounds: in each, every arm in table order draws from
// Beta(successes + 0.5, failures + 0.5), and the strictly highest draw above
// 0.0 adds one to that arm's wins, so ties go to the earlier arm.
// scratch is the rounds' to use: KEPT_PER_ARM doubles for each arm up to
// CACHED_ARMS of them (MAX_ARMS doubles always suffice); its contents
// afterwards mean nothing.
void run_rounds(const ArmRow table[], std::int32_t row_count,
                std::int32_t wins[], double scratch[]);

// run_rounds keeping the shape constants of the first `cached` arms only
// (at most CACHED_ARMS) in scratch. Wins and stream are the same for every
// `cached`; run_rounds keeps as many as scratch holds.
void run_rounds_caching(const ArmRow table[], std::int32_t row_count,
                        std::int32_t wins[], double scratch[],
                        std::int32_t cached);

#endif
