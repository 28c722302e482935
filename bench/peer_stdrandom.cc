// The same job as dravel with nothing but the C++ standard library:
// std::mt19937 as the stream, std::gamma_distribution for both gammas and
// beta = X / (X + Y).  Usage: peer_stdrandom TABLE [SEED]
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

static const int MAX_ARMS = 65536;
static const int ROUNDS = 5000;

static int id[MAX_ARMS], successes[MAX_ARMS], trials[MAX_ARMS], weight[MAX_ARMS];
static int wins[MAX_ARMS];
static double weighted[MAX_ARMS];

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: peer_stdrandom TABLE [SEED]\n");
        return 2;
    }
    std::FILE *in = std::fopen(argv[1], "r");
    if (!in) {
        std::fprintf(stderr, "peer_stdrandom: cannot open %s\n", argv[1]);
        return 1;
    }
    int n = 0;
    while (n < MAX_ARMS &&
           std::fscanf(in, "%d%d%d%d", &id[n], &successes[n], &trials[n], &weight[n]) == 4)
        ++n;
    std::fclose(in);

    unsigned long seed = argc > 2 ? std::strtoul(argv[2], nullptr, 10)
                                  : (unsigned long)std::time(nullptr);
    std::mt19937 rng((std::mt19937::result_type)seed);
    // One distribution object, re-parameterised per draw: constructing a new
    // one per call would only add cost that a careful user would avoid.
    std::gamma_distribution<double> gamma;
    typedef std::gamma_distribution<double>::param_type shape;

    for (int round = 0; round < ROUNDS; ++round) {
        int best = -1;
        double best_draw = 0.0;
        for (int j = 0; j < n; ++j) {
            double a = gamma(rng, shape(successes[j] + 0.5, 1.0));
            double b = gamma(rng, shape((trials[j] - successes[j]) + 0.5, 1.0));
            double x = a / (a + b);
            if (x > best_draw) {
                best = j;
                best_draw = x;
            }
        }
        if (best >= 0) ++wins[best];
    }

    double total = 0.0;
    for (int j = 0; j < n; ++j) {
        weighted[j] = weight[j] * (wins[j] / (double)ROUNDS);
        total += weighted[j];
    }
    for (int j = 0; j < n; ++j) std::printf("%d %lf\n", id[j], weighted[j] / total);
    return 0;
}
