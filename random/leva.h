// Leva's test of one candidate for the standard normal: J. L. Leva, "A fast
// normal random number generator", ACM TOMS 18(4), 1992. A candidate is two
// successive uniforms, the divisor u first, then V; it is accepted or
// rejected by itself, whatever came before it. So a block's candidates can
// be judged ahead of any draw, which is what the judgement of mt19937.h
// keeps.
#ifndef DRAVEL_RANDOM_LEVA_H
#define DRAVEL_RANDOM_LEVA_H

#include <cmath>
#include <cstdint>

#include "random/compiler.h"
#include "random/lanes.h"
#include "random/leva_log_bound.h"

namespace leva {

// Leva's constants, in the precision of Scalar: v = v_scale (V - half);
// x = u - x_shift and y = |v| + y_shift; Q = x^2 + y (q_yy y - q_xy x),
// accepted at once up to INNER, rejected at once above OUTER.
template <class Scalar>
struct Form {
  Scalar v_scale, half, x_shift, y_shift, q_yy, q_xy;
};
constexpr Form<double> FORM = {1.7156, 0.5, 0.449871, 0.386595, 0.196, 0.25472};
constexpr double INNER = 0.27597;
constexpr double OUTER = 0.27846;

// The candidate's numerator from its second uniform, of one candidate or
// of each lane.
template <class Real, class Scalar = double>
inline Real numerator(Real V, const Form<Scalar>& f = FORM) {
  return f.v_scale * (V - f.half);
}

// Leva's quadratic form for divisor u and numerator v, as the candidate's
// test evaluates it. The block's judgement evaluates the same form in
// fixed point, arranged with fewer operations (leva.cc).
template <class Real, class Scalar>
inline Real quadratic(Real u, Real v, const Form<Scalar>& f) {
  const Real x = u - f.x_shift;
  const Real y = magnitude(v) + f.y_shift;
  return x * x + y * (f.q_yy * y - f.q_xy * x);
}

// Leva's exact test, for a candidate between the bounds.
inline bool exact_test_accepts(double u, double v) {
  return !(v * v > -4.0 * u * u * std::log(u));
}

// The candidate's fate as randn decides it, u first, then V: Leva's
// steps.
inline bool accepts(double u, double V) {
  // u = 0 (once in 2^32 candidates) has no ratio v / u and makes the exact
  // test 0 * inf; the candidate is dropped like any rejected one.
  if (u == 0.0) return false;
  const double v = numerator(V);
  const double Q = quadratic(u, v, FORM);
  if (Q <= INNER) return true;
  if (Q > OUTER) return false;
  // Fewer than 1 candidate in 100 (0.86%) reaches the logarithm.
  return exact_test_accepts(u, v);
}

// Whether a test holds for the one candidate, or in every lane.
inline bool every_lane(bool p) { return p; }
// The exact test's verdict where `decided` says the bounds left it open,
// `by_bounds` elsewhere; of the one candidate, or lane by lane.
inline bool exact_test_where_open(double u, double v, bool decided,
                                  bool by_bounds) {
  return decided ? by_bounds : exact_test_accepts(u, v);
}
#if DRAVEL_LANES
template <class Mask>
inline bool every_lane(const Mask& p) {
  return lane_bits(p) == (1 << (sizeof(Mask) / 8)) - 1;
}
// By reference, which a caller compiled for another target may pass where
// it may not pass a wide vector.
template <class Reals, class Mask>
inline Mask exact_test_where_open(const Reals& u, const Reals& v,
                                  const Mask& decided, const Mask& by_bounds) {
  Mask verdicts = by_bounds;
  for (unsigned lane = 0; lane < sizeof(Mask) / 8; ++lane)
    if (!decided[lane]) verdicts[lane] = -exact_test_accepts(u[lane], v[lane]);
  return verdicts;
}
#endif

// accepts() of a candidate that the judgement left open, with no branch on
// its fate: nearly every open candidate lies between the bounds, where the
// exact test decides, and which way it goes is a coin toss that a branch
// would miss half the time. So the exact test is taken whatever Q says,
// and the outcomes are combined as accepts() orders them (Q is never a
// NaN, so <= is !(>)); u = 0, whose test means nothing, is dropped by the
// first term. The exact test is settled by bounds on the logarithm
// (leva_log_bound.h), the logarithm itself taken only where they leave it
// open, about once in 7,000 open candidates: a branch that is nearly never
// taken. Real is double, or double4 or double2 for four or two candidates
// at once, each lane's verdict that of accepts() on its candidate.
template <class Real>
DRAVEL_ALWAYS_INLINE auto accepts_open(Real u, Real V) -> decltype(u < u) {
  const Real v = numerator(V);
  const Real Q = quadratic(u, v, FORM);
  const auto bounds = exact_test_bounds(u, v);
  const auto decided = either(bounds.surely_accepts, bounds.surely_rejects);
  auto by_test = bounds.surely_accepts;
  if (DRAVEL_UNLIKELY(!every_lane(decided)))
    by_test = exact_test_where_open(u, v, decided, by_test);
  return both(u != 0.0, either(Q <= INNER, both(Q <= OUTER, by_test)));
}

// What the quadratic bounds say of up to 64 candidates: bit b of
// `passing` that candidate b is accepted or open, bit b of `open` that it
// is open, to be settled by accepts_open(). A candidate is open when its Q
// lies between or near the bounds; one whose divisor is 0 is open or
// rejected, never surely accepted.
struct Verdicts {
  std::uint64_t passing;
  std::uint64_t open;
};

// The verdicts on candidates 0 to count - 1, for count > 0, from the high
// 16 bits of their uniforms' outputs: candidate b is halves[b] with
// halves[b + 1]. verdicts[w] holds candidates 64 w to 64 w + 63, for each
// w up to (count - 1) / 64. Every uniform is one candidate's divisor and
// the V of the candidate before, so the stream narrows each once, where it
// makes the block (mt19937_state::high_halves). Reads the halves up to the
// end of the last word and one past it, whatever the count; bits past
// count - 1 are 0. The verdicts never contradict accepts() on the doubles:
// a candidate passing and not open is one that it accepts, one not passing
// is one that it rejects. Every SIMD path judges alike.
void judge(const std::uint16_t halves[], int count, Verdicts verdicts[]);

}  // namespace leva

#endif
