// How close dravel's shares come to the probabilities they estimate.
//
//   accuracy stats TABLE FIRST_SEED SEEDS
//     For each seed from FIRST_SEED on (as consecutive clock seconds would
//     give), seeds the generator and allocates TABLE the way the program
//     does after seeding: dravel's reader, rounds and weighting. Prints per
//     arm, tab-separated: the exact probability of having the highest Beta
//     draw (numerical integration) with the quadrature's error estimate,
//     the mean, sample sd, minimum and maximum of the share over the seeds,
//     the sd that 5,000 binomial rounds predict, the mean's standard error,
//     the z-score of mean - exact, and the wins summed over all seeds.
//   accuracy report TABLE SEED
//     Prints the report of that one seed, which must be what dravel prints
//     when its clock reads SEED: a check that this program runs dravel's
//     code path and not a variant of it.
//
// Every weight in TABLE must be 1, so that the shares are the win fractions.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command/arm_row.h"
#include "command/exit_status.h"
#include "command/limits.h"
#include "command/report.h"
#include "command/rounds.h"
#include "command/table.h"
#include "random/mt19937.h"
#include "tests/reference/best_arm.h"

namespace {

// Room for the largest table the reader accepts; static, not on the stack.
ArmRow table[MAX_ARMS];
std::int32_t wins[MAX_ARMS];
BetaShapes posteriors[MAX_ARMS];
double exact[MAX_ARMS];
double quadrature_error[MAX_ARMS];
// Running mean and sum of squared deviations of each arm's share (Welford),
// so that a sd a thousand times smaller than the mean keeps its digits.
double mean[MAX_ARMS];
double squares[MAX_ARMS];
double lowest[MAX_ARMS];
double highest[MAX_ARMS];
long long wins_over_seeds[MAX_ARMS];

int load(const char* path, std::int32_t* row_count) {
  std::FILE* in = std::fopen(path, "r");
  if (in == nullptr) {
    std::fprintf(stderr, "accuracy: %s: %s\n", path, std::strerror(errno));
    return EXIT_FAILED;
  }
  const int status = read_table(in, path, table, wins, row_count, stderr);
  std::fclose(in);
  if (status != EXIT_OK) return status;
  for (std::int32_t j = 0; j < *row_count; ++j) {
    if (table[j].weight != 1) {
      std::fprintf(stderr,
                   "accuracy: %s: arm %d has weight %d; every weight must "
                   "be 1 for shares to be win fractions\n",
                   path, static_cast<int>(table[j].id),
                   static_cast<int>(table[j].weight));
      return EXIT_FAILED;
    }
  }
  if (*row_count == 0) {
    std::fprintf(stderr, "accuracy: %s: no arms\n", path);
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

// One allocation as the program makes it once the generator is seeded.
std::int64_t allocate_seed(std::uint32_t seed, std::int32_t row_count) {
  for (std::int32_t j = 0; j < row_count; ++j) wins[j] = 0;
  init_genrand(seed);
  run_rounds(table, row_count, wins);
  return weigh(table, wins, row_count);
}

bool parse_seed(const char* text, unsigned long long limit,
                unsigned long long* value) {
  char* end = nullptr;
  errno = 0;
  *value = std::strtoull(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && text[0] != '-' &&
         *value <= limit;
}

int print_stats(const char* path, std::uint32_t first_seed, long seeds) {
  std::int32_t row_count = 0;
  const int status = load(path, &row_count);
  if (status != EXIT_OK) return status;

  double exact_sum = 0.0;
  for (std::int32_t j = 0; j < row_count; ++j)
    posteriors[j] = jeffreys_posterior(table[j].successes, table[j].trials);
  for (std::int32_t j = 0; j < row_count; ++j) {
    exact[j] = probability_best(posteriors, row_count, j,
                                &quadrature_error[j]);
    exact_sum += exact[j];
  }

  for (std::int32_t j = 0; j < row_count; ++j) {
    mean[j] = 0.0;
    squares[j] = 0.0;
    lowest[j] = 1.0;
    highest[j] = 0.0;
    wins_over_seeds[j] = 0;
  }
  for (long s = 0; s < seeds; ++s) {
    // Seeds wrap at 2^32 as the program's low 32 bits of the clock do.
    const std::uint32_t seed =
        static_cast<std::uint32_t>(first_seed + static_cast<std::uint32_t>(s));
    const double total = static_cast<double>(allocate_seed(seed, row_count));
    for (std::int32_t j = 0; j < row_count; ++j) {
      const double share =
          static_cast<double>(weighted_wins(table[j], wins[j])) / total;
      const double step = share - mean[j];
      mean[j] += step / static_cast<double>(s + 1);
      squares[j] += step * (share - mean[j]);
      if (share < lowest[j]) lowest[j] = share;
      if (share > highest[j]) highest[j] = share;
      wins_over_seeds[j] += wins[j];
    }
  }

  std::printf("# table\t%s\n# seeds\t%ld from %lu\n# rounds\t%d\n"
              "# exact sum\t%.15g\n",
              path, seeds, static_cast<unsigned long>(first_seed),
              static_cast<int>(ROUNDS), exact_sum);
  std::printf("# id\tsuccesses\ttrials\texact\tquadrature_error\tmean\tsd\t"
              "min\tmax\tbinomial_sd\tmean_se\tz\twins\n");
  for (std::int32_t j = 0; j < row_count; ++j) {
    const double p = exact[j];
    const double sd =
        seeds > 1 ? std::sqrt(squares[j] / static_cast<double>(seeds - 1))
                  : 0.0;
    // The quadrature can put a sure arm a rounding error above 1.
    const double p_in_range = p < 0.0 ? 0.0 : p > 1.0 ? 1.0 : p;
    const double binomial_sd =
        std::sqrt(p_in_range * (1.0 - p_in_range) / ROUNDS);
    const double mean_se = sd / std::sqrt(static_cast<double>(seeds));
    // An arm that won every round or none has no spread to scale by; its
    // wins against p times all rounds tell instead.
    const double z = mean_se > 0.0 ? (mean[j] - p) / mean_se : NAN;
    std::printf("%d\t%d\t%d\t%.12g\t%.3g\t%.10g\t%.6g\t%.6f\t%.6f\t%.6g\t"
                "%.6g\t%.3f\t%lld\n",
                static_cast<int>(table[j].id),
                static_cast<int>(table[j].successes),
                static_cast<int>(table[j].trials), p, quadrature_error[j],
                mean[j], sd, lowest[j], highest[j], binomial_sd, mean_se, z,
                wins_over_seeds[j]);
  }
  return std::fflush(stdout) == 0 ? EXIT_OK : EXIT_FAILED;
}

int print_report(const char* path, std::uint32_t seed) {
  std::int32_t row_count = 0;
  const int status = load(path, &row_count);
  if (status != EXIT_OK) return status;
  const std::int64_t total = allocate_seed(seed, row_count);
  return report(path, table, wins, row_count, total, stdout, stderr);
}

int usage() {
  std::fprintf(stderr,
               "usage: accuracy stats TABLE FIRST_SEED SEEDS\n"
               "       accuracy report TABLE SEED\n");
  return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long seed = 0, seeds = 0;
  if (argc == 5 && std::strcmp(argv[1], "stats") == 0) {
    if (!parse_seed(argv[3], 0xffffffffULL, &seed) ||
        !parse_seed(argv[4], 100000000ULL, &seeds) || seeds == 0)
      return usage();
    return print_stats(argv[2], static_cast<std::uint32_t>(seed),
                       static_cast<long>(seeds));
  }
  if (argc == 4 && std::strcmp(argv[1], "report") == 0) {
    if (!parse_seed(argv[3], 0xffffffffULL, &seed)) return usage();
    return print_report(argv[2], static_cast<std::uint32_t>(seed));
  }
  return usage();
}
