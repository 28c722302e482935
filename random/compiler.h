// Hints for the compilers that build dravel, GCC and Clang. The fast
// routines are written in their vector extension and compiled for several
// targets by their target attribute, so no other compiler builds them.
#ifndef DRAVEL_RANDOM_COMPILER_H
#define DRAVEL_RANDOM_COMPILER_H

#if !defined(__GNUC__)
#error "dravel is built with GCC or Clang"
#endif

#define DRAVEL_UNLIKELY(c) __builtin_expect(!!(c), 0)
#define DRAVEL_ALWAYS_INLINE __attribute__((always_inline)) inline
#define DRAVEL_NEVER_INLINE __attribute__((noinline))

#endif
