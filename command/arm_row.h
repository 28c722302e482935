#ifndef DRAVEL_COMMAND_ARM_ROW_H
#define DRAVEL_COMMAND_ARM_ROW_H

#include <cstdint>

// One input record, in file order.
struct ArmRow {
  std::int32_t id;
  std::int32_t successes;
  std::int32_t trials;
  std::int32_t weight;
};

#endif
