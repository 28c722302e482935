// Beta(a, b) as X / (X + Y) with X ~ Gamma(a), Y ~ Gamma(b) independent.
#ifndef DRAVEL_RANDOM_BETA_H
#define DRAVEL_RANDOM_BETA_H

#include <cmath>

#include "random/randg.h"

// One beta draw for prepared shapes, X drawn completely before Y.
inline double beta_plain(const GammaShape& a, const GammaShape& b) {
  const double x = randg_shaped(a);
  const double y = randg_shaped(b);
  return x / (x + y);
}

// Beta(a, b); NaN, drawing nothing, unless both shapes are > 0. The plain
// draw: the rounds draw through beta_run.h, which equals it draw for draw.
inline double betaFn(double a, double b) {
  if (!(a > 0.0) || !(b > 0.0)) return NAN;
  return beta_plain(gamma_shape(a), gamma_shape(b));
}

#endif
