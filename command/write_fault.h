// Why a write of the report failed, in the system's words. The C runtime's
// errno says it on Linux; on Windows the runtime may leave errno at 0, or
// map Windows' own error to a vaguer one (Wine's gives EINVAL for a closed
// pipe), so Windows' last error is kept beside it and asked first.
#ifndef DRAVEL_COMMAND_WRITE_FAULT_H
#define DRAVEL_COMMAND_WRITE_FAULT_H

#include <cstdint>

struct WriteFault {
  int error_number;
  // GetLastError's code (a DWORD, 32 bits); 0 off Windows.
  std::uint32_t windows_error;
};

// Clears errno and, on Windows, the last error, so that a write's fault is
// its own and not left from an earlier call.
void begin_write();

// What errno and the last error say now, right after a write failed.
WriteFault write_fault();

// The errno value with the meaning of a Windows error code that a write can
// end with (a full disk, a closed pipe, a closed handle, ...); 0 for a code
// outside them.
int errno_of_windows_error(std::uint32_t code);

// The reason as one line of English ASCII: strerror of the Windows code's
// errno value if it has one, else of errno, else "Windows error N", else
// "write error" (the stream knows it failed and the system said nothing).
const char* write_fault_reason(const WriteFault& fault);

#endif
