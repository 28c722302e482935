// For tests that write the block by hand: the block's singles as a test
// reads them, and the stream told of a rewritten block.
#ifndef DRAVEL_TESTS_SUPPORT_BLOCK_SINGLES_H
#define DRAVEL_TESTS_SUPPORT_BLOCK_SINGLES_H

#include <vector>

#include "random/mt19937.h"

// The current block's singles, exactly as many as the judgement of every
// word reads, so that a read past them is an error that the sanitizer build
// reports.
inline std::vector<float> block_singles() {
  return std::vector<float>(
      mt19937_state::singles,
      mt19937_state::singles + sizeof mt19937_state::singles / sizeof(float));
}

// After a test wrote mt19937_state::block: its singles made as the
// delivery makes them, each uniform rounded to nearest, and a new serial,
// so that the next lookup judges the block afresh.
inline void block_rewritten() {
  for (int k = 0; k < mt19937_state::N; ++k)
    mt19937_state::singles[k] = static_cast<float>(mt19937_state::block[k]);
  ++mt19937_state::block_serial;
}

#endif
