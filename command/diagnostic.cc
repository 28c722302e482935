/*
 * Both public functions gather their variable arguments into a va_list and pass it to one shared
 * writer, which gives every message the same prefix and closing newline.
 */
#include "command/diagnostic.h"

#include <cinttypes>
#include <cstdarg>

#include "command/printable.h"

namespace {

// No line number for a message about the file as a whole.
const std::int64_t WHOLE_FILE = 0;

void diagnose(std::FILE* diag, const char* path, std::int64_t line,
              const char* format, va_list args) {
  std::fputs("dravel: ", diag);
  put_printable(diag, path);
  if (line != WHOLE_FILE) std::fprintf(diag, ":%" PRId64, line);
  std::fputs(": ", diag);
  // Only path is escaped; text arguments go out unchanged, so callers must make outside bytes
  // printable first.
  std::vfprintf(diag, format, args);
  std::fputc('\n', diag);
}

}  // namespace

void diagnose_at(std::FILE* diag, const char* path, std::int64_t line,
                 const char* format, ...) {
  va_list args;
  va_start(args, format);
  diagnose(diag, path, line, format, args);
  va_end(args);
}

void diagnose_file(std::FILE* diag, const char* path, const char* format,
                   ...) {
  va_list args;
  va_start(args, format);
  diagnose(diag, path, WHOLE_FILE, format, args);
  va_end(args);
}
