// randg, randg_quick and betaFn are inline, so a caller with a literal
// shape lets the compiler see the boost's exponent and, were it to call
// pow with it, to rewrite the call its own way. Draws with a literal shape
// must equal those with the same shape known only at run time.
#include <cstdint>
#include <cstring>

#include "gtest/gtest.h"
#include "random/mt19937.h"
#include "random/variates.h"
#include "tests/reference/reference_variates.h"

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(LiteralShapes, BoostedDrawsMatchTheReference) {
  volatile double half = 0.5;  // keeps the reference's shape opaque
  ReferenceStream ref;
  init_genrand(31337u);
  reference_seed(&ref, 31337u);
  for (long i = 0; i < 200000; ++i) {
    const int call = i % 3;
    const double got = call == 0   ? randg(0.5)
                       : call == 1 ? randg_quick(gamma_shape(0.5))
                                   : betaFn(0.5, 0.5);
    const double want = call == 2 ? reference_beta(&ref, half, half)
                                  : reference_randg(&ref, half);
    ASSERT_TRUE(same_bits(got, want)) << "draw " << i;
  }
  EXPECT_EQ(static_cast<std::uint32_t>(ref.engine()), genrand_int32());
  EXPECT_GT(ref.paths.gamma_boosted, 200000);
}

}  // namespace
