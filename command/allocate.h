#ifndef DRAVEL_COMMAND_ALLOCATE_H
#define DRAVEL_COMMAND_ALLOCATE_H

#include <cstdint>
#include <cstdio>

#include "command/arm_row.h"

// One whole run after seeding: opens and reads the table at path, closes
// it, plays the rounds, weighs the wins and prints the report to out.
// The arrays hold MAX_ARMS elements each. Diagnostics go to diag. Returns
// the exit status.
int allocate(const char* path, ArmRow table[], std::int32_t wins[],
             std::FILE* out, std::FILE* diag);

#endif
