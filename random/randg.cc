#include "random/randg.h"

#include <cmath>

double boost_power(double w, double a) {
  const double exponent = 1.0 / a;
  // A count of 0 gives shape 0.5 and so exponent 2. Its square is the
  // correctly rounded w * w on every platform, where pow may break the tie
  // of an exact half its own way (glibc does, for 1.35% of the uniforms),
  // and it costs as much as the rest of the draw.
  if (exponent == 2.0) return w * w;
  return std::pow(w, exponent);
}
