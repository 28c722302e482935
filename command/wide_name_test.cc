#include "command/wide_name.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

std::string bytes_of(const std::vector<unsigned>& units) {
  std::vector<wchar_t> wide(units.begin(), units.end());
  wide.push_back(0);
  static char out[NAME_BYTES];
  EXPECT_TRUE(wtf8_from_wide(wide.data(), out, sizeof out));
  return out;
}

// The units the bytes stand for, or {} with the fault in *fault.
std::vector<unsigned> units_of(const std::string& bytes, int* fault) {
  static wchar_t out[WIDE_NAME_UNITS];
  *fault = wide_from_wtf8(bytes.c_str(), out, WIDE_NAME_UNITS);
  std::vector<unsigned> units;
  if (*fault != 0) return units;
  for (int i = 0; out[i] != 0; ++i)
    units.push_back(static_cast<unsigned>(out[i]) & 0xffff);
  return units;
}

// Names from the world, and every way a surrogate can stand alone: the
// UTF-8 bytes are Unicode's, and each name comes back unit for unit.
TEST(WideName, NamesBecomeTheirBytesAndBack) {
  const struct {
    std::vector<unsigned> units;
    const char* bytes;
  } cases[] = {
      {{}, ""},
      {{'a', '-', '~', 0x7f}, "a-~\x7f"},
      {{0x3a9, 'm', 'e', 'g', 'a'}, "\xce\xa9mega"},                // Ωmega
      {{0x65e5, 0x672c}, "\xe6\x97\xa5\xe6\x9c\xac"},                // 日本
      {{'s', 0xd83d, 0xde00}, "s\xf0\x9f\x98\x80"},                  // s😀
      {{'c', 'a', 'f', 0xe9}, "caf\xc3\xa9"},                        // café
      {{0x80, 0x7ff, 0x800, 0xffff}, "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf"},
      {{0xdbff, 0xdfff}, "\xf4\x8f\xbf\xbf"},                         // U+10FFFF
      {{0xd800}, "\xed\xa0\x80"},                                     // high alone
      {{0xdfff, 'x'}, "\xed\xbf\xbfx"},                               // low alone
      {{0xde00, 0xd83d}, "\xed\xb8\x80\xed\xa0\xbd"},                 // reversed
      {{0xd83d, 0xd83d, 0xde00}, "\xed\xa0\xbd\xf0\x9f\x98\x80"},     // high, pair
      {{0xd83d, 0xde00, 0xde00}, "\xf0\x9f\x98\x80\xed\xb8\x80"},     // pair, low
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(c.bytes, bytes_of(c.units));
    int fault = -1;
    EXPECT_EQ(c.units, units_of(c.bytes, &fault));
    EXPECT_EQ(0, fault);
  }
}

// Every single unit and every surrogate pair: each goes back to itself,
// and the bytes sort as the code points do, as UTF-8's do.
TEST(WideName, EveryUnitAndEveryPairRoundTrips) {
  std::string previous;
  int wrong = 0;
  for (unsigned u = 1; u < 0x10000; ++u) {
    const std::string bytes = bytes_of({u});
    const std::size_t length = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    int fault = -1;
    wrong += bytes.size() != length || units_of(bytes, &fault) !=
                                           std::vector<unsigned>{u} ||
             fault != 0 || !(previous < bytes);
    previous = bytes;
  }
  EXPECT_EQ(0, wrong);
  previous = "\xef\xbf\xbf";
  for (unsigned high = 0xd800; high <= 0xdbff; ++high) {
    for (unsigned low = 0xdc00; low <= 0xdfff; ++low) {
      const std::string bytes = bytes_of({high, low});
      int fault = -1;
      wrong += bytes.size() != 4 ||
               units_of(bytes, &fault) != std::vector<unsigned>{high, low} ||
               fault != 0 || !(previous < bytes);
      previous = bytes;
    }
  }
  EXPECT_EQ(0, wrong);
}

// Bytes that no name turns into are no name.
TEST(WideName, BytesThatAreNotWtf8AreRefused) {
  const char* const cases[] = {
      "\x80",                      // a continuation byte alone
      "a\xc3",                     // a sequence cut short
      "\xc3(",                     // and broken off
      "\xc0\x80", "\xc1\xbf",      // overlong two-byte forms
      "\xe0\x80\x80", "\xe0\x9f\xbf", "\xf0\x80\x80\x80", "\xf0\x8f\xbf\xbf",
      "\xf4\x90\x80\x80",          // past U+10FFFF
      "\xf5\x80\x80\x80", "\xff",
      "\xed\xa0\xbd\xed\xb8\x80",  // a pair written as two surrogates
  };
  for (const char* bytes : cases) {
    SCOPED_TRACE(bytes);
    int fault = 0;
    units_of(bytes, &fault);
    EXPECT_EQ(EINVAL, fault);
  }
}

// The longest argument a Windows command line holds, of the widest units,
// fits; a buffer one short keeps only whole characters and says so.
TEST(WideName, CapacityIsExact) {
  static wchar_t longest[WIDE_NAME_UNITS];
  for (int i = 0; i < WIDE_NAME_UNITS - 1; ++i) longest[i] = 0xffff;
  static char bytes[NAME_BYTES];
  EXPECT_TRUE(wtf8_from_wide(longest, bytes, NAME_BYTES));
  EXPECT_EQ(static_cast<std::size_t>(NAME_BYTES - 1), std::strlen(bytes));
  static wchar_t back[WIDE_NAME_UNITS];
  EXPECT_EQ(0, wide_from_wtf8(bytes, back, WIDE_NAME_UNITS));
  EXPECT_EQ(0, std::memcmp(longest, back, sizeof longest));
  EXPECT_EQ(ENAMETOOLONG, wide_from_wtf8(bytes, back, WIDE_NAME_UNITS - 1));

  const wchar_t smile[] = {'a', 0xd83d, 0xde00, 0};
  char out[6];
  EXPECT_TRUE(wtf8_from_wide(smile, out, 6));
  EXPECT_STREQ("a\xf0\x9f\x98\x80", out);
  EXPECT_FALSE(wtf8_from_wide(smile, out, 5));
  EXPECT_STREQ("a", out);
  wchar_t units[3];
  EXPECT_EQ(0, wide_from_wtf8("\xf0\x9f\x98\x80", units, 3));
  EXPECT_EQ(ENAMETOOLONG, wide_from_wtf8("\xf0\x9f\x98\x80", units, 2));
}

}  // namespace
