#include "tests/reference/reference_stream.h"

void reference_seed(ReferenceStream* s, std::uint32_t seed) {
  s->engine.seed(seed);
  s->drawn = 0;
  s->paths = ReferencePaths{};
}

void reference_skip(ReferenceStream* s, long long n) {
  s->engine.discard(static_cast<unsigned long long>(n));
  s->drawn += n;
}

double reference_uniform(ReferenceStream* s) {
  ++s->drawn;
  // The engine's result type may be wider than 32 bits; its values are not.
  return static_cast<double>(static_cast<std::uint32_t>(s->engine())) /
         4294967296.0;
}
