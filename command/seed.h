#ifndef DRAVEL_COMMAND_SEED_H
#define DRAVEL_COMMAND_SEED_H

#include <climits>
#include <cstdint>
#include <ctime>

// A 32-bit time_t would stop changing the seed in 2038.
static_assert(sizeof(std::time_t) * CHAR_BIT == 64,
              "dravel needs a 64-bit time_t");

// The low 32 bits of a calendar time, as the generator's seed.
std::uint32_t seed_from_time(std::time_t t);

// The seed for this run: the calendar time, read now.
std::uint32_t clock_seed();

#endif
