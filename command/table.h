// Reading the table of arms.
#ifndef DRAVEL_COMMAND_TABLE_H
#define DRAVEL_COMMAND_TABLE_H

#include <cstdint>
#include <cstdio>

#include "command/arm_row.h"

// Reads records of four integers, "id successes trials weight", separated by
// any white space, until end of input; stores each at table[*row_count]
// with its wins set to 0. Returns EXIT_OK, or EXIT_FAILED after writing one
// diagnostic naming path to diag: a bad token, an integer outside 32 bits,
// a record cut short, impossible counts, more than MAX_ARMS records, or a
// read error. Nothing is drawn from the generator. Messages number the
// input's first line first_line and count on from it in 64 bits on every
// build. The program reads a file from its start; the tests start near
// 2^31 and 2^32 to check the carry without gigabytes of input.
int read_table(std::FILE* in, const char* path, ArmRow table[],
               std::int32_t wins[], std::int32_t* row_count,
               std::FILE* diag, std::int64_t first_line = 1);

#endif
