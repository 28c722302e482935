// For tests that write the block by hand: the high halves of the block's
// outputs as a test reads them, and the stream told of a rewritten block.
#ifndef DRAVEL_TESTS_SUPPORT_BLOCK_HALVES_H
#define DRAVEL_TESTS_SUPPORT_BLOCK_HALVES_H

#include <cstdint>
#include <vector>

#include "random/mt19937.h"

// The current block's high halves, exactly as many as the judgement of
// every word reads, so that a read past them is an error that the
// sanitizer build reports.
inline std::vector<std::uint16_t> block_halves() {
  return std::vector<std::uint16_t>(
      mt19937_state::high_halves,
      mt19937_state::high_halves +
          sizeof mt19937_state::high_halves / sizeof(std::uint16_t));
}

// The high 16 bits of the output whose uniform is `uniform`.
inline std::uint16_t high_half_of(double uniform) {
  return static_cast<std::uint16_t>(
      static_cast<std::uint32_t>(uniform * 4294967296.0) >> 16);
}

// After a test wrote mt19937_state::block: its high halves made from the
// uniforms, and a new serial, so that the next lookup judges the block
// afresh.
inline void block_rewritten() {
  for (int k = 0; k < mt19937_state::N; ++k)
    mt19937_state::high_halves[k] = high_half_of(mt19937_state::block[k]);
  ++mt19937_state::block_serial;
}

#endif
