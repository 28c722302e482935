// The beta draws of a run of arms, in order: the one call through which
// the rounds draw. beta_run equals, draw for draw and position for
// position, beta_plain (beta.h) of each arm's two shapes in turn; how it is
// faster without drawing differently is in docs/design.md.
#ifndef DRAVEL_RANDOM_BETA_RUN_H
#define DRAVEL_RANDOM_BETA_RUN_H

#include <cstdint>

// What the draws of one arm need of its two shapes, worked out once: for
// shape k (0 the first, 1 the second) the shape, d and c as gamma_shape
// forms them, and in `flags` four properties of each shape, bit k of the
// property's nibble (ARM_BOOSTED and so on). Two arms' flags combine by one
// shift, `first | second << 2`, into four lane bits per nibble, lanes 0 and
// 1 the first arm's.
struct BetaArm {
  double a[2];
  double d[2];
  double c[2];
  int flags;
};

// The nibbles of BetaArm::flags: whether the shape is boosted; whether its
// boost is the square (boost_is_square); whether the wide squeeze is exact
// for its c (wide_squeeze_is_exact); and whether the tight one is
// (tight_squeeze_is_exact).
const int ARM_BOOSTED = 0;
const int ARM_SQUARED = 4;
const int ARM_WIDE_SQUEEZE = 8;
const int ARM_TIGHT_SQUEEZE = 12;

// The lane bits of one property in combined flags (or an arm's own two).
inline int flag_bits(int flags, int property) {
  return (flags >> property) & 15;
}

// The constants of Beta(first_shape, second_shape); both shapes > 0.
void beta_arm(double first_shape, double second_shape, BetaArm* arm);

// beta_arm of many arms, the same constants bit for bit: arms[at[k]] of
// Beta(shapes[2 k], shapes[2 k + 1]) for k from 0 to count - 1. For tables
// whose arms are too many to keep their constants, which are worked out
// anew in every round: a square root and a division for each shape, which
// a run of many arms takes two arms to a group of lanes on the AVX2 path,
// the chains of successive arms overlapping.
void beta_arms(const double shapes[], const std::int32_t at[],
               std::int32_t count, BetaArm arms[]);

// draws[j] = the beta draw of arms[j], for j from 0 to count - 1 in order:
// the values that beta_plain gives for each arm's shapes in turn, from the
// same uniforms, leaving the stream where it leaves it.
void beta_run(const BetaArm arms[], std::int32_t count, double draws[]);

#endif
