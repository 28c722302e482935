#include "command/seed.h"

std::uint32_t seed_from_time(std::time_t t) {
  // Through uint64 so that times before 1970 wrap the same on every build.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(t) &
                                    0xffffffffu);
}

std::uint32_t clock_seed() { return seed_from_time(std::time(nullptr)); }
