/*
 * Converts names between UTF-16 units and WTF-8 bytes without allocating. Toward bytes, a lone
 * unit or a surrogate pair becomes one value, which encode spreads over one to four bytes. Back
 * from bytes, a sequence is checked in full before its value is written as one or two units. Both
 * loops stop at a zero and keep room in out for a terminator.
 */
#include "command/wide_name.h"

#include <cerrno>

namespace {

bool is_high_surrogate(unsigned u) { return u >= 0xd800 && u <= 0xdbff; }
bool is_low_surrogate(unsigned u) { return u >= 0xdc00 && u <= 0xdfff; }

// The UTF-8 pattern of one value up to U+10FFFF, surrogates included.
int encode(unsigned value, unsigned char bytes[4]) {
  if (value < 0x80) {
    bytes[0] = static_cast<unsigned char>(value);
    return 1;
  }
  if (value < 0x800) {
    bytes[0] = static_cast<unsigned char>(0xc0 | value >> 6);
    bytes[1] = static_cast<unsigned char>(0x80 | (value & 0x3f));
    return 2;
  }
  if (value < 0x10000) {
    bytes[0] = static_cast<unsigned char>(0xe0 | value >> 12);
    bytes[1] = static_cast<unsigned char>(0x80 | (value >> 6 & 0x3f));
    bytes[2] = static_cast<unsigned char>(0x80 | (value & 0x3f));
    return 3;
  }
  bytes[0] = static_cast<unsigned char>(0xf0 | value >> 18);
  bytes[1] = static_cast<unsigned char>(0x80 | (value >> 12 & 0x3f));
  bytes[2] = static_cast<unsigned char>(0x80 | (value >> 6 & 0x3f));
  bytes[3] = static_cast<unsigned char>(0x80 | (value & 0x3f));
  return 4;
}

// Where wchar_t is wider than 16 bits, the mask drops the upper bits, sign extension included.
unsigned unit(wchar_t w) { return static_cast<unsigned>(w) & 0xffff; }

}  // namespace

bool wtf8_from_wide(const wchar_t* units, char* out, std::size_t size) {
  if (size == 0) return false;
  std::size_t used = 0;
  for (std::size_t i = 0; unit(units[i]) != 0; ++i) {
    // This unit is not the terminator, so units[i + 1] can be read below.
    unsigned value = unit(units[i]);
    // Only a high surrogate followed by a low one is a pair; any other
    // surrogate stands for itself.
    if (is_high_surrogate(value) && is_low_surrogate(unit(units[i + 1]))) {
      // The pair d83d de00 gives 0x10000 + 0xf400 + 0x200 = 0x1f600.
      value = 0x10000 + ((value - 0xd800) << 10) + (unit(units[i + 1]) - 0xdc00);
      ++i;
    }
    unsigned char bytes[4];
    const int length = encode(value, bytes);
    // Equality fails too, to keep a byte for the terminator: "a" and a four-byte character need
    // size 6.
    if (used + length >= size) {
      out[used] = '\0';
      return false;
    }
    for (int k = 0; k < length; ++k) out[used++] = static_cast<char>(bytes[k]);
  }
  out[used] = '\0';
  return true;
}

int wide_from_wtf8(const char* bytes, wchar_t* out, std::size_t size) {
  if (size == 0) return ENAMETOOLONG;
  std::size_t used = 0;
  // A high surrogate just written: a low one may not follow it, as the pair
  // has its own four-byte form.
  bool after_high = false;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
  while (*b != 0) {
    const unsigned lead = *b;
    int length;
    unsigned value, least;
    if (lead < 0x80) {
      length = 1, value = lead, least = 0;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2, value = lead & 0x1f, least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3, value = lead & 0x0f, least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4, value = lead & 0x07, least = 0x10000;
    } else {
      return EINVAL;
    }
    for (int k = 1; k < length; ++k) {
      // The terminator fails this test as well, so a sequence cut short ends here before anything
      // past it is read.
      if ((b[k] & 0xc0) != 0x80) return EINVAL;
      value = value << 6 | (b[k] & 0x3f);
    }
    // The lead byte cannot settle this: e0 80 80 decodes to 0, below 0x800, and f4 90 80 80 to
    // 0x110000.
    if (value < least || value > 0x10ffff) return EINVAL;
    if (after_high && is_low_surrogate(value)) return EINVAL;
    after_high = is_high_surrogate(value);
    const std::size_t needed = value >= 0x10000 ? 2 : 1;
    // Error returns leave out without a terminator, unlike wtf8_from_wide, so it is a string only
    // after 0.
    if (used + needed >= size) return ENAMETOOLONG;
    if (value >= 0x10000) {
      out[used++] = static_cast<wchar_t>(0xd800 + ((value - 0x10000) >> 10));
      out[used++] = static_cast<wchar_t>(0xdc00 + ((value - 0x10000) & 0x3ff));
    } else {
      out[used++] = static_cast<wchar_t>(value);
    }
    b += length;
  }
  out[used] = L'\0';
  return 0;
}
