#include "random/beta_supply.h"

#include <cstddef>
#include <cstring>

#include "random/compiler.h"
#include "random/lanes.h"
#include "random/randg.h"
#include "random/randg_quick.h"
#include "random/simd_path.h"

namespace {

// The bytes that the supply may keep: 512 KiB. A run over a full table
// must peak below 4 MiB of memory. Of those, the table takes 1 MiB (65,536
// rows of 16 bytes), its wins 256 KiB, and the program itself (code, C
// library, stack and buffers) about 2.2 MiB, which leaves 0.55 MiB: 512
// KiB of it for the supply, the rest a margin (docs/performance.md has the
// peaks measured).
const std::size_t SUPPLY_BYTES = 512 * 1024;

double prior;

// A shape's constants depend on its count alone, and of them only c costs
// much, a square root and a division: a and d are a sum or two. So the c
// and the flag bits of every count below COUNTED are worked out once, and
// a shape of such a count takes them from there. Most arms' first count,
// their successes, is small (few experiments convert more than a few in a
// hundred), and so are both counts of a young arm; a shape of a larger
// count has its c worked out anew in each round.
const std::int32_t COUNTED = 3072;
double counted_c[COUNTED];
// The count's bit of each property, where BetaArm::flags has shape 0's: an
// arm's flags are its first count's | its second count's << 1.
std::uint16_t counted_flags[COUNTED];
const int FIRST_SHAPE_BITS = 1 << BOOSTED_BITS_AT | 1 << SQUARED_BITS_AT |
                             1 << WIDE_SQUEEZE_BITS_AT |
                             1 << TIGHT_SQUEEZE_BITS_AT;
// A shape of COUNTED or more is above 1 (prior > 0), so it is never
// boosted: of its flags only the squeezes', which depend on c, are left.
static_assert(COUNTED >= 1, "the counted shapes must hold every boosted one");

// A span's constants when they are not kept, and the shapes among them
// whose c is worked out anew: their d, and where their c goes (2 k + s for
// shape s of the span's arm k). Room for a last group of lanes to be
// filled up.
const std::int32_t LANES = 4;  // double4's
BetaArm span_arms[SPAN_ARMS];
double many_d[2 * SPAN_ARMS + LANES - 1];
std::int32_t many_at[2 * SPAN_ARMS + LANES - 1];

// The constants of the first KEPT_ARMS arms are worked out once and kept,
// whole spans of them, in what the budget leaves; those of any further arm
// are put together in each round, a span at a time.
const std::size_t SPAN_BYTES =
    sizeof span_arms + sizeof many_d + sizeof many_at;
const std::size_t COUNTED_BYTES = sizeof counted_c + sizeof counted_flags;
const std::int32_t KEPT_ARMS = static_cast<std::int32_t>(
    (SUPPLY_BYTES - SPAN_BYTES - COUNTED_BYTES) / sizeof(BetaArm) /
    SPAN_ARMS * SPAN_ARMS);
static_assert(KEPT_ARMS >= 8 * SPAN_ARMS, "the supply keeps too few arms");
BetaArm kept[KEPT_ARMS];

inline double count_shape(std::int32_t count) {
  return static_cast<double>(count) + prior;
}

// Shape s of an arm past the kept ones: a and d, and c and its flag bits
// where the count has them kept; else its d joins the shapes whose c is
// worked out anew, and its flag bits are left 0 until then.
DRAVEL_ALWAYS_INLINE int shape_constants(std::int32_t count, int s,
                                         std::int32_t at, BetaArm* arm,
                                         std::int32_t* many) {
  const double a = count_shape(count);
  const double d = shape_d(a);
  arm->a[s] = a;
  arm->d[s] = d;
  if (count < COUNTED) {
    arm->c[s] = counted_c[count];
    return counted_flags[count] << s;
  }
  many_d[*many] = d;
  many_at[(*many)++] = 2 * at + s;
  return 0;
}

// c = shape_c(d) of the shapes gathered by shape_constants, and their
// squeezes' flag bits: one lane to a shape, as gamma_shape forms c.
template <class Real>
DRAVEL_ALWAYS_INLINE void many_constants(std::int32_t many) {
  const std::int32_t width = static_cast<std::int32_t>(sizeof(Real) /
                                                       sizeof(double));
  for (std::int32_t k = many; k % width != 0; ++k) many_d[k] = 1.0;
  for (std::int32_t g = 0; g < many; g += width) {
    Real d;
    std::memcpy(&d, many_d + g, sizeof d);
    const Real lanes = shape_c(d);
    double c[sizeof(Real) / sizeof(double)];
    std::memcpy(c, &lanes, sizeof lanes);
    for (std::int32_t k = 0; k < width && g + k < many; ++k) {
      const std::int32_t at = many_at[g + k];
      BetaArm& arm = span_arms[at >> 1];
      const int s = at & 1;
      arm.c[s] = c[k];
      arm.flags |= (static_cast<int>(wide_squeeze_is_exact(c[k]))
                        << WIDE_SQUEEZE_BITS_AT |
                    static_cast<int>(tight_squeeze_is_exact(c[k]))
                        << TIGHT_SQUEEZE_BITS_AT)
                   << s;
    }
  }
}

#if defined(DRAVEL_AVX2_PATH)
// Compiled for AVX2, where four lanes are one register.
__attribute__((target("avx2"))) void many_constants_avx2(std::int32_t many) {
  many_constants<double4>(many);
}
#endif

}  // namespace

void keep_constants(const ArmRow table[], std::int32_t rows,
                    double prior_count) {
  prior = prior_count;
  for (std::int32_t count = 0; count < COUNTED; ++count) {
    BetaArm both;
    beta_arm(count_shape(count), count_shape(count), &both);
    counted_c[count] = both.c[0];
    counted_flags[count] =
        static_cast<std::uint16_t>(both.flags & FIRST_SHAPE_BITS);
  }
  const std::int32_t kept_rows = rows < KEPT_ARMS ? rows : KEPT_ARMS;
  for (std::int32_t j = 0; j < kept_rows; ++j)
    beta_arm(count_shape(table[j].successes),
             count_shape(table[j].trials - table[j].successes), &kept[j]);
}

// Past the kept arms, anew in every round: every shape from its count, and
// the c of the shapes of larger counts all in one pass, which takes their
// square roots and divisions side by side in the lanes.
const BetaArm* span_constants(const ArmRow table[], std::int32_t first,
                              std::int32_t count) {
  if (first < KEPT_ARMS) return kept + first;
  const ArmRow* rows = table + first;
  std::int32_t many = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    BetaArm* arm = &span_arms[k];
    arm->flags =
        shape_constants(rows[k].successes, 0, k, arm, &many) |
        shape_constants(rows[k].trials - rows[k].successes, 1, k, arm, &many);
  }
#if defined(DRAVEL_AVX2_PATH)
  if (simd_path::avx2)
    many_constants_avx2(many);
  else
    many_constants<double4>(many);
#elif DRAVEL_LANES
  many_constants<double4>(many);
#else
  many_constants<double>(many);
#endif
  return span_arms;
}
