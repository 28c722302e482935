// Beta(a, b) as X / (X + Y) with X ~ Gamma(a), Y ~ Gamma(b) independent.
#ifndef DRAVEL_RANDOM_BETA_H
#define DRAVEL_RANDOM_BETA_H

#include <cmath>

#include "random/randg.h"

// Beta(a, b); NaN, drawing nothing, unless both shapes are > 0. X is drawn
// completely before Y. The rounds draw through beta_run.h, which equals
// betaFn of each arm's shapes in turn.
inline double betaFn(double a, double b) {
  if (!(a > 0.0) || !(b > 0.0)) return NAN;
  const double x = randg(a);
  const double y = randg(b);
  return x / (x + y);
}

#endif
