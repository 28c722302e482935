// Non-uniform variates over the one uniform stream. The number and order of
// uniforms each routine consumes is fixed: one seed gives one report.
//
// Standard normal randn(), gamma randg(a) and beta betaFn(a, b), the
// methods' steps as they stand; randn_judged, randg_quick and beta_run,
// which take shortcuts and equal them draw for draw.
#ifndef DRAVEL_RANDOM_VARIATES_H
#define DRAVEL_RANDOM_VARIATES_H

#include "random/beta.h"
#include "random/beta_run.h"
#include "random/randg.h"
#include "random/randg_quick.h"
#include "random/randn.h"
#include "random/randn_judged.h"

#endif
