// Where the uniforms of a beta draw lie if the draw takes the common
// course: each gamma takes the first Leva candidate that the block's
// judgement accepts, and a quick test accepts it. Finding them needs only
// the positions and the judgement, no arithmetic, so the courses of two
// successive draws, and of the two after them, are known before any of
// their arithmetic is done; whether the draws do take those courses is
// for the arithmetic to say (beta_run.cc).
#ifndef DRAVEL_RANDOM_BETA_COURSE_H
#define DRAVEL_RANDOM_BETA_COURSE_H

#include <cstddef>
#include <cstdint>

#include "random/beta_run.h"
#include "random/mt19937.h"

// The common course of one draw: X's Leva candidate, then X's u and X's
// boost uniform if boosted; Y's likewise; `next` is the position after the
// draw. Positions are block indices in 32 bits, which they fit: a 32-bit
// sum or load clears the upper half on x86-64 and aarch64, so they address
// the block without a widening step, where a field of 64 bits would take
// one after each lookup's 32-bit sum (accepted_from).
struct BetaCourse {
  std::uint32_t candidate_x;
  std::uint32_t candidate_y;
  std::uint32_t next;
};

// The course of `arm`'s draw that starts at `from`; false when a candidate
// is not in the bitmap words looked at or a uniform falls outside the
// block. Needs only the positions, the arm's course_words and the judged
// block, no arithmetic.
inline bool beta_course(const BetaArm& arm, std::ptrdiff_t from,
                        BetaCourse* course) {
  // Positions from N - 1 on find no candidate, so neither start is
  // checked: `from` is at most N, and Y's start at most N + 2.
  static_assert(64 * mt19937_state::JUDGED_WORDS > mt19937_state::N + 2,
                "every start has a bitmap word");
  const std::ptrdiff_t x = mt19937_state::accepted_from(from);
  if (x < 0) return false;
  course->candidate_x = static_cast<std::uint32_t>(x);
  const std::ptrdiff_t y =
      mt19937_state::accepted_from(x + arm.course_words[0]);
  if (y < 0) return false;
  course->candidate_y = static_cast<std::uint32_t>(y);
  course->next = static_cast<std::uint32_t>(y + arm.course_words[1]);
  return course->next <= mt19937_state::N;
}

// The courses of one or two successive draws, the second from where the
// first ends; `known` says how many of them are known, in order. Where
// only the first is known, the second repeats it, so that the lanes of
// both read positions inside the block without a choice.
struct TwoCourses {
  BetaCourse first;
  BetaCourse second;
  int known;
};

// The courses of `draws` (1 or 2) successive draws from `from`, of the
// first arm and then the second.
inline void two_courses(const BetaArm& first, const BetaArm& second,
                        int draws, std::ptrdiff_t from, TwoCourses* courses) {
  // `known` written once, at the end: the look-ahead of every step comes
  // through here.
  int known = 0;
  if (beta_course(first, from, &courses->first)) {
    known = 1;
    if (draws == 2 &&
        beta_course(second, courses->first.next, &courses->second))
      known = 2;
    else
      courses->second = courses->first;
  }
  courses->known = known;
}

// two_courses from where the stream stands: none when the block is used
// up, else along the block's judgement.
inline void courses_from_here(const BetaArm& first, const BetaArm& second,
                              int draws, TwoCourses* courses) {
  courses->known = 0;
  if (mt19937_state::mti >= mt19937_state::N) return;
  mt19937_state::judge_current();
  two_courses(first, second, draws, mt19937_state::mti, courses);
}

#endif
