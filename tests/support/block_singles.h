// The current block's uniforms in single precision, as judge_block hands
// them to the judgement, for a test that judges words of the block itself.
#ifndef DRAVEL_TESTS_SUPPORT_BLOCK_SINGLES_H
#define DRAVEL_TESTS_SUPPORT_BLOCK_SINGLES_H

#include <vector>

#include "random/leva.h"
#include "random/mt19937.h"

// Exactly as many as the judgement of every word reads, so that a read
// past them is an error that the sanitizer build reports; those past
// block[N] are 0.
inline std::vector<float> block_singles() {
  std::vector<float> singles(64 * mt19937_state::JUDGED_WORDS + 1, 0.0f);
  leva::to_singles(mt19937_state::block,
                   mt19937_state::N + mt19937_state::BLOCK_PADDING,
                   singles.data());
  return singles;
}

#endif
