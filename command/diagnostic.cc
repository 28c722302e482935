#include "command/diagnostic.h"

#include <cstdarg>

void diagnose_at(std::FILE* diag, const char* path, long line,
                 const char* format, ...) {
  std::fprintf(diag, "dravel: %s:%ld: ", path, line);
  va_list args;
  va_start(args, format);
  std::vfprintf(diag, format, args);
  va_end(args);
  std::fputc('\n', diag);
}

void diagnose_file(std::FILE* diag, const char* path, const char* format,
                   ...) {
  std::fprintf(diag, "dravel: %s: ", path);
  va_list args;
  va_start(args, format);
  std::vfprintf(diag, format, args);
  va_end(args);
  std::fputc('\n', diag);
}
