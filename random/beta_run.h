// The beta draws of a run of arms, in order: the one call through which
// the rounds draw. beta_run equals, draw for draw and position for
// position, betaFn (beta.h) of each arm's two shapes in turn; how it is
// faster without drawing differently is in docs/design.md.
#ifndef DRAVEL_RANDOM_BETA_RUN_H
#define DRAVEL_RANDOM_BETA_RUN_H

#include <cstdint>

// What the draws of one arm need of its two shapes, worked out once: for
// shape s (0 the first, 1 the second) the shape, d and c as gamma_shape
// forms them, and in `flags` four properties of each shape, each in a
// nibble of its own, bit s of the nibble that shape's. Two arms' flags
// combine by one shift, `first | second << 2`, into four lane bits per
// nibble, lanes 0 and 1 the first arm's. course_words[s] is how many words
// shape s's gamma takes from the start of its Leva candidate when it takes
// the common course (beta_course.h): the candidate's two and u, and the
// boost uniform if the shape is boosted; kept as a count, since the
// courses are looked for one step ahead of every step, and a count is
// added where a flag would first be taken out of the nibble. Flags and
// counts fill the four bytes after the doubles, so that the arm takes no
// more room than its doubles and one int.
struct BetaArm {
  double a[2];
  double d[2];
  double c[2];
  std::uint16_t flags;
  std::uint8_t course_words[2];
};

// Where each property's nibble starts in BetaArm::flags: whether the shape
// is boosted; whether it is boosted by the library's pow, its boost not
// being the square (boost_is_square); whether the wide squeeze is exact for
// its c (wide_squeeze_is_exact); and whether the tight one is
// (tight_squeeze_is_exact).
const int BOOSTED_BITS_AT = 0;
const int POW_BOOSTED_BITS_AT = 4;
const int WIDE_SQUEEZE_BITS_AT = 8;
const int TIGHT_SQUEEZE_BITS_AT = 12;

// The nibble of one property that starts at bit `at`: the lane bits of
// combined flags, or an arm's own two shape bits.
inline int flag_bits(int flags, int at) { return (flags >> at) & 15; }

// Sets an arm's flags, and its course_words from them.
void keep_flags(int flags, BetaArm* arm);

// The constants of Beta(first_shape, second_shape); both shapes > 0.
void beta_arm(double first_shape, double second_shape, BetaArm* arm);

// beta_arm of many arms, the same constants bit for bit: arms[at[i]] of
// Beta(shapes[2 i], shapes[2 i + 1]) for i from 0 to count - 1. For the
// arms whose constants are worked out anew in every round (beta_supply.h):
// a square root and a division for each shape, which a run of many arms
// takes two arms to a group of lanes on the AVX2 path, the chains of
// successive arms overlapping.
void beta_arms(const double shapes[], const std::int32_t at[],
               std::int32_t count, BetaArm arms[]);

// draws[j] = the beta draw of arms[j], for j from 0 to count - 1 in order:
// the values that betaFn gives for each arm's shapes in turn, from the
// same uniforms, leaving the stream where it leaves it.
void beta_run(const BetaArm arms[], std::int32_t count, double draws[]);

// The same run over the arms that arms[j] points to, draws[j] that of
// *arms[j]: for constants that are not side by side, and that need not be
// copied to be (arms of few trials, past those whose constants are kept,
// point into the constants worked out once for their counts).
void beta_run(const BetaArm* const arms[], std::int32_t count,
              double draws[]);

#endif
