#include "random/randn.h"

double randn_loop() {
  for (;;) {
    const double u = realRand();
    const double V = realRand();
    if (!leva::accepts(u, V)) continue;
    return leva::numerator(V) / u;
  }
}
