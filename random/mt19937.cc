// MT19937, M. Matsumoto and T. Nishimura, "Mersenne Twister: a
// 623-dimensionally equidistributed uniform pseudo-random number generator",
// ACM TOMACS 8(1), 1998, with the authors' 2002 initialisation by one seed.
#include "random/mt19937.h"

namespace {

const int N = 624;
const int M = 397;
const std::uint32_t UPPER_MASK = 0x80000000u;
const std::uint32_t LOWER_MASK = 0x7fffffffu;
const std::uint32_t DEFAULT_SEED = 5489u;

std::uint32_t mt[N];
// N + 1 until the first seeding; N means the block is used up.
int mti = N + 1;
const std::uint32_t mag01[2] = {0x0u, 0x9908b0dfu};

inline std::uint32_t twist(std::uint32_t partner, std::uint32_t here,
                           std::uint32_t next) {
  std::uint32_t y = (here & UPPER_MASK) | (next & LOWER_MASK);
  return partner ^ (y >> 1) ^ mag01[y & 0x1u];
}

void regenerate() {
  int k = 0;
  for (; k < N - M; ++k) mt[k] = twist(mt[k + M], mt[k], mt[k + 1]);
  for (; k < N - 1; ++k) mt[k] = twist(mt[k + (M - N)], mt[k], mt[k + 1]);
  mt[N - 1] = twist(mt[M - 1], mt[N - 1], mt[0]);
  mti = 0;
}

}  // namespace

void init_genrand(unsigned long s) {
  mt[0] = static_cast<std::uint32_t>(s & 0xffffffffUL);
  for (mti = 1; mti < N; ++mti) {
    // uint32_t arithmetic wraps modulo 2^32, which is the reduction the
    // recurrence asks for on every platform.
    std::uint32_t prev = mt[mti - 1];
    mt[mti] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<std::uint32_t>(mti);
  }
}

std::uint32_t genrand_int32() {
  if (mti >= N) {
    if (mti == N + 1) init_genrand(DEFAULT_SEED);
    regenerate();
  }
  std::uint32_t y = mt[mti++];
  y ^= (y >> 11);
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= (y >> 18);
  return y;
}

double genrand_real2() {
  // 2^-32 exactly; every output converts to a double without rounding.
  return static_cast<double>(genrand_int32()) * (1.0 / 4294967296.0);
}

double realRand() { return genrand_real2(); }
