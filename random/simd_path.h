// Which instructions the generator's block loops (the twist, the delivery
// and the judging of Leva's candidates) run on: the baseline (SSE2 on x86,
// NEON on aarch64), AVX2 or AVX-512; the rounds run on the baseline or
// AVX2. Every path performs the same IEEE operations in the same order, so
// the choice changes speed, never a bit of the stream.
#ifndef DRAVEL_RANDOM_SIMD_PATH_H
#define DRAVEL_RANDOM_SIMD_PATH_H

// GCC and Clang compile single functions for AVX2 with the target
// attribute. 32-bit Windows promises the stack only 4-byte alignment, but
// GCC assumes no more there and realigns the frame (and esp,-32 or -64) of
// any function that keeps a 32- or 64-byte value on it; tests/properties.sh
// holds the Windows program to that.
#if defined(__GNUC__) && defined(__SSE2__) && \
    (defined(__x86_64__) || defined(__i386__)) && !defined(DRAVEL_PLAIN)
#define DRAVEL_AVX2_PATH 1
#define DRAVEL_AVX512_PATH 1
#endif

namespace simd_path {
// Set before main from the CPU (a test may choose a narrower path); read
// once per block or run. avx512 implies avx2.
extern bool avx2;
extern bool avx512;
// Whether the CPU running this build can take the AVX2 or AVX-512 path.
bool avx2_available();
bool avx512_available();
}  // namespace simd_path

#endif
