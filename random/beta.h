// Beta(a, b) as X / (X + Y) with X ~ Gamma(a), Y ~ Gamma(b) independent.
#ifndef DRAVEL_RANDOM_BETA_H
#define DRAVEL_RANDOM_BETA_H

#include <cmath>

#include "random/beta_paired.h"
#include "random/randg.h"

// One beta draw for prepared shapes the plain way, X drawn completely
// before Y.
inline double betaPlain(const GammaShape& a, const GammaShape& b) {
  const double x = randgShaped(a);
  const double y = randgShaped(b);
  return x / (x + y);
}

// One beta draw for prepared shapes: the same draw as betaPlain, mostly
// taken the quick way.
inline double betaShaped(const GammaShape& a, const GammaShape& b) {
  double draw;
  if (betaPaired(a, b, &draw)) return draw;
  return betaPlain(a, b);
}

// Beta(a, b); NaN, drawing nothing, unless both shapes are > 0.
inline double betaFn(double a, double b) {
  if (!(a > 0.0) || !(b > 0.0)) return NAN;
  GammaShape ga, gb;
  gammaShapes(a, b, &ga, &gb);
  return betaShaped(ga, gb);
}

#endif
