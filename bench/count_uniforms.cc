// Counts the uniforms that one dravel run on TABLE consumes, so that the
// floor program can be given exactly that much work.
//
// It reads the table and runs the rounds with dravel's own routines, from a
// known seed, and then finds where the generator
// stands by stepping an independent std::mt19937 (same seeding, same output
// sequence) until it delivers the next outputs of dravel's generator.  The
// position found is the number of 32-bit outputs consumed; every realRand
// call takes exactly one, so that is the uniform count.  Nothing of dravel's
// algorithms is re-implemented here, and a wrong count could not match.
//
// Four outputs are compared, because one 32-bit value recurs by chance
// within a few billion outputs.  The count depends on the seed only through
// the rejections, which is noise of a few parts per million at table sizes
// worth timing.
//
// Usage: count_uniforms TABLE [SEED]   prints the count.
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <random>

#include "command/exit_status.h"
#include "command/limits.h"
#include "command/rounds.h"
#include "command/table.h"
#include "random/mt19937.h"

static const int PROBE = 4;

static ArmRow table[MAX_ARMS];
static std::int32_t wins[MAX_ARMS];

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: count_uniforms TABLE [SEED]\n");
        return 2;
    }
    std::FILE *in = std::fopen(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "count_uniforms: cannot open %s\n", argv[1]);
        return 1;
    }
    std::int32_t n = 0;
    const int status = read_table(in, argv[1], table, wins, &n, stderr);
    std::fclose(in);
    if (status != EXIT_OK) return status;
    std::uint32_t seed = argc > 2 ? (std::uint32_t)std::strtoul(argv[2], nullptr, 10) : 5489u;

    // The program's own rounds loop, so the count is that of a real run.
    init_genrand(seed);
    run_rounds(table, n, wins);
    std::uint32_t probe[PROBE];
    for (int k = 0; k < PROBE; ++k) probe[k] = (std::uint32_t)genrand_int32();

    std::mt19937 oracle(seed);
    std::uint32_t recent[PROBE];
    for (int k = 0; k < PROBE; ++k) recent[k] = (std::uint32_t)oracle();
    // recent[] is a ring of the last PROBE oracle outputs; `count` is the
    // position of its oldest one in the stream.
    unsigned long long count = 0;
    int oldest = 0;
    for (;;) {
        bool same = true;
        for (int k = 0; k < PROBE && same; ++k)
            same = recent[(oldest + k) % PROBE] == probe[k];
        if (same) break;
        recent[oldest] = (std::uint32_t)oracle();
        oldest = (oldest + 1) % PROBE;
        ++count;
        // dravel draws at most a few dozen uniforms per arm and round even
        // at tiny shapes; a search far past that means the streams differ.
        if (count > 1000ULL * ROUNDS * (unsigned long long)(n + 1)) {
            std::fprintf(stderr, "count_uniforms: generator position not found\n");
            return 1;
        }
    }
    std::printf("%llu\n", count);
    std::fprintf(stderr, "count_uniforms: %d arms, %llu uniforms, %.4f per betaFn\n",
                 n, count, n ? (double)count / ((double)ROUNDS * n) : 0.0);
    return 0;
}
