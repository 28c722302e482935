#include "command/write_fault.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "gtest/gtest.h"

namespace {

// Windows' own code, where it means something, speaks before a vaguer
// errno; errno where Windows said nothing known; the code's number where
// neither helps; "write error" when the system said nothing at all.
TEST(WriteFault, ReasonTakesTheMostExactWord) {
  const struct {
    WriteFault fault;
    int error_number;  // whose strerror is the reason; 0: `text`
    const char* text;
  } cases[] = {
      {{ENOSPC, 0}, ENOSPC, ""},      // Linux: errno alone
      {{EPIPE, 0}, EPIPE, ""},
      {{0, 112}, ENOSPC, ""},         // ERROR_DISK_FULL, errno left at 0
      {{ENOSPC, 112}, ENOSPC, ""},
      {{0, 39}, ENOSPC, ""},          // ERROR_HANDLE_DISK_FULL
      {{EINVAL, 233}, EPIPE, ""},     // Wine's closed pipe
      {{0, 109}, EPIPE, ""},          // ERROR_BROKEN_PIPE
      {{0, 232}, EPIPE, ""},          // ERROR_NO_DATA
      {{EBADF, 6}, EBADF, ""},        // closed stdout
      {{0, 223}, EFBIG, ""},          // ERROR_FILE_TOO_LARGE
      {{EIO, 31}, EIO, ""},           // ERROR_GEN_FAILURE: not in the table
      {{0, 31}, 0, "Windows error 31"},
      {{0, 4294967295ul}, 0, "Windows error 4294967295"},
      {{0, 0}, 0, "write error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fault.error_number) + " " +
                 std::to_string(c.fault.windows_error));
    const std::string expected =
        c.error_number != 0 ? std::strerror(c.error_number) : c.text;
    EXPECT_EQ(expected, write_fault_reason(c.fault));
  }
}

// What a fault holds is what the system set since begin_write, not what an
// earlier call left.
TEST(WriteFault, BeginWriteForgetsEarlierFaults) {
  errno = EPIPE;
  begin_write();
  const WriteFault clean = write_fault();
  EXPECT_EQ(0, clean.error_number);
  EXPECT_EQ(0u, clean.windows_error);
  errno = ENOSPC;
  EXPECT_EQ(ENOSPC, write_fault().error_number);
}

}  // namespace
