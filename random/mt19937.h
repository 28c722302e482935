// The program's one source of randomness: MT19937 with the published
// one-seed initialisation, so every seed reproduces the reference stream.
#ifndef DRAVEL_RANDOM_MT19937_H
#define DRAVEL_RANDOM_MT19937_H

#include <cstdint>

// Restarts the stream; only s modulo 2^32 counts.
void init_genrand(unsigned long s);

// Next 32-bit output. A never-seeded generator seeds itself with 5489 first.
std::uint32_t genrand_int32();

// One output times 2^-32: a double in [0, 1), 0 possible, 1 never.
double genrand_real2();

// The uniform that every variate draws through; exactly one output per call.
double realRand();

#endif
