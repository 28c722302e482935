// Messages in the compiler's form, "dravel: PATH:LINE: message", on the
// stream the caller names (stderr in the program). PATH is shown with its
// non-printable bytes as \xHH, so each message is one printable line.
#ifndef DRAVEL_COMMAND_DIAGNOSTIC_H
#define DRAVEL_COMMAND_DIAGNOSTIC_H

#include <cstdint>
#include <cstdio>

#if defined(__GNUC__)
#define DRAVEL_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define DRAVEL_PRINTF(fmt, args)
#endif

// "dravel: PATH:LINE: ..."; line counts from 1.
void diagnose_at(std::FILE* diag, const char* path, std::int64_t line,
                 const char* format, ...) DRAVEL_PRINTF(4, 5);

// "dravel: PATH: ..."
void diagnose_file(std::FILE* diag, const char* path, const char* format,
                   ...) DRAVEL_PRINTF(3, 4);

#endif
