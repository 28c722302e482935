// Standard normal by ratio of uniforms with quadratic bounds:
// J. L. Leva, "A fast normal random number generator", ACM TOMS 18(4), 1992.
//
// Whether a pair of uniforms is accepted depends on the pair alone, so the
// pairs of a whole block are judged at once by the quadratic bounds,
// without branches, into a bitmap, and a call jumps straight to its first
// accepted pair. A rejected candidate (about 27% of them) then costs no
// mispredicted branch. The few pairs between or near the bounds wait for
// the loop's own test until a call reaches one. The draws are exactly
// those of the plain loop, which still serves a chain of pairs that leaves
// two 64-bit words of the bitmap, or the block.
#ifndef DRAVEL_RANDOM_RANDN_H
#define DRAVEL_RANDOM_RANDN_H

#include <cstddef>
#include <cstdint>

#include "random/mt19937.h"

namespace leva_state {
// Leva's constants: v = V_SCALE (V - 1/2); x = u - X_SHIFT and
// y = |v| + Y_SHIFT; Q = x^2 + y (Q_YY y - Q_XY x), accepted at once up to
// INNER, rejected at once above OUTER.
const double V_SCALE = 1.7156;
const double X_SHIFT = 0.449871;
const double Y_SHIFT = 0.386595;
const double Q_YY = 0.196;
const double Q_XY = 0.25472;
const double INNER = 0.27597;
const double OUTER = 0.27846;

// The candidate's numerator from its second uniform (or from each lane's).
template <class Real>
inline Real numerator(Real V) {
  return V_SCALE * (V - 0.5);
}

const int WORDS = (mt19937_state::N + 63) / 64;
// The judgement of the block whose serial is `serial`, 64 pairs per word.
// Bit i of `passing`: the pair of words i and i + 1 is accepted, or
// unsettled. Bit i of `unsettled`: the judging leaves that pair open (its
// Q between or near the quadratic bounds, or its divisor 0), and the
// loop's own test, with its logarithm, is taken only when a lookup first
// lands on the pair. About 1 pair in 120 is open, and most of those are
// never looked at. The pair at N - 1 straddles
// two blocks and is never marked, nor is any pair past it.
extern std::uint64_t passing[WORDS];
extern std::uint64_t unsettled[WORDS];
extern std::uint32_t serial;
// Judges the pairs of the current block by the bounds, in single
// precision where that is clear of them.
void judge_block();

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

// Judges the current block's pairs unless that is done.
inline void judge_current() {
  if (serial != mt19937_state::block_serial) judge_block();
}

// Pairs p, p + 2, p + 4, ... of the word of p, one bit each.
inline std::uint64_t pairs_ahead(std::uint64_t word, std::ptrdiff_t p) {
  return (word >> (p & 63)) & 0x5555555555555555ull;
}

// Whether bit k of the word of `bits` is set.
inline bool bit_at(const std::uint64_t bits[], std::ptrdiff_t k) {
  return ((bits[k >> 6] >> (k & 63)) & 1u) != 0;
}

// accepted_from the slow way, for the calls that meet an open pair or find
// no pair in the word of p: open pairs are settled as they are met, and
// the next word is looked at too.
std::ptrdiff_t accepted_settling(std::ptrdiff_t p);

// The start of the first accepted candidate among p, p + 2, p + 4, ... that
// the bitmap words of p and the one after show, or -1 when they show none
// (about 1 call in 100, nearly all near the end of the block, and always
// from N - 1 on). For 0 <= p < 64 WORDS, the block judged.
inline std::ptrdiff_t accepted_from(std::ptrdiff_t p) {
  const std::uint64_t ahead = pairs_ahead(passing[p >> 6], p);
  // About 1 call in 50 finds no pair in the word, near its end.
  if (__builtin_expect(ahead == 0, 0)) return accepted_settling(p);
  const std::ptrdiff_t a = p + lowest_bit(ahead);
  // About 1 call in 90 lands on an open pair.
  if (__builtin_expect(bit_at(unsettled, a), 0)) return accepted_settling(p);
  return a;
}
}  // namespace leva_state

// The plain candidate loop, from wherever the stream stands.
double randnLoop();

// Standard normal. Two uniforms per candidate, the divisor first.
inline double randn() {
  using namespace mt19937_state;
  if (mti < N) {
    leva_state::judge_current();
    const std::ptrdiff_t a = leva_state::accepted_from(mti);
    if (a >= 0) {
      mti = static_cast<int>(a + 2);
      return leva_state::numerator(block[a + 1]) / block[a];
    }
  }
  return randnLoop();
}

#endif
