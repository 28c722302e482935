// The program's one source of randomness: MT19937 with the published
// one-seed initialisation, so every seed reproduces the reference stream.
//
// Delivery is inline because the variates draw several uniforms per beta
// draw: a call into another translation unit per uniform costs more than
// the uniform itself. Regeneration tempers the whole block and converts it
// to doubles at once, so a delivery is one load and one index step.
#ifndef DRAVEL_RANDOM_MT19937_H
#define DRAVEL_RANDOM_MT19937_H

#include <cstdint>

// The generator's state, for the inline delivery below only; nothing else
// reads or writes it.
namespace mt19937_state {
const int N = 624;
// The current block's outputs, tempered and scaled by 2^-32: word i's output
// is exactly block[i] * 2^32. The untempered words live in mt19937.cc.
// block[N] is always 0 and no output: the judging of Leva's pairs reads it
// as the second word of the pair at N - 1, which straddles two blocks,
// and ignores that pair.
const int BLOCK_PADDING = 1;
extern double block[N + BLOCK_PADDING];
// Next word to deliver: N + 1 until the first seeding, N once the block is
// used up (or freshly seeded), else 0 to N - 1.
extern int mti;
// Counts regenerations, so that a reader of block can tell a new block from
// the one it looked at last.
extern std::uint32_t block_serial;
// Seeds with the default if never seeded, then regenerates the block.
void regenerate();
}  // namespace mt19937_state

// Restarts the stream; only s modulo 2^32 counts.
void init_genrand(unsigned long s);

// One output times 2^-32: a double in [0, 1), 0 possible, 1 never.
inline double genrand_real2() {
  if (mt19937_state::mti >= mt19937_state::N) mt19937_state::regenerate();
  return mt19937_state::block[mt19937_state::mti++];
}

// Next 32-bit output. A never-seeded generator seeds itself with 5489 first.
inline std::uint32_t genrand_int32() {
  // Exact: the block holds output * 2^-32, and 2^32 is a power of two.
  return static_cast<std::uint32_t>(genrand_real2() * 4294967296.0);
}

// The uniform that every variate draws through; exactly one output per call.
inline double realRand() { return genrand_real2(); }

#endif
