// The reports of a fixed set of seeds, built for every target, so that the
// builds can be held to one another: dravel32 and dravelWin must print
// exactly what dravel prints for the same seed and table.
//
//   golden_reports TABLE...        the seeds of a few clock readings, then
//                                  every table's report under every seed
//   golden_reports --seed S TABLE  one report, as the program would print it
//                                  had its clock read S
//
// The program itself seeds from the clock, so this is where a seed can be
// chosen.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "command/allocate.h"
#include "command/limits.h"
#include "command/seed.h"
#include "random/mt19937.h"

namespace {

// Static, not on the stack: test programs get the platform's default stack.
ArmRow table[MAX_ARMS];
std::int32_t wins[MAX_ARMS];

// Calendar times whose seeds every build must agree on: the epoch, today,
// both sides of 2038's signed 32-bit limit, and past 2106's unsigned one,
// where only the low 32 bits remain.
const std::int64_t clock_readings[] = {
    0,          1,          1700000000,          INT64_C(2147483647),
    INT64_C(2147483648), INT64_C(4102444800), INT64_C(4294967295),
    INT64_C(4294967296), INT64_C(4294967296) + 1700000000, -1,
};

const std::uint32_t seeds[] = {
    0, 1, 5489, 1700000000, 2147483648u, 4294967295u,
};

const char* base_name(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

int one_report(const char* seed_text, const char* path) {
  char* end = nullptr;
  const unsigned long long seed = std::strtoull(seed_text, &end, 10);
  if (end == seed_text || *end != '\0' || seed > 0xffffffffull) {
    std::fprintf(stderr, "golden_reports: not a 32-bit seed: %s\n",
                 seed_text);
    return 2;
  }
  init_genrand(static_cast<unsigned long>(seed));
  return allocate(path, table, wins, stdout, stderr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--seed") == 0)
    return one_report(argv[2], argv[3]);
  if (argc < 2 || argv[1][0] == '-') {
    std::fputs("usage: golden_reports TABLE...\n"
               "       golden_reports --seed SEED TABLE\n",
               stderr);
    return 2;
  }
  for (const std::int64_t t : clock_readings)
    std::printf("time %" PRId64 " seed %" PRIu32 "\n", t,
                seed_from_time(static_cast<std::time_t>(t)));
  for (int i = 1; i < argc; ++i) {
    for (const std::uint32_t seed : seeds) {
      std::printf("== %s seed %" PRIu32 "\n", base_name(argv[i]), seed);
      std::fflush(stdout);
      init_genrand(seed);
      const int status =
          allocate(argv[i], table, wins, stdout, stderr);
      std::printf("exit %d\n", status);
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
