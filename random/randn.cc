/*
 * Draws two fresh uniforms per candidate until one passes, then returns its ratio.
 */
#include "random/randn.h"

#include "random/leva.h"
#include "random/mt19937.h"

double randn() {
  for (;;) {
    const double u = realRand();
    const double V = realRand();
    if (leva::accepts(u, V)) return leva::numerator(V) / u;
  }
}
