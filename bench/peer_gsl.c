/* The same job as dravel, done the way a GSL user would write it:
 * gsl_rng_mt19937 as the stream and gsl_ran_beta for every draw.
 * Usage: peer_gsl TABLE [SEED]   (seed defaults to the calendar time). */
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define MAX_ARMS 65536
#define ROUNDS 5000

static int id[MAX_ARMS], successes[MAX_ARMS], trials[MAX_ARMS], weight[MAX_ARMS];
static int wins[MAX_ARMS];
static double weighted[MAX_ARMS];

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: peer_gsl TABLE [SEED]\n");
        return 2;
    }
    FILE *in = fopen(argv[1], "r");
    if (!in) {
        fprintf(stderr, "peer_gsl: cannot open %s\n", argv[1]);
        return 1;
    }
    int n = 0;
    while (n < MAX_ARMS &&
           fscanf(in, "%d%d%d%d", &id[n], &successes[n], &trials[n], &weight[n]) == 4)
        ++n;
    fclose(in);

    unsigned long seed = argc > 2 ? strtoul(argv[2], NULL, 10) : (unsigned long)time(NULL);
    gsl_rng *rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, seed);

    for (int round = 0; round < ROUNDS; ++round) {
        int best = -1;
        double best_draw = 0.0;
        for (int j = 0; j < n; ++j) {
            double x = gsl_ran_beta(rng, successes[j] + 0.5, (trials[j] - successes[j]) + 0.5);
            if (x > best_draw) {
                best = j;
                best_draw = x;
            }
        }
        if (best >= 0) ++wins[best];
    }
    gsl_rng_free(rng);

    double total = 0.0;
    for (int j = 0; j < n; ++j) {
        weighted[j] = weight[j] * (wins[j] / (double)ROUNDS);
        total += weighted[j];
    }
    for (int j = 0; j < n; ++j) printf("%d %lf\n", id[j], weighted[j] / total);
    return 0;
}
