#include "command/write_fault.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

void begin_write() {
  errno = 0;
#if defined(_WIN32)
  SetLastError(0);
#endif
}

WriteFault write_fault() {
  WriteFault fault;
  fault.error_number = errno;
#if defined(_WIN32)
  fault.windows_error = GetLastError();
#else
  fault.windows_error = 0;
#endif
  return fault;
}

int errno_of_windows_error(std::uint32_t code) {
  // The codes by their numbers in winerror.h, so that every build (the
  // tests off Windows too) holds the one table.
  const struct {
    std::uint32_t code;
    int error_number;
  } meanings[] = {
      {5, EACCES},       // ERROR_ACCESS_DENIED
      {6, EBADF},        // ERROR_INVALID_HANDLE: stdout closed
      {29, EIO},         // ERROR_WRITE_FAULT
      {39, ENOSPC},      // ERROR_HANDLE_DISK_FULL
      {109, EPIPE},      // ERROR_BROKEN_PIPE
      {112, ENOSPC},     // ERROR_DISK_FULL
      {223, EFBIG},      // ERROR_FILE_TOO_LARGE
      {232, EPIPE},      // ERROR_NO_DATA: the pipe is being closed
      {233, EPIPE},      // ERROR_PIPE_NOT_CONNECTED
      {1117, EIO},       // ERROR_IO_DEVICE
  };
  for (const auto& m : meanings)
    if (m.code == code) return m.error_number;
  return 0;
}

const char* write_fault_reason(const WriteFault& fault) {
  const int from_windows = errno_of_windows_error(fault.windows_error);
  if (from_windows != 0) return std::strerror(from_windows);
  if (fault.error_number != 0) return std::strerror(fault.error_number);
  if (fault.windows_error != 0) {
    static char text[sizeof "Windows error 4294967295"];
    std::snprintf(text, sizeof text, "Windows error %" PRIu32,
                  fault.windows_error);
    return text;
  }
  return "write error";
}
