// Two or four doubles in one register, through the compiler's vector
// extension: double2 in an SSE2 or NEON register, double4 in an AVX
// register where the code is compiled for AVX2 and in two narrower
// registers elsewhere. Their arithmetic is IEEE arithmetic lane by lane,
// the very operations the same expression performs on one double, so a
// formula written once as a template serves one gamma draw, or two or four
// side by side, bit for bit alike.
//
// The x86 intrinsics below only pick cheaper instructions for a lane test
// or a magnitude; each has a portable twin of the same value.
#ifndef DRAVEL_RANDOM_LANES_H
#define DRAVEL_RANDOM_LANES_H

#include <cmath>

#include "random/compiler.h"

// The plain build (DRAVEL_PLAIN) has the scalar forms alone: its routines
// compute one candidate at a time.
#if !defined(DRAVEL_PLAIN)
#define DRAVEL_LANES 1
typedef double double2 __attribute__((vector_size(16)));
typedef double double4 __attribute__((vector_size(32)));
// A lane-wise test's result on double4 or double2: all ones where it holds.
typedef decltype(double4{} < double4{}) mask4;
typedef decltype(double2{} < double2{}) mask2;
#endif

#if DRAVEL_LANES && defined(__SSE2__)
#include <emmintrin.h>
#define DRAVEL_X86_LANES 1
#endif

// |x|, of one double or of each lane.
inline double magnitude(double x) { return std::fabs(x); }

// Both or either of two tests, of one candidate or lane by lane.
inline bool both(bool p, bool q) { return p & q; }
inline bool either(bool p, bool q) { return p | q; }

// x where the test holds, else y; of one double or lane by lane.
inline double choose(bool p, double x, double y) { return p ? x : y; }

// The correctly rounded square root, of one double or lane by lane.
inline double square_root(double x) { return std::sqrt(x); }

#if DRAVEL_LANES
inline double4 magnitude(double4 x) {
  return (double4)((mask4)x & 0x7fffffffffffffffLL);
}
inline mask4 both(mask4 p, mask4 q) { return p & q; }
inline mask4 either(mask4 p, mask4 q) { return p | q; }
// The vector conditional, which AVX compiles to one blend.
inline double4 choose(mask4 p, double4 x, double4 y) { return p ? x : y; }
// On x86 by SSE2's square root, two lanes at a time, elsewhere lane by
// lane; either way each lane's root correctly rounded, as std::sqrt's.
inline double4 square_root(double4 x) {
#if DRAVEL_X86_LANES
  const double2 low = __builtin_shufflevector(x, x, 0, 1);
  const double2 high = __builtin_shufflevector(x, x, 2, 3);
  return __builtin_shufflevector((double2)_mm_sqrt_pd((__m128d)low),
                                 (double2)_mm_sqrt_pd((__m128d)high), 0, 1,
                                 2, 3);
#else
  return double4{std::sqrt(x[0]), std::sqrt(x[1]), std::sqrt(x[2]),
                 std::sqrt(x[3])};
#endif
}

// The same on double2, which SSE2 and NEON hold in one register: GCC
// takes some of a double4's tests on SSE2 lane by lane, with branches,
// where a double2's are one instruction.
inline double2 magnitude(double2 x) {
  return (double2)((mask2)x & 0x7fffffffffffffffLL);
}
inline mask2 both(mask2 p, mask2 q) { return p & q; }
inline mask2 either(mask2 p, mask2 q) { return p | q; }
inline int lane_bits(mask2 m) {
#if DRAVEL_X86_LANES
  return _mm_movemask_pd((__m128d)m);
#else
  return static_cast<int>((m[0] & 1) | (m[1] & 2));
#endif
}

// Bit k set where lane k's test holds: on x86 the sign bits of each half,
// which is fewer instructions than the lanes one by one.
inline int lane_bits(mask4 m) {
#if DRAVEL_X86_LANES
  const __m128d low = (__m128d)__builtin_shufflevector(m, m, 0, 1);
  const __m128d high = (__m128d)__builtin_shufflevector(m, m, 2, 3);
  return _mm_movemask_pd(low) | _mm_movemask_pd(high) << 2;
#else
  return static_cast<int>((m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8));
#endif
}
#endif

#endif
