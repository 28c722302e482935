// Standard normal by ratio of uniforms with quadratic bounds:
// J. L. Leva, "A fast normal random number generator", ACM TOMS 18(4), 1992.
// Inline: the gamma loop calls it once or more per candidate.
#ifndef DRAVEL_RANDOM_RANDN_H
#define DRAVEL_RANDOM_RANDN_H

#include <cmath>

#include "random/mt19937.h"

// Standard normal. Two uniforms per candidate, the divisor first.
inline double randn() {
  for (;;) {
    double u = realRand();
    double V = realRand();
    // u = 0 (once in 2^32 pairs) has no ratio v / u and makes the exact
    // test 0 * inf; the pair is dropped like any rejected candidate.
    if (u == 0.0) continue;
    double v = 1.7156 * (V - 0.5);
    double x = u - 0.449871;
    double y = std::fabs(v) + 0.386595;
    double Q = x * x + y * (0.196 * y - 0.25472 * x);
    if (Q <= 0.27597) return v / u;
    if (Q > 0.27846) continue;
    // Fewer than 1 candidate in 100 (0.86%) reaches the logarithm.
    if (v * v > -4.0 * u * u * std::log(u)) continue;
    return v / u;
  }
}

#endif
