/*
 * Raises a boost uniform to 1/a; boost_power squares exponent 2 itself.
 */
#include "random/randg.h"

#include <cmath>

double library_power(double w, double exponent) {
  return std::pow(w, exponent);
}
