// Sizes of the run.
#ifndef DRAVEL_COMMAND_LIMITS_H
#define DRAVEL_COMMAND_LIMITS_H

#include <cstdint>

// Capacity of each per-arm array that main owns.
const std::int32_t MAX_ARMS = 65536;

// Simulated rounds, and the divisor of every win fraction.
const std::int32_t ROUNDS = 5000;

#endif
