// randn (randn.h) through the block's judgement: a candidate's fate
// depends on the candidate alone, so the stream judges the candidates of a
// whole block at once (mt19937.h), and a call jumps straight to its first
// accepted candidate. A rejected candidate (about 27% of them) then costs
// no mispredicted branch. randn_judged equals randn, draw for draw and
// position for position; randn itself serves a chain of candidates that
// runs past the block.
#ifndef DRAVEL_RANDOM_RANDN_JUDGED_H
#define DRAVEL_RANDOM_RANDN_JUDGED_H

#include <cstddef>

#include "random/leva.h"
#include "random/mt19937.h"
#include "random/randn.h"

inline double randn_judged() {
  using namespace mt19937_state;
  if (mti < N) {
    judge_current();
    const std::ptrdiff_t a = accepted_from(mti);
    if (a >= 0) {
      move_to(a + 2);
      return leva::numerator(block[a + 1]) / block[a];
    }
  }
  return randn();
}

#endif
