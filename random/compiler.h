// Hints for GCC and Clang that other compilers do without.
#ifndef DRAVEL_RANDOM_COMPILER_H
#define DRAVEL_RANDOM_COMPILER_H

#if defined(__GNUC__)
#define DRAVEL_UNLIKELY(c) __builtin_expect(!!(c), 0)
#define DRAVEL_ALWAYS_INLINE __attribute__((always_inline)) inline
#define DRAVEL_NEVER_INLINE __attribute__((noinline))
#else
#define DRAVEL_UNLIKELY(c) (c)
#define DRAVEL_ALWAYS_INLINE inline
#define DRAVEL_NEVER_INLINE
#endif

#endif
