#include "command/rounds.h"

#include "command/limits.h"
#include "random/beta_run.h"
#include "random/beta_supply.h"

namespace {

// The Jeffreys prior: an arm of s successes in n trials draws from
// Beta(s + 1/2, n - s + 1/2).
const double PRIOR = 0.5;

// The lead is looked for four draws at a time: a draw that leads is rare
// after the first spans of a round, so one branch on four comparisons
// passes over most of them. A span's last group is filled up with draws of
// 0, which never lead.
const std::int32_t LEAD_GROUP = 4;
double draws[SPAN_ARMS + LEAD_GROUP - 1];

// Moves the lead to the first of draws[0] to draws[count - 1] that beats
// it, and on to any later one that beats that; first is the arm of
// draws[0]. A NaN draw compares false and never leads.
void keep_the_lead(std::int32_t first, std::int32_t count, std::int32_t* best,
                   double* best_value) {
  for (std::int32_t k = count; k % LEAD_GROUP != 0; ++k) draws[k] = 0.0;
  for (std::int32_t g = 0; g < count; g += LEAD_GROUP) {
    const double* group = draws + g;
    const double lead = *best_value;
    if (!((group[0] > lead) | (group[1] > lead) | (group[2] > lead) |
          (group[3] > lead)))
      continue;
    for (std::int32_t k = 0; k < LEAD_GROUP; ++k) {
      if (group[k] > *best_value) {
        *best = first + g + k;
        *best_value = group[k];
      }
    }
  }
}

}  // namespace

// The table reader guarantees 0 <= successes <= trials, so both shapes are
// at least PRIOR, above 0 as the supply requires.
void run_rounds(const ArmRow table[], std::int32_t row_count,
                std::int32_t wins[]) {
  keep_constants(table, row_count, PRIOR);
  for (std::int32_t round = 1; round <= ROUNDS; ++round) {
    std::int32_t best = -1;
    double best_value = 0.0;
    for (std::int32_t first = 0; first < row_count; first += SPAN_ARMS) {
      const std::int32_t count =
          row_count - first < SPAN_ARMS ? row_count - first : SPAN_ARMS;
      const SpanConstants span = span_constants(table, first, count);
      if (span.arms != nullptr)
        beta_run(span.arms, count, draws);
      else
        beta_run(span.reached, count, draws);
      keep_the_lead(first, count, &best, &best_value);
    }
    if (best != -1) ++wins[best];
  }
}
