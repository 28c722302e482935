/*
 * Converts a wide argument into a static buffer that outlives the call.
 */
#include "command/windows_argument.h"

#include "command/wide_name.h"

const char* windows_argument(const wchar_t* argument) {
  static char name[NAME_BYTES];
  return wtf8_from_wide(argument, name, NAME_BYTES) ? name : nullptr;
}
