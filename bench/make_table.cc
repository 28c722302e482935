// Writes a table of arms for the benchmark: "id successes trials weight" per
// line.  The same arm count always gives the same file, on any platform: the
// generator is our own splitmix64 with a fixed seed and every transformation
// below works on its raw 64-bit outputs, so no library distribution (whose
// algorithms differ between standard libraries) is involved.
//
// The counts imitate a live campaign: trials spread log-uniformly from a few
// hundred to tens of thousands, success rates around 3 % with a log-normal
// spread, a share of arms with no success at all (new or poor arms), and
// weights that are mostly 1 with a few boosted or switched-off arms.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>

static std::uint64_t state = 0x5eed0fd7a7e1ULL;

static std::uint64_t next_u64()
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// 53 random bits to a double in [0, 1).
static double uniform01()
{
    return (double)(next_u64() >> 11) * 0x1.0p-53;
}

// Box-Muller, one normal per call; the log argument is kept away from 0.
static double normal01()
{
    double u = 1.0 - uniform01();
    double v = uniform01();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
}

static int pick_weight()
{
    double u = uniform01();
    if (u < 0.80) return 1;
    if (u < 0.90) return 2;
    if (u < 0.95) return 3;
    if (u < 0.98) return 5;
    if (u < 0.99) return 10;
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_table ARMS OUTPUT\n");
        return 2;
    }
    long arms = std::strtol(argv[1], nullptr, 10);
    if (arms < 1 || arms > 65536) {
        std::fprintf(stderr, "make_table: ARMS must be 1 to 65536\n");
        return 2;
    }
    std::FILE *out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "make_table: cannot write %s\n", argv[2]);
        return 1;
    }
    for (long j = 0; j < arms; ++j) {
        // log-uniform trials in [200, 50000]
        double trials_d = 200.0 * std::exp(uniform01() * std::log(250.0));
        int trials = (int)trials_d;
        int successes = 0;
        if (uniform01() >= 0.05) {
            double rate = 0.03 * std::exp(0.5 * normal01());
            if (rate > 0.5) rate = 0.5;
            // stochastic rounding keeps the expected count at rate * trials
            successes = (int)std::floor(rate * trials + uniform01());
        }
        int id = 1000 + (int)j;
        std::fprintf(out, "%d %d %d %d\n", id, successes, trials, pick_weight());
    }
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "make_table: write to %s failed\n", argv[2]);
        return 1;
    }
    return 0;
}
