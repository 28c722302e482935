// Lets a test choose the instructions that the block loops and the rounds
// run on, so that every path this CPU has is held to the plain routines,
// not only the one the program would pick.
#ifndef DRAVEL_TESTS_SUPPORT_SIMD_CHOICE_H
#define DRAVEL_TESTS_SUPPORT_SIMD_CHOICE_H

#include "random/simd_path.h"

enum class Simd { BASELINE, AVX2, AVX512 };

const Simd EVERY_SIMD[] = {Simd::BASELINE, Simd::AVX2, Simd::AVX512};

inline const char* simd_name(Simd path) {
  return path == Simd::BASELINE ? "baseline"
         : path == Simd::AVX2   ? "AVX2"
                                : "AVX-512";
}

// Selects a path; false, with the baseline selected, if this CPU or build
// cannot take it.
inline bool use_simd(Simd path) {
  simd_path::avx2 = path != Simd::BASELINE && simd_path::avx2_available();
  simd_path::avx512 = path == Simd::AVX512 && simd_path::avx512_available();
  const bool taken = path == Simd::BASELINE
                         ? true
                         : path == Simd::AVX2 ? simd_path::avx2
                                              : simd_path::avx512;
  if (!taken) simd_path::avx2 = simd_path::avx512 = false;
  return taken;
}

// The program's own choice: the widest path the CPU has.
inline void use_program_simd() {
  simd_path::avx2 = simd_path::avx2_available();
  simd_path::avx512 = simd_path::avx512_available();
}

#endif
