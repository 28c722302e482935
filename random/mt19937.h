// The program's one source of randomness: MT19937 with the published
// one-seed initialisation, so every seed reproduces the published stream.
//
// This file and mt19937.cc own the stream: the current block of outputs,
// the position of the next one, the block's serial and the block's
// judgement (which of its Leva candidates are accepted). Others read them;
// only the functions declared here write them, and move_to alone writes the
// position.
//
// Delivery is inline because the variates draw several uniforms per beta
// draw: a call into another translation unit per uniform costs more than
// the uniform itself. Regeneration tempers the whole block and converts it
// to doubles at once, so a delivery is one load and one index step.
#ifndef DRAVEL_RANDOM_MT19937_H
#define DRAVEL_RANDOM_MT19937_H

#include <cstddef>
#include <cstdint>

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
// every SIMD path the block is the one the published loop gives
// (regenerate_plain in mt19937.cc), word for word.
void regenerate();

// The judgement of the block whose serial is judged_serial, 64 candidates
// per word: bit p stands for the candidate of words p and p + 1. Bit p of
// `passing`: that candidate is accepted, or open. Bit p of `open`: the
// quadratic bounds leave it open (its Q between or near them, or its
// divisor 0), and Leva's exact test, with its logarithm, is taken only when
// a lookup first lands on it. About 1 candidate in 120 is open, and most of
// those are never looked at. The candidate at N - 1 straddles two blocks
// and is never marked, nor is any position past it.
const int JUDGED_WORDS = (N + 63) / 64;
extern std::uint64_t passing[JUDGED_WORDS];
extern std::uint64_t open[JUDGED_WORDS];
extern std::uint32_t judged_serial;

// Judges the candidates of the current block by the quadratic bounds.
void judge_block();

// Judges the current block's candidates unless that is done.
inline void judge_current() {
  if (judged_serial != block_serial) judge_block();
}

// Index of the lowest set bit of a non-zero word.
inline int lowest_bit(std::uint64_t bits) {
#if defined(__GNUC__)
  return __builtin_ctzll(bits);
#else
  int n = 0;
  while (!(bits & 1u)) {
    bits >>= 1;
    ++n;
  }
  return n;
#endif
}

// Candidates p, p + 2, p + 4, ... of the word of p, one bit each.
inline std::uint64_t candidates_ahead(std::uint64_t word, std::ptrdiff_t p) {
  return (word >> (p & 63)) & 0x5555555555555555ull;
}

// Whether bit k of the word of `bits` is set.
inline bool bit_at(const std::uint64_t bits[], std::ptrdiff_t k) {
  return ((bits[k >> 6] >> (k & 63)) & 1u) != 0;
}

// accepted_from the slow way, for the calls that meet an open candidate or
// find none in the word of p: open candidates are settled as they are met,
// and the next word is looked at too.
std::ptrdiff_t accepted_settling(std::ptrdiff_t p);

// The start of the first accepted candidate among p, p + 2, p + 4, ...
// that the judgement's words of p and the one after show, or -1 when they
// show none (about 1 call in 100, nearly all near the end of the block, and
// always from N - 1 on). For 0 <= p < 64 JUDGED_WORDS, the block judged.
inline std::ptrdiff_t accepted_from(std::ptrdiff_t p) {
  const std::uint64_t ahead = candidates_ahead(passing[p >> 6], p);
  // About 1 call in 50 finds no candidate in the word, near its end.
  if (DRAVEL_UNLIKELY(ahead == 0)) return accepted_settling(p);
  const std::ptrdiff_t a = p + lowest_bit(ahead);
  // About 1 call in 90 lands on an open candidate.
  if (DRAVEL_UNLIKELY(bit_at(open, a))) return accepted_settling(p);
  return a;
}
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
