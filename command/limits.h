// Sizes of the run.
#ifndef DRAVEL_COMMAND_LIMITS_H
#define DRAVEL_COMMAND_LIMITS_H

#include <cstdint>

// Capacity of each per-arm array that main owns.
const std::int32_t MAX_ARMS = 65536;

// Arms whose shape constants (d and c of both shapes) the rounds work out
// once and keep, four doubles each, in a scratch array of MAX_ARMS doubles;
// the constants of further arms are worked out at every draw. A quarter of
// the capacity, so that a full table stays within the memory a full table
// has always needed.
const std::int32_t CACHED_ARMS = MAX_ARMS / 4;

// Simulated rounds, and the divisor of every win fraction.
const std::int32_t ROUNDS = 5000;

#endif
