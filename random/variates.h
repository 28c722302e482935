// Non-uniform variates over the one uniform stream. The number and order of
// uniforms each routine consumes is fixed: one seed gives one report.
//
// Standard normal randn(), gamma randg(a) and beta betaFn(a, b), defined
// inline in their own headers; the rounds draw through beta_run.h.
#ifndef DRAVEL_RANDOM_VARIATES_H
#define DRAVEL_RANDOM_VARIATES_H

#include "random/beta.h"
#include "random/beta_run.h"
#include "random/randg.h"
#include "random/randn.h"

#endif
