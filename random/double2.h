// Two doubles in one SSE2 register, through the compiler's vector extension.
// Its arithmetic is IEEE arithmetic lane by lane, the very operations the
// same expression performs on one double, so a formula written once as a
// template serves one draw or two side by side, bit for bit alike.
#ifndef DRAVEL_RANDOM_DOUBLE2_H
#define DRAVEL_RANDOM_DOUBLE2_H

#include <cmath>

#if defined(__GNUC__) && defined(__SSE2__)
#include <emmintrin.h>
#define DRAVEL_DOUBLE2 1
typedef double double2 __attribute__((vector_size(16)));
#endif

// |x|, of one double or of each lane.
inline double magnitude(double x) { return std::fabs(x); }

// Both or either of two tests, of one candidate or lane by lane.
inline bool both(bool p, bool q) { return p & q; }
inline bool either(bool p, bool q) { return p | q; }

#if DRAVEL_DOUBLE2
inline double2 magnitude(double2 x) {
  return (double2)_mm_andnot_pd(_mm_set1_pd(-0.0), (__m128d)x);
}

inline double2 sqrt2(double2 x) { return (double2)_mm_sqrt_pd((__m128d)x); }

// A lane-wise test's result (all ones where it holds) as a register. The
// tests are combined there: GCC 12 combines them as integer vectors with a
// detour through general registers, lane by lane.
template <class Mask>
inline __m128d lanes(Mask m) {
  return (__m128d)m;
}
template <class P, class Q>
inline __m128d both(P p, Q q) {
  return _mm_and_pd(lanes(p), lanes(q));
}
template <class P, class Q>
inline __m128d either(P p, Q q) {
  return _mm_or_pd(lanes(p), lanes(q));
}

// Whether a lane-wise test holds in both lanes.
template <class Mask>
inline bool bothHold(Mask m) {
  return _mm_movemask_pd(lanes(m)) == 3;
}
#endif

#endif
