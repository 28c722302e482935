// Standard normal by Leva's ratio of uniforms with quadratic bounds: the
// method's steps as they stand, one candidate (u, then V) at a time over
// realRand. randn_judged (randn_judged.h) draws the same normals from the
// same uniforms through the block's judgement.
#ifndef DRAVEL_RANDOM_RANDN_H
#define DRAVEL_RANDOM_RANDN_H

// Standard normal. Two uniforms per candidate, the divisor first.
double randn();

#endif
