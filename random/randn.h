// Standard normal by Leva's ratio of uniforms with quadratic bounds.
//
// A candidate's fate depends on the candidate alone, so the stream judges
// the candidates of a whole block at once (mt19937.h), and a call jumps
// straight to its first accepted candidate. A rejected candidate (about
// 27% of them) then costs no mispredicted branch. randn equals randn_loop,
// the plain loop, draw for draw and position for position; randn_loop
// itself serves a chain of candidates that runs past the block.
#ifndef DRAVEL_RANDOM_RANDN_H
#define DRAVEL_RANDOM_RANDN_H

#include <cstddef>

#include "random/leva.h"
#include "random/mt19937.h"

// The plain candidate loop, from wherever the stream stands.
double randn_loop();

// Standard normal. Two uniforms per candidate, the divisor first.
inline double randn() {
  using namespace mt19937_state;
  if (mti < N) {
    judge_current();
    const std::ptrdiff_t a = accepted_from(mti);
    if (a >= 0) {
      move_to(a + 2);
      return leva::numerator(block[a + 1]) / block[a];
    }
  }
  return randn_loop();
}

#endif
