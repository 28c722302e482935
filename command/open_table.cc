#include "command/open_table.h"

#include <cerrno>

#include "command/wide_name.h"

#if defined(_WIN32)
#include <wchar.h>
#endif

// Binary mode: a text-mode read on Windows would end the table silently
// at a Ctrl-Z byte; carriage returns are white space to the reader anyway.
std::FILE* open_table(const char* path) {
#if defined(_WIN32)
  static wchar_t name[WIDE_NAME_UNITS];
  const int fault = wide_from_wtf8(path, name, WIDE_NAME_UNITS);
  if (fault != 0) {
    errno = fault;
    return nullptr;
  }
  return _wfopen(name, L"rb");
#else
  return std::fopen(path, "rb");
#endif
}
