#include <csignal>
#include <cstdio>

#include "command/allocate.h"
#include "command/exit_status.h"
#include "command/limits.h"
#include "command/seed.h"
#include "command/usage.h"
#include "random/mt19937.h"

#if defined(_WIN32)
#include "command/windows_argument.h"
#endif

namespace {

// Static, not on the stack: 1.25 MiB there would make every run depend on
// the stack limit (`ulimit -s`), even one that never reads a table.
ArmRow table[MAX_ARMS];
std::int32_t wins[MAX_ARMS];

int usage() {
  std::fprintf(stderr, "%s\n%s\n", USAGE, USAGE_HINT);
  return EXIT_USAGE;
}

int run(const char* path) {
  // A reader that goes away, or a file-size limit, must show as a failed
  // write with its reason, not as a silent death by signal.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  init_genrand(clock_seed());
  return allocate(path, table, wins, stdout, stderr);
}

}  // namespace

#if defined(_WIN32)
// The UTF-16 arguments (-municode): the narrow ones are in the ANSI code
// page, where a name outside it has already become another name.
int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return usage();
  const char* path = windows_argument(argv[1]);
  if (path == nullptr) {
    std::fputs("dravel: the file name is longer than Windows allows\n", stderr);
    return EXIT_FAILED;
  }
  return run(path);
}
#else
int main(int argc, char** argv) {
  if (argc < 2) return usage();
  return run(argv[1]);
}
#endif
