// Plain versions of the program's variates and of its rounds loop, taken
// step by step from the algorithm's description with no shortcut, so that
// a faster version can be held to them draw for draw: the same values, bit
// for bit, from the same uniforms, in the same number.
#ifndef DRAVEL_TESTS_REFERENCE_REFERENCE_VARIATES_H
#define DRAVEL_TESTS_REFERENCE_REFERENCE_VARIATES_H

#include <cstdint>

#include "command/arm_row.h"
#include "tests/reference/reference_stream.h"

// Standard normal, Leva's ratio of uniforms.
double reference_randn(ReferenceStream* s);

// Gamma(shape, 1), Marsaglia and Tsang, boosted below shape 1.
double reference_randg(ReferenceStream* s, double shape);

// Beta(a, b) = X / (X + Y).
double reference_beta(ReferenceStream* s, double a, double b);

// ROUNDS rounds over the table; adds each round's winner to wins.
void reference_rounds(ReferenceStream* s, const ArmRow table[],
                      std::int32_t row_count, std::int32_t wins[]);

#endif
