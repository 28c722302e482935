// The program's one source of randomness: MT19937 with the published
// one-seed initialisation, so every seed reproduces the published stream.
//
// This file and mt19937.cc own the stream: the current block of outputs
// (as doubles, and the high half of each), the position of the next one,
// the block's serial and the block's judgement (which of its Leva
// candidates are accepted). Others read them; only the functions declared
// here write them, and move_to alone writes the position.
//
// Delivery is inline because the variates draw several uniforms per beta
// draw: a call into another translation unit per uniform costs more than
// the uniform itself. Regeneration tempers the whole block and converts it
// to doubles at once, so a delivery is one load and one index step.
#ifndef DRAVEL_RANDOM_MT19937_H
#define DRAVEL_RANDOM_MT19937_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "random/compiler.h"

namespace mt19937_state {
// The state size and the middle distance.
const int N = 624;
const int M = 397;
// The current block's outputs, tempered and scaled by 2^-32: word i's output
// is exactly block[i] * 2^32. The untempered words live in mt19937.cc.
// block[N] is always 0 and no output: the judgement reads it as the second
// uniform of the candidate at N - 1, which straddles two blocks, and
// ignores that candidate.
const int BLOCK_PADDING = 1;
extern double block[N + BLOCK_PADDING];
// Next word to deliver: N + 1 until the first seeding, N once the block is
// used up (or freshly seeded), else 0 to N - 1.
extern int mti;
// Counts regenerations, so that a reader of block can tell a new block from
// the one it looked at last. No block has serial 0.
extern std::uint32_t block_serial;

// The one writer of the position.
inline void move_to(std::ptrdiff_t position) {
  mti = static_cast<int>(position);
}

// Seeds with the default if never seeded, then regenerates the block. On
// every SIMD path the block is the one the published one-word loop gives
// (the plain build's, in mt19937.cc), word for word.
void regenerate();

#if !defined(DRAVEL_PLAIN)

// The judgement of the block whose serial is judged_serial, 64 candidates
// per word: bit p of `accepted` says that Leva's test accepts the candidate
// of words p and p + 1. The quadratic bounds in fixed point
// (leva::judge) settle all but about 1 candidate in 106; those few are
// settled at once by the exact test (leva::accepts_open), so a lookup never
// meets an open candidate. The candidate at N - 1 straddles two blocks and
// is never marked, nor is any position past it; the word after the last
// stays 0, for lookups from the last word.
const int JUDGED_WORDS = (N + 63) / 64;
extern std::uint64_t accepted[JUDGED_WORDS + 1];
extern std::uint32_t judged_serial;

// The high 16 bits of the current block's outputs, which the judgement
// reads (leva::judge): high_halves[i] is floor(block[i] * 2^16), written
// with it. Those from N on, as many as the judgement of the last word
// reads, stay 0, as block[N] is.
extern std::uint16_t high_halves[64 * JUDGED_WORDS + 1];

// Judges the candidates of the current block from its high halves.
void judge_block();

// Judges the current block's candidates unless that is done.
inline void judge_current() {
  if (judged_serial != block_serial) judge_block();
}

// Index of the lowest set bit of a non-zero word. On 32-bit x86 GCC makes
// the 64-bit count a call into libgcc; from the word's halves it is a
// choice without a branch and one 32-bit count, which the lookups and the
// open candidates' places take many times a block.
inline int lowest_bit(std::uint64_t bits) {
#if defined(__i386__)
  const std::uint32_t low = static_cast<std::uint32_t>(bits);
  const int low_is_empty = low == 0;
  const std::uint32_t half =
      low_is_empty ? static_cast<std::uint32_t>(bits >> 32) : low;
  return __builtin_ctz(half) + 32 * low_is_empty;
#else
  return __builtin_ctzll(bits);
#endif
}

// How far past p a lookup sees: the candidates at p, p + 2, ...,
// p + LOOKUP_REACH.
const int LOOKUP_REACH = 56;

// The start of the first accepted candidate among p, p + 2, ...,
// p + LOOKUP_REACH, or -1 when there is none: from N - 1 on always, and
// before that only where the block ends within those 29 candidates, since
// 29 rejected in a row come about once in 10^16. For 0 <= p < 64
// JUDGED_WORDS, the block judged.
//
// The 64 bits from the byte that holds bit p are one unaligned load, and
// at least 57 of them lie at or past p: cheaper than a funnel shift across
// two words (which some x86 cores split into several micro-operations),
// and on the path from one draw's position to the next. The bitmap's words
// are little-endian on every target, so byte p / 8 holds bits p & ~7 on.
//
// The start is summed in 32 bits, which every position fits, and widened
// as unsigned: that widening is free where it is needed at all (a 32-bit
// sum clears the upper half on x86-64 and aarch64), where the count's int
// would take a sign extension, and a caller's test for -1 then reduces to
// the test for no candidate, the sum being known not to be negative.
inline std::ptrdiff_t accepted_from(std::ptrdiff_t p) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                "the lookup reads the bitmap's words as bytes");
  std::uint64_t window;
  std::memcpy(&window,
              reinterpret_cast<const unsigned char*>(accepted) + (p >> 3),
              sizeof window);
  window >>= p & 7;
  const std::uint64_t ahead =
      window & (~0ull >> (63 - LOOKUP_REACH)) & 0x5555555555555555ull;
  if (DRAVEL_UNLIKELY(ahead == 0)) return -1;
  return static_cast<std::uint32_t>(p) +
         static_cast<std::uint32_t>(lowest_bit(ahead));
}
#endif
}  // namespace mt19937_state

// Restarts the stream; only s modulo 2^32 counts.
void init_genrand(unsigned long s);

// One output times 2^-32: a double in [0, 1), 0 possible, 1 never.
inline double genrand_real2() {
  using namespace mt19937_state;
  if (mti >= N) regenerate();
  const double uniform = block[mti];
  move_to(mti + 1);
  return uniform;
}

// Next 32-bit output. A never-seeded generator seeds itself with 5489 first.
inline std::uint32_t genrand_int32() {
  // Exact: the block holds output * 2^-32, and 2^32 is a power of two.
  return static_cast<std::uint32_t>(genrand_real2() * 4294967296.0);
}

// The uniform that every variate draws through; exactly one output per call.
inline double realRand() { return genrand_real2(); }

#endif
