// Sizes of the run.
#ifndef DRAVEL_COMMAND_LIMITS_H
#define DRAVEL_COMMAND_LIMITS_H

#include <cstdint>

// Capacity of each per-arm array that main owns.
const std::int32_t MAX_ARMS = 65536;

// Doubles the rounds keep per arm: d and c of both shapes.
const std::int32_t KEPT_PER_ARM = 4;

// Arms whose shape constants the rounds work out once and keep, in a
// scratch array of MAX_ARMS doubles; the constants of further arms are
// worked out at every draw. So a full table stays within the memory a full
// table has always needed.
const std::int32_t CACHED_ARMS = MAX_ARMS / KEPT_PER_ARM;

// Simulated rounds, and the divisor of every win fraction.
const std::int32_t ROUNDS = 5000;

#endif
