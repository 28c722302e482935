// Non-uniform variates over the one uniform stream. The number and order of
// uniforms each routine consumes is fixed: one seed gives one report.
#ifndef DRAVEL_RANDOM_VARIATES_H
#define DRAVEL_RANDOM_VARIATES_H

// Standard normal. Two uniforms per candidate, the divisor first.
double randn();

// Gamma with shape a and scale 1; NaN, drawing nothing, unless a > 0.
double randg(double a);

// Beta(a, b) as X / (X + Y), X drawn completely before Y; NaN, drawing
// nothing, unless both shapes are > 0.
double betaFn(double a, double b);

#endif
