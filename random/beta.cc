// Beta(a, b) as X / (X + Y) with X ~ Gamma(a), Y ~ Gamma(b) independent.
#include <cmath>

#include "random/variates.h"

double betaFn(double a, double b) {
  if (!(a > 0.0) || !(b > 0.0)) return NAN;
  const double x = randg(a);
  const double y = randg(b);
  return x / (x + y);
}
