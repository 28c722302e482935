// Writes a table of arms for the benchmark: "id successes trials weight" per
// line.  The same arm count always gives the same file, on any platform: the
// generator is our own splitmix64 with a fixed seed and every transformation
// below works on its raw 64-bit outputs, so no library distribution (whose
// algorithms differ between standard libraries) is involved.
//
// The class of table is the optional third argument; every class has the
// same weights, mostly 1 with a few boosted or switched-off arms, because
// weights cost nothing in the rounds and only the counts set the work.
//
//   large  (default) a live campaign: trials spread log-uniformly from a few
//          hundred to tens of thousands, success rates around 3 % with a
//          log-normal spread, a share of arms with no success at all.  This
//          was the only class for a long time; its files must stay byte for
//          byte what they were, so that old figures remain comparable.
//   new    every arm at 0 successes of 0 trials: the start of every
//          experiment, both shapes 0.5.
//   small  trials 0, 0, 1, 2, 5 or 10 with equal odds and successes binomial
//          at a rate drawn uniformly from [0, 1), so that both shapes take
//          every value from 0.5 to 10.5 (1.5 among them, a count of one).
//   mixed  arms alternately new and large: a campaign into which new arms
//          keep entering.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>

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

struct Counts {
    int successes;
    int trials;
};

static Counts large_counts()
{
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
    return {successes, trials};
}

static Counts small_counts()
{
    static const int choices[6] = {0, 0, 1, 2, 5, 10};
    int trials = choices[(int)(uniform01() * 6.0)];
    double rate = uniform01();
    int successes = 0;
    for (int t = 0; t < trials; ++t) successes += uniform01() < rate;
    return {successes, trials};
}

enum TableClass { LARGE, NEW, SMALL, MIXED };

static bool parse_class(const char *name, TableClass *out)
{
    static const struct {
        const char *name;
        TableClass value;
    } names[] = {{"large", LARGE}, {"new", NEW}, {"small", SMALL}, {"mixed", MIXED}};
    for (const auto &n : names) {
        if (std::strcmp(name, n.name) == 0) {
            *out = n.value;
            return true;
        }
    }
    return false;
}

static Counts arm_counts(TableClass cls, long j)
{
    switch (cls) {
    case NEW: return {0, 0};
    case SMALL: return small_counts();
    case MIXED: return j % 2 == 0 ? Counts{0, 0} : large_counts();
    case LARGE: break;
    }
    return large_counts();
}

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_table ARMS OUTPUT [large|new|small|mixed]\n");
        return 2;
    }
    TableClass cls = LARGE;
    if (argc == 4 && !parse_class(argv[3], &cls)) {
        std::fprintf(stderr, "make_table: unknown class %s (large, new, small or mixed)\n", argv[3]);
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
        const Counts c = arm_counts(cls, j);
        int id = 1000 + (int)j;
        std::fprintf(out, "%d %d %d %d\n", id, c.successes, c.trials, pick_weight());
    }
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "make_table: write to %s failed\n", argv[2]);
        return 1;
    }
    return 0;
}
