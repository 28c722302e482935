#include "command/table.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "command/exit_status.h"
#include "command/limits.h"
#include "gtest/gtest.h"
#include "tests/support/file_text.h"

namespace {

ArmRow g_table[MAX_ARMS];
std::int32_t g_wins[MAX_ARMS];

const char* const PATH = "t.txt";

struct ReadResult {
  int status;
  std::int32_t rows;
  std::string diag;
};

const char* const INPUT_FILE = "table_test_input.tmp";
const char* const DIAG_FILE = "table_test_diag.tmp";

ReadResult read_from(std::FILE* in, const char* path = PATH,
                     std::int64_t first_line = 1) {
  std::FILE* diag = open_scratch(DIAG_FILE);
  if (diag == nullptr) return {-1, -1, "cannot create the diagnostic file"};
  // Stale rows and wins from an earlier read must not show through.
  for (std::int32_t j = 0; j < MAX_ARMS; ++j) {
    g_table[j] = {-99, -99, -99, -99};
    g_wins[j] = 77;
  }
  ReadResult r;
  r.rows = -1;
  r.status = read_table(in, path, g_table, g_wins, &r.rows, diag, first_line);
  r.diag = slurp(diag);
  close_scratch(diag, DIAG_FILE);
  return r;
}

// The reader as it meets a file: the bytes come back through a real FILE*.
ReadResult read_bytes(const std::string& bytes, std::int64_t first_line = 1) {
  std::FILE* in = open_scratch(INPUT_FILE);
  if (in == nullptr) return {-1, -1, "cannot create the input file"};
  std::fwrite(bytes.data(), 1, bytes.size(), in);
  std::rewind(in);
  ReadResult r = read_from(in, PATH, first_line);
  close_scratch(in, INPUT_FILE);
  return r;
}

// The stored rows as text, one "id successes trials weight" a line, so a
// mismatch shows as a readable diff.
std::string rows_text(std::int32_t rows) {
  std::string text;
  for (std::int32_t j = 0; j < rows; ++j) {
    char line[64];
    std::snprintf(line, sizeof line, "%ld %ld %ld %ld\n",
                  static_cast<long>(g_table[j].id),
                  static_cast<long>(g_table[j].successes),
                  static_cast<long>(g_table[j].trials),
                  static_cast<long>(g_table[j].weight));
    text += line;
  }
  return text;
}

std::string escape_for_trace(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (s.size() > 200 && out.size() > 200) return out + "...";
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

std::string at(std::int64_t line, const std::string& message) {
  return "dravel: " + std::string(PATH) + ":" + std::to_string(line) + ": " +
         message + "\n";
}

std::string repeat(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

const std::string MEGA_ZEROS(1 << 20, '0');

// Four records touching the ends of the 32-bit range in id and weight.
const char* const TABLE_ROWS =
    "7 3 10 1\n"
    "-2147483648 0 0 2147483647\n"
    "2147483647 5 5 -2147483648\n"
    "0 1 2 0\n";

TEST(ReadTable, LayoutsOfOneTableGiveTheSameRows) {
  const std::string layouts[] = {
      TABLE_ROWS,
      // All on one line, no final newline.
      "7 3 10 1 -2147483648 0 0 2147483647 2147483647 5 5 -2147483648 0 1 2 0",
      // Records split over lines, and several on one line.
      "7\n3 10\n1 -2147483648\n0\n0 2147483647 2147483647 5\n5 -2147483648 0 "
      "1 2\n0\n",
      "7\t3\t10\t1\n-2147483648\t0\t0\t2147483647\n2147483647\t5\t5\t"
      "-2147483648\n0\t1\t2\t0\n",
      "7 3 10 1\r\n-2147483648 0 0 2147483647\r\n2147483647 5 5 "
      "-2147483648\r\n0 1 2 0\r\n",
      "7\v3\f10\v1\f-2147483648\v\v0\f\f0 2147483647\r2147483647 5 5 "
      "-2147483648 0 1 2 0",
      "  \n\t\r\n  7 3 10 1\n-2147483648 0 0 2147483647\n2147483647 5 5 "
      "-2147483648\n0 1 2 0   \t\n\n \r\n\v\f ",
      // Signs, -0 and leading zeros are the same integers.
      "+7 +3 010 0001\n-0002147483648 -0 +0 +2147483647\n"
      "+2147483647 05 0005 -2147483648\n-0 +1 2 -0\n",
      // A megabyte of leading zeros still makes a small integer.
      MEGA_ZEROS + "7 3 10 1\n-" + MEGA_ZEROS + "2147483648 0 0 " +
          MEGA_ZEROS + "2147483647\n2147483647 5 5 -2147483648\n0 1 2 0",
  };
  for (const std::string& layout : layouts) {
    SCOPED_TRACE(escape_for_trace(layout));
    const ReadResult r = read_bytes(layout);
    EXPECT_EQ(EXIT_OK, r.status);
    EXPECT_EQ("", r.diag);
    ASSERT_EQ(4, r.rows);
    EXPECT_EQ(TABLE_ROWS, rows_text(r.rows));
    for (int j = 0; j < 4; ++j) EXPECT_EQ(0, g_wins[j]) << "row " << j;
    // Nothing beyond the stored rows is written.
    EXPECT_EQ(-99, g_table[4].id);
    EXPECT_EQ(77, g_wins[4]);
  }
}

TEST(ReadTable, EmptyAndBlankInputsAreNoRows) {
  const char* const inputs[] = {"", "\n", " ", "\r\n\r\n",
                                " \t\r\n\v\f  \n\n\t"};
  for (const char* input : inputs) {
    SCOPED_TRACE(escape_for_trace(input));
    const ReadResult r = read_bytes(input);
    EXPECT_EQ(EXIT_OK, r.status);
    EXPECT_EQ(0, r.rows);
    EXPECT_EQ("", r.diag);
  }
}

struct Rejection {
  std::string input;
  std::int64_t line;
  std::string message;
};

const char* const NOT_INT = "expected an integer: ";
const char* const RANGE = "integer out of range (-2147483648 to 2147483647): ";

void expect_rejections(const Rejection* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const Rejection& c = cases[i];
    SCOPED_TRACE(escape_for_trace(c.input));
    const ReadResult r = read_bytes(c.input);
    EXPECT_EQ(EXIT_FAILED, r.status);
    EXPECT_EQ(at(c.line, c.message), r.diag);
  }
}

TEST(ReadTable, RejectsTokensThatAreNotIntegers) {
  const Rejection cases[] = {
      {"1 2 3 x\n", 1, NOT_INT + std::string("\"x\"")},
      {"1 2 3 4\n5 1.5 3 4\n", 2, NOT_INT + std::string("\"1.5\"")},
      {"1 2 3 4\n\n\n1e3 0 0 0\n", 4, NOT_INT + std::string("\"1e3\"")},
      {"+ 1 2 3", 1, NOT_INT + std::string("\"+\"")},
      {"1 - 2 3", 1, NOT_INT + std::string("\"-\"")},
      {"--1 0 0 0", 1, NOT_INT + std::string("\"--1\"")},
      {"+-1 0 0 0", 1, NOT_INT + std::string("\"+-1\"")},
      {"1-2 0 0 0", 1, NOT_INT + std::string("\"1-2\"")},
      {"12abc 0 0 0", 1, NOT_INT + std::string("\"12abc\"")},
      {"0x10 0 0 0", 1, NOT_INT + std::string("\"0x10\"")},
      {"1,2 0 0 0", 1, NOT_INT + std::string("\"1,2\"")},
      // The line is the bad token's, even inside a record begun earlier.
      {"1 2\n3 x", 2, NOT_INT + std::string("\"x\"")},
      // \v and \f separate tokens but do not end a line.
      {"1\v2\f3\v4 q", 1, NOT_INT + std::string("\"q\"")},
      // Bytes that must not reach the terminal raw, and a token that must
      // not be taken as a format.
      {std::string("1 2\0 3 4", 8), 1, NOT_INT + std::string("\"2\\x00\"")},
      {std::string("\0", 1), 1, NOT_INT + std::string("\"\\x00\"")},
      {"\xef\xbb\xbf" "1 2 3 4\n", 1,
       NOT_INT + std::string("\"\\xef\\xbb\\xbf1\"")},
      {"1 \x1b[2J 3 4", 1, NOT_INT + std::string("\"\\x1b[2J\"")},
      {"1 \x7f 3 4", 1, NOT_INT + std::string("\"\\x7f\"")},
      {"caf\xc3\xa9 0 0 0", 1, NOT_INT + std::string("\"caf\\xc3\\xa9\"")},
      {"%s%n%d 0 0 0", 1, NOT_INT + std::string("\"%s%n%d\"")},
      {"a\"b\\c 0 0 0", 1, NOT_INT + std::string("\"a\\\"b\\\\c\"")},
      // Quoting keeps the first 32 bytes and marks a cut with "...".
      {std::string(32, 'a'), 1, NOT_INT + ("\"" + std::string(32, 'a') + "\"")},
      {std::string(33, 'a'), 1,
       NOT_INT + ("\"" + std::string(32, 'a') + "\"...")},
      {std::string(31, 'a') + "\x01zzzz", 1,
       NOT_INT + ("\"" + std::string(31, 'a') + "\\x01\"...")},
      // Escapes count as the byte they stand for: 30 quotes and 2 of the 3
      // backslashes fit.
      {std::string(30, '"') + "\\\\\\", 1,
       NOT_INT + ("\"" + repeat("\\\"", 30) + "\\\\\\\\" + "\"...")},
      {std::string(1 << 20, 'x'), 1,
       NOT_INT + ("\"" + std::string(32, 'x') + "\"...")},
  };
  expect_rejections(cases, sizeof cases / sizeof cases[0]);
}

TEST(ReadTable, RejectsIntegersOutside32Bits) {
  const Rejection cases[] = {
      {"2147483648 0 0 0", 1, RANGE + std::string("\"2147483648\"")},
      {"1 0 0 +2147483648", 1, RANGE + std::string("\"+2147483648\"")},
      {"1 0 0 0\n-2147483649 0 0 0", 2, RANGE + std::string("\"-2147483649\"")},
      // Values that a 32- or 64-bit accumulator would wrap to small ones.
      {"4294967296 0 0 0", 1, RANGE + std::string("\"4294967296\"")},
      {"4294967297 0 0 0", 1, RANGE + std::string("\"4294967297\"")},
      {"18446744073709551617 0 0 0", 1,
       RANGE + std::string("\"18446744073709551617\"")},
      {"-9223372036854775808 0 0 0", 1,
       RANGE + std::string("\"-9223372036854775808\"")},
      {"00000000002147483648 0 0 0", 1,
       RANGE + std::string("\"00000000002147483648\"")},
      {"1" + std::string(1 << 20, '0') + " 0 0 0", 1,
       RANGE + ("\"1" + std::string(31, '0') + "\"...")},
      {"0 0 0 -" + std::string(1 << 20, '9'), 1,
       RANGE + ("\"-" + std::string(31, '9') + "\"...")},
      // Out of range for sure once its quote is complete, and reported
      // then: what follows the 33rd byte is not read.
      {"1 2 3 4\n" + std::string(1 << 20, '7') + "y", 2,
       RANGE + ("\"" + std::string(32, '7') + "\"...")},
      // Past the quote's 32 bytes it shows where the token starts and the
      // digit that took it out of range; the letter after is not read.
      {std::string(40, '0') + "2147483648x", 1,
       RANGE + ("\"" + std::string(16, '0') + "\"...\"000000" +
                "2147483648\"...")},
  };
  expect_rejections(cases, sizeof cases / sizeof cases[0]);
}

TEST(ReadTable, RejectsALastRecordCutShort) {
  const std::string cut = "incomplete record: ";
  const std::string tail = " of 4 integers (id successes trials weight) "
                           "before end of input";
  const Rejection cases[] = {
      {"5", 1, cut + "1" + tail},
      {"5 6 7", 1, cut + "3" + tail},
      {"1 2 3 4\n5\n", 2, cut + "1" + tail},
      {"1 2 3 4\n\n5 6\n7", 3, cut + "3" + tail},
      {"1 2 3 4\n  5\n6\n", 2, cut + "2" + tail},
      {"1 2 3 4 5 6 7 8 9 10", 1, cut + "2" + tail},
      {"1 2 3 4\r\n5 6 7\r\n", 2, cut + "3" + tail},
  };
  expect_rejections(cases, sizeof cases / sizeof cases[0]);
}

TEST(ReadTable, RejectsImpossibleCountsAtTheRecordsFirstLine) {
  const Rejection cases[] = {
      {"1 -1 3 4", 1, "successes (-1) is negative"},
      {"1 -2147483648 2147483647 0", 1, "successes (-2147483648) is negative"},
      {"1 -5 -3 0", 1, "successes (-5) is negative"},
      {"1 0 -3 4", 1, "trials (-3) is negative"},
      {"1 2147483647 -2147483648 0", 1, "trials (-2147483648) is negative"},
      {"1 5 4 1", 1, "successes (5) exceed trials (4)"},
      {"1 2147483647 2147483646 0", 1,
       "successes (2147483647) exceed trials (2147483646)"},
      // Spread over lines, the record is named by its first token's line.
      {"1 0 0 1\n\n9\n5\n4\n1", 3, "successes (5) exceed trials (4)"},
      {"1 0 0 1\n9 0\n-1 0", 2, "trials (-1) is negative"},
      // The first fault stops the reading.
      {"1 5 4 1\nx", 1, "successes (5) exceed trials (4)"},
  };
  expect_rejections(cases, sizeof cases / sizeof cases[0]);
}

std::string records(std::int32_t count, int per_line) {
  std::string text;
  for (std::int32_t j = 0; j < count; ++j)
    text += (j + 1) % per_line == 0 ? "1 0 0 1\n" : "1 0 0 1 ";
  return text;
}

TEST(ReadTable, HoldsExactlyMaxArmsRecords) {
  const ReadResult full = read_bytes(records(MAX_ARMS, 1) + "\n \n");
  EXPECT_EQ(EXIT_OK, full.status);
  EXPECT_EQ("", full.diag);
  EXPECT_EQ(MAX_ARMS, full.rows);
  EXPECT_EQ(0, g_wins[MAX_ARMS - 1]);
  EXPECT_EQ(1, g_table[MAX_ARMS - 1].weight);

  const Rejection cases[] = {
      {records(MAX_ARMS, 1) + "2 0 0 1\n", 65537, "more than 65536 arms"},
      {records(MAX_ARMS, 2) + "2 0 0 1\n", 32769, "more than 65536 arms"},
      {records(MAX_ARMS, 1) + "\n\n2 0 0 1 3 0 0 1\n", 65539,
       "more than 65536 arms"},
  };
  expect_rejections(cases, sizeof cases / sizeof cases[0]);
}

// LF, CRLF and a lone CR each end one line, so the line named is the
// same whichever convention the file was written with.
TEST(ReadTable, CountsLinesOfEveryLineEnd) {
  const char* const ends[] = {"\n", "\r\n", "\r"};
  for (const char* end : ends) {
    const std::string e = end;
    const Rejection cases[] = {
        {"1 2 3 4" + e + "5 6 7 8" + e + "z", 3, NOT_INT + std::string("\"z\"")},
        {"1 2 3 4" + e + e + "5 6" + e + "7", 3,
         "incomplete record: 3 of 4 integers (id successes trials weight) "
         "before end of input"},
        {"1 0 0 1" + e + "9" + e + "-1" + e + "3 4", 2,
         "successes (-1) is negative"},
        {"1 2 3 4" + e + "5 6 7 8" + e + "1 5 4 1" + e, 3,
         "successes (5) exceed trials (4)"},
    };
    SCOPED_TRACE(escape_for_trace(e));
    expect_rejections(cases, sizeof cases / sizeof cases[0]);
  }
  // Mixed ends: CR CR LF is two line ends, LF CR is two.
  const Rejection mixed[] = {
      {"1 2 3 4\r\r\nx", 3, NOT_INT + std::string("\"x\"")},
      {"1 2 3 4\n\rx", 3, NOT_INT + std::string("\"x\"")},
      {"1 2 3 4\r\n\n\r\n\rx", 5, NOT_INT + std::string("\"x\"")},
  };
  expect_rejections(mixed, sizeof mixed / sizeof mixed[0]);
}

// A bad token is reported as soon as its quote is complete, without reading
// to its end: an endless one (/dev/zero) must not keep the reader for ever.
// Here the input is finite and the reader must stop within the buffer that
// holds the token's 33rd byte.
TEST(ReadTable, StopsReadingAtABadTokenOnceItsQuoteIsComplete) {
  const std::string tail(1 << 22, 'x');
  const Rejection cases[] = {
      {std::string(1 << 22, '\0'), 1,
       NOT_INT + ("\"" + repeat("\\x00", 32) + "\"...")},
      {"1 2 3 4\n" + tail, 2,
       NOT_INT + ("\"" + std::string(32, 'x') + "\"...")},
      {"1 2 3 4\n" + std::string(1 << 22, '9'), 2,
       RANGE + ("\"" + std::string(32, '9') + "\"...")},
  };
  for (const Rejection& c : cases) {
    SCOPED_TRACE(escape_for_trace(c.input));
    std::FILE* in = open_scratch(INPUT_FILE);
    ASSERT_NE(nullptr, in);
    std::fwrite(c.input.data(), 1, c.input.size(), in);
    std::rewind(in);
    const ReadResult r = read_from(in);
    const long position = std::ftell(in);
    close_scratch(in, INPUT_FILE);
    EXPECT_EQ(EXIT_FAILED, r.status);
    EXPECT_EQ(at(c.line, c.message), r.diag);
    EXPECT_LE(position, 1 << 16);
  }
}

// Where a long token is rejected only past its first 32 bytes, those bytes
// alone would look like an integer: the quote keeps the first 16 and the 16
// that end with the faulty byte, "..." between the two literals (where no
// byte of the token can stand), and "..." after them if the token goes on.
TEST(ReadTable, QuoteOfALongTokenShowsTheFaultyByte) {
  const std::string z16(16, '0');
  const Rejection cases[] = {
      // Short tokens are quoted whole, wherever the fault.
      {"1x 0 0 0", 1, NOT_INT + std::string("\"1x\"")},
      {std::string(31, '0') + "x 0 0 0", 1,
       NOT_INT + ("\"" + std::string(31, '0') + "x\"")},
      // A fault among the first 32 bytes: those, then "..." for the rest.
      {"12x" + std::string(40, '0'), 1,
       NOT_INT + ("\"12x" + std::string(29, '0') + "\"...")},
      {std::string(31, '0') + "x" + std::string(40, '0'), 1,
       NOT_INT + ("\"" + std::string(31, '0') + "x\"...")},
      // The case: 40 zeros, then 1x.
      {std::string(40, '0') + "1x", 1,
       NOT_INT + ("\"" + z16 + "\"...\"" + std::string(14, '0') + "1x\"")},
      {std::string(40, '0') + "1x\n", 1,
       NOT_INT + ("\"" + z16 + "\"...\"" + std::string(14, '0') + "1x\"")},
      {std::string(40, '0') + "1xyz 0 0 0", 1,
       NOT_INT + ("\"" + z16 + "\"...\"" + std::string(14, '0') + "1x\"...")},
      // The faulty byte is the 33rd: one byte left out between the two.
      {std::string(32, '0') + "x", 1,
       NOT_INT + ("\"" + z16 + "\"...\"" + std::string(15, '0') + "x\"")},
      {"-" + std::string(31, '0') + "x", 1,
       NOT_INT + ("\"-" + std::string(15, '0') + "\"...\"" +
                  std::string(15, '0') + "x\"")},
      // Unprintable faulty bytes are escaped in the tail as anywhere.
      {std::string(40, '0') + "\x1b[2J", 1,
       NOT_INT + ("\"" + z16 + "\"...\"" + std::string(15, '0') +
                  "\\x1b\"...")},
      {std::string(40, '0') + "\"", 1,
       NOT_INT + ("\"" + z16 + "\"...\"" + std::string(15, '0') + "\\\"\"")},
      // Out of range late: the tail ends at the digit that went past.
      {std::string(40, '0') + "2147483648", 1,
       RANGE + ("\"" + z16 + "\"...\"0000002147483648\"")},
      {"-" + std::string(40, '0') + "2147483649 0 0 0", 1,
       RANGE + ("\"-" + std::string(15, '0') + "\"...\"0000002147483649\"")},
      {"+" + std::string(40, '0') + "214748364700", 1,
       RANGE + ("\"+" + std::string(15, '0') + "\"...\"0000021474836470\"...")},
      // A megabyte of zeros before the fault.
      {MEGA_ZEROS + "1x", 1,
       NOT_INT + ("\"" + z16 + "\"...\"" + std::string(14, '0') + "1x\"")},
      {"1 2 3 4\n\n" + MEGA_ZEROS + "99999999999", 3,
       RANGE + ("\"" + z16 + "\"...\"0000009999999999\"...")},
  };
  expect_rejections(cases, sizeof cases / sizeof cases[0]);
  // The valid token next to these stays valid.
  const ReadResult ok =
      read_bytes("-" + std::string(40, '0') + "2147483648 0 0 0");
  EXPECT_EQ(EXIT_OK, ok.status);
  EXPECT_EQ("", ok.diag);
  EXPECT_EQ("-2147483648 0 0 0\n", rows_text(ok.rows));
}

// The same rule against a plain construction of the quote from the whole
// token, for every position of the faulty byte around the 32-byte edge and
// the tail's 16-byte cycle, with and without bytes after it.
TEST(ReadTable, QuoteOfALongTokenMatchesThePlainRule) {
  const std::string afters[] = {"", " 0 0 0", "q", "qq 1"};
  for (int zeros = 0; zeros < 90; ++zeros) {
    for (const std::string& after : afters) {
      const std::string token = std::string(zeros, '0') + "7x" + after;
      const std::string input = token + "\n";
      const std::size_t faulty = zeros + 1;
      const std::size_t end = token.find(' ');
      const std::size_t length = end == std::string::npos ? token.size() : end;
      std::string want;
      if (length <= 32)
        want = "\"" + token.substr(0, length) + "\"";
      else if (faulty < 32)
        want = "\"" + token.substr(0, 32) + "\"...";
      else
        want = "\"" + token.substr(0, 16) + "\"...\"" +
               token.substr(faulty - 15, 16) + "\"" +
               (length > faulty + 1 ? "..." : "");
      SCOPED_TRACE(escape_for_trace(input));
      const ReadResult r = read_bytes(input);
      EXPECT_EQ(EXIT_FAILED, r.status);
      EXPECT_EQ(at(1, NOT_INT + want), r.diag);
    }
  }
}

// Lines are counted in 64 bits on every build. Starting the count near the
// edges exercises the carry past 2^31 and 2^32 without reading gigabytes:
// the file of 2,147,483,650 line feeds and then "x" is the first
// case, its first 2,147,483,648 line feeds taken as read.
TEST(ReadTable, CountsLinesPast32Bits) {
  const std::string cut_tail = " of 4 integers (id successes trials weight) "
                               "before end of input";
  const struct {
    std::int64_t first_line;
    Rejection rejection;
  } cases[] = {
      {2147483649LL, {"\n\nx", 2147483651LL, NOT_INT + std::string("\"x\"")}},
      {2147483647LL, {"x", 2147483647LL, NOT_INT + std::string("\"x\"")}},
      {2147483647LL, {"\r\nx", 2147483648LL, NOT_INT + std::string("\"x\"")}},
      {2147483646LL,
       {"1 0 0 1\n\n1 9\r5 1", 2147483648LL,
        "successes (9) exceed trials (5)"}},
      {4294967295LL, {"\rx", 4294967296LL, NOT_INT + std::string("\"x\"")}},
      {4294967295LL, {"\n\r\nx", 4294967297LL, NOT_INT + std::string("\"x\"")}},
      {4294967294LL,
       {"1 2 3 4\n\n5 6\n\n", 4294967296LL, "incomplete record: 2" + cut_tail}},
      {4294967296LL,
       {std::string(40, '0') + "1x", 4294967296LL,
        NOT_INT + ("\"" + std::string(16, '0') + "\"...\"" +
                   std::string(14, '0') + "1x\"")}},
      {4611686018427387904LL,
       {"\n\n2147483648", 4611686018427387906LL,
        RANGE + std::string("\"2147483648\"")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first_line << " then "
                                    << escape_for_trace(c.rejection.input));
    const ReadResult r = read_bytes(c.rejection.input, c.first_line);
    EXPECT_EQ(EXIT_FAILED, r.status);
    EXPECT_EQ(at(c.rejection.line, c.rejection.message), r.diag);
  }
}

// A stream that cannot be read reports ferror, not end of input: reading
// it as an empty table would print nothing and succeed.
TEST(ReadTable, ReadErrorIsNotEndOfInput) {
  const char* const name = "table_test_write_only.tmp";
  std::FILE* in = std::fopen(name, "w");
  ASSERT_NE(nullptr, in);
  const ReadResult r = read_from(in);
  std::fclose(in);
  std::remove(name);
  EXPECT_EQ(EXIT_FAILED, r.status);
  const std::string prefix = "dravel: " + std::string(PATH) + ": ";
  ASSERT_GT(r.diag.size(), prefix.size() + 1);
  EXPECT_EQ(prefix, r.diag.substr(0, prefix.size()));
  EXPECT_EQ(r.diag.size() - 1, r.diag.find('\n'));
#ifdef __GLIBC__
  EXPECT_EQ(prefix + std::strerror(EBADF) + "\n", r.diag);
#endif
}

// A path that looks like an option gets the hint when the read fails, as it
// does when the open fails.
TEST(ReadTable, ReadErrorOfAPathLikeAnOptionHasTheHint) {
  const char* const name = "table_test_write_only_hint.tmp";
  std::FILE* in = std::fopen(name, "w");
  ASSERT_NE(nullptr, in);
  const ReadResult r = read_from(in, "-d");
  std::fclose(in);
  std::remove(name);
  EXPECT_EQ(EXIT_FAILED, r.status);
  const std::string prefix = "dravel: -d: ";
  const std::string hint = " (dravel takes no options; usage: dravel TABLE)\n";
  ASSERT_GT(r.diag.size(), prefix.size() + hint.size());
  EXPECT_EQ(prefix, r.diag.substr(0, prefix.size()));
  EXPECT_EQ(hint, r.diag.substr(r.diag.size() - hint.size()));
#ifdef __GLIBC__
  EXPECT_EQ(prefix + std::strerror(EBADF) + hint, r.diag);
#endif
}

}  // namespace
