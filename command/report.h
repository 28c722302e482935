// Turning wins into weighted shares and printing them.
#ifndef DRAVEL_COMMAND_REPORT_H
#define DRAVEL_COMMAND_REPORT_H

#include <cstdint>
#include <cstdio>

#include "command/arm_row.h"

// An arm's weight times its wins: exact, and exact in a double too (see
// report.cc). The share weight * (wins / ROUNDS) over the sum of those is
// the same quotient with ROUNDS cancelled, so no rounding enters before the
// one division per share.
inline std::int64_t weighted_wins(const ArmRow& arm, std::int32_t wins) {
  return static_cast<std::int64_t>(arm.weight) * wins;
}

// The exact total of every arm's weighted_wins.
std::int64_t weigh(const ArmRow table[], const std::int32_t wins[],
                   std::int32_t row_count);

// Prints "id share" per arm with "%d %lf\n", share = weighted_wins / total.
// A total of 0 with rows to print has no shares: one diagnostic naming path
// and the cause (every weight 0, no weighted arm winning, or weighted wins
// that cancel), nothing printed. A failed write is reported too. Returns an
// exit status.
int report(const char* path, const ArmRow table[], const std::int32_t wins[],
           std::int32_t row_count, std::int64_t total, std::FILE* out,
           std::FILE* diag);

#endif
