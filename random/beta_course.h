// Where the uniforms of a beta draw lie if the draw takes the common
// course: each gamma takes the first Leva candidate that the block's
// judgement accepts, and a quick test accepts it. Finding them needs only
// the positions and the judgement, no arithmetic, so the courses of a
// step's draws, and of the next step's, are known before any of their
// arithmetic is done; whether the draws do take those courses is
// for the arithmetic to say (beta_run.cc).
#ifndef DRAVEL_RANDOM_BETA_COURSE_H
#define DRAVEL_RANDOM_BETA_COURSE_H

#include <cstddef>

#include "random/mt19937.h"

// The common course of one draw: X's Leva candidate, then X's u and X's
// boost uniform if boosted; Y's likewise; `next` is the position after the
// draw. Positions are block indices of the machine's own width, which
// address the block without a widening step.
struct BetaCourse {
  std::ptrdiff_t candidate_x;
  std::ptrdiff_t candidate_y;
  std::ptrdiff_t next;
};

// The course of a draw that starts at `from`, for the arm's boosted bits
// (bit 0 its first shape's, bit 1 its second's); false when a candidate is
// not in the bitmap words looked at or a uniform falls outside the block.
// Needs only the positions and the judged block, no arithmetic.
inline bool beta_course(unsigned boosted_shapes, std::ptrdiff_t from,
                        BetaCourse* course) {
  // Positions from N - 1 on find no candidate, so neither start is
  // checked: `from` is at most N, and y_from at most N + 2.
  static_assert(64 * mt19937_state::JUDGED_WORDS > mt19937_state::N + 2,
                "every start has a bitmap word");
  course->candidate_x = mt19937_state::accepted_from(from);
  if (course->candidate_x < 0) return false;
  const std::ptrdiff_t y_from = course->candidate_x + 3 + (boosted_shapes & 1);
  course->candidate_y = mt19937_state::accepted_from(y_from);
  if (course->candidate_y < 0) return false;
  course->next = course->candidate_y + 3 + (boosted_shapes >> 1);
  return course->next <= mt19937_state::N;
}

// Most draws a step of the lanes makes: four arms' draws in the eight
// lanes of the AVX-512 path, two in the four lanes of the others.
const int MOST_DRAWS_A_STEP = 4;

// The courses of up to MOST_DRAWS_A_STEP successive draws, each from where
// the one before ends; `known` says how many of them are known, in order.
// Where fewer are known than asked for, all those past the known ones
// repeat the last known, so that the lanes of every draw read positions
// inside the block without a choice.
struct Courses {
  BetaCourse of[MOST_DRAWS_A_STEP];
  int known;
};

// The courses of `draws` (1 to MOST_DRAWS_A_STEP) successive draws from
// `from`, for the boosted lanes of their arms (draw k's shapes in bits
// 2 k and 2 k + 1).
inline void courses_along(unsigned boosted_lanes, int draws,
                          std::ptrdiff_t from, Courses* courses) {
  courses->known = 0;
  for (int k = 0; k < draws; ++k) {
    if (!beta_course(boosted_lanes >> 2 * k & 3,
                     k == 0 ? from : courses->of[k - 1].next,
                     &courses->of[k]))
      break;
    courses->known = k + 1;
  }
  if (courses->known == 0 || courses->known == draws) return;
  for (int k = courses->known; k < MOST_DRAWS_A_STEP; ++k)
    courses->of[k] = courses->of[courses->known - 1];
}

// courses_along from where the stream stands: none when the block is used
// up, else along the block's judgement.
inline void courses_from_here(unsigned boosted_lanes, int draws,
                              Courses* courses) {
  courses->known = 0;
  if (mt19937_state::mti >= mt19937_state::N) return;
  mt19937_state::judge_current();
  courses_along(boosted_lanes, draws, mt19937_state::mti, courses);
}

#endif
