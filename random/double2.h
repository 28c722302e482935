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

#if DRAVEL_DOUBLE2
inline double2 magnitude(double2 x) {
  return (double2)_mm_andnot_pd(_mm_set1_pd(-0.0), (__m128d)x);
}

inline double2 sqrt2(double2 x) { return (double2)_mm_sqrt_pd((__m128d)x); }

// Whether a lane-wise test (all ones where it holds) holds in both lanes.
template <class Mask>
inline bool bothHold(Mask m) {
  return _mm_movemask_pd((__m128d)m) == 3;
}
#endif

#endif
