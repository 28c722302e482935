#include "random/simd_path.h"

namespace simd_path {

bool avx2_available() {
#if defined(DRAVEL_AVX2_PATH)
  // Called from a start-up initialiser, possibly before the runtime's own
  // CPU probe has run. The check also covers the operating system saving
  // the wide registers.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool avx512_available() {
#if defined(DRAVEL_AVX512_PATH)
  __builtin_cpu_init();
  return avx2_available() && __builtin_cpu_supports("avx512f");
#else
  return false;
#endif
}

// False (the baseline) until these run: a draw made by another start-up
// initialiser is still correct, only slower.
bool avx2 = avx2_available();
bool avx512 = avx512_available();

}  // namespace simd_path
