// The current block's uniforms in single precision, as judge_block hands
// them to the judgement, for a test that judges words of the block itself.
#ifndef DRAVEL_TESTS_SUPPORT_BLOCK_SINGLES_H
#define DRAVEL_TESTS_SUPPORT_BLOCK_SINGLES_H

#include <vector>

#include "random/leva.h"
#include "random/mt19937.h"

// Exactly as many as judge_block converts, so that a read past them is
// an error that the sanitizer build reports.
inline std::vector<float> block_singles() {
  const int count = mt19937_state::N + mt19937_state::BLOCK_PADDING;
  std::vector<float> singles(count);
  leva::to_singles(mt19937_state::block, count, singles.data());
  return singles;
}

#endif
