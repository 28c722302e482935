// Two or four doubles in one register, through the compiler's vector
// extension: double2 in an SSE2 register, double4 in an AVX register where
// the code is compiled for AVX2 and in two SSE2 registers elsewhere; on
// aarch64, NEON registers. Their arithmetic is IEEE arithmetic lane by
// lane, the very operations the same expression performs on one double, so
// a formula written once as a template serves one gamma draw, or two or
// four side by side, bit for bit alike.
#ifndef DRAVEL_RANDOM_LANES_H
#define DRAVEL_RANDOM_LANES_H

#include <cmath>

// Any GCC or Clang target but x86 without SSE2, whose lanes would be
// computed on the x87, in another precision than the one-double code.
#if defined(__GNUC__) && (defined(__SSE2__) || !defined(__i386__))
#define DRAVEL_DOUBLE2 1
typedef double double2 __attribute__((vector_size(16)));
typedef double double4 __attribute__((vector_size(32)));
// A lane-wise test's result on double2 and double4: all ones where it
// holds.
typedef decltype(double2{} < double2{}) mask2;
typedef decltype(double4{} < double4{}) mask4;
#endif
// x86's own instructions where they are fewer than the generic ones.
#if DRAVEL_DOUBLE2 && defined(__SSE2__) && \
    (defined(__x86_64__) || defined(__i386__))
#include <emmintrin.h>
#define DRAVEL_DOUBLE2_SSE2 1
#endif

// |x|, of one double or of each lane.
inline double magnitude(double x) { return std::fabs(x); }

// Both or either of two tests, of one candidate or lane by lane.
inline bool both(bool p, bool q) { return p & q; }
inline bool either(bool p, bool q) { return p | q; }

#if DRAVEL_DOUBLE2_SSE2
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
#elif DRAVEL_DOUBLE2
// The same operations lane by lane, in the compiler's generic vector code.
inline double2 magnitude(double2 x) {
  return (double2)((mask2)x & 0x7fffffffffffffffLL);
}
inline double2 sqrt2(double2 x) {
  return double2{std::sqrt(x[0]), std::sqrt(x[1])};
}
inline mask2 both(mask2 p, mask2 q) { return p & q; }
inline mask2 either(mask2 p, mask2 q) { return p | q; }
inline bool bothHold(mask2 m) { return (m[0] & m[1]) != 0; }
#endif

#if DRAVEL_DOUBLE2
// Four lanes need no detour: GCC combines mask4 in vector registers.
inline double4 magnitude(double4 x) {
  return (double4)((mask4)x & 0x7fffffffffffffffLL);
}
inline mask4 both(mask4 p, mask4 q) { return p & q; }
inline mask4 either(mask4 p, mask4 q) { return p | q; }

// Bit k set where lane k's test holds. On x86 the sign bits of each half,
// which is fewer instructions than the lanes one by one.
inline int laneBits(mask4 m) {
#if DRAVEL_DOUBLE2_SSE2
  const double4 all = (double4)m;
  const __m128d low = (__m128d)__builtin_shufflevector(all, all, 0, 1);
  const __m128d high = (__m128d)__builtin_shufflevector(all, all, 2, 3);
  return _mm_movemask_pd(low) | _mm_movemask_pd(high) << 2;
#else
  return static_cast<int>((m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8));
#endif
}
#endif

#endif
