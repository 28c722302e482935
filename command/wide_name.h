// A Windows file name is UTF-16 code units that need not pair up; the rest
// of the program takes a name as bytes. Valid UTF-16 becomes its UTF-8, and
// an unpaired surrogate becomes the three bytes of UTF-8's pattern for its
// value (the encoding called WTF-8): every name Windows can hold survives
// the trip to bytes and back, a name shows in a message as the same \xHH
// bytes on every build, and an unpaired surrogate (\xed\xa0\x80 to
// \xed\xbf\xbf) reads as no valid UTF-8 does.
#ifndef DRAVEL_COMMAND_WIDE_NAME_H
#define DRAVEL_COMMAND_WIDE_NAME_H

#include <cstddef>

// The longest Windows command line, and so the longest argument, in code
// units: 32767 and a terminator. A name of that many units is at most three
// bytes a unit (a surrogate pair, two units, is four bytes).
const int WIDE_NAME_UNITS = 32768;
const int NAME_BYTES = 3 * (WIDE_NAME_UNITS - 1) + 1;

// Each wchar_t holds one UTF-16 code unit (16 bits on Windows; elsewhere,
// where the tests run too, only its low 16 bits are read).

// Writes the units up to their terminator to out, with a terminator, as
// WTF-8. False, with out holding the whole characters that fit, when size
// bytes cannot hold them.
bool wtf8_from_wide(const wchar_t* units, char* out, std::size_t size);

// The reverse: writes the units that the WTF-8 bytes up to their terminator
// stand for, with a terminator. Returns 0, or the errno value that says why
// not: EINVAL for bytes that are not WTF-8 (an overlong form, a value past
// U+10FFFF, a surrogate pair written as two surrogates, a stray byte),
// ENAMETOOLONG when size units cannot hold them.
int wide_from_wtf8(const char* bytes, wchar_t* out, std::size_t size);

#endif
