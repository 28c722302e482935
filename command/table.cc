#include "command/table.h"

#include <cerrno>
#include <cstring>

#include "command/exit_status.h"
#include "command/diagnostic.h"
#include "command/limits.h"
#include "command/printable.h"

namespace {

// How much of a bad token its message quotes; longer ones end in "...".
const int QUOTE_BYTES = 32;
const int FIELDS = 4;
// Magnitudes are saturated just past the widest one an int32 can hold, so a
// token of megabytes of digits neither overflows nor costs more than a step.
const std::int64_t MAGNITUDE_CAP = 2147483649LL;

struct Token {
  long line;
  long length;
  unsigned char head[QUOTE_BYTES];
  bool negative;
  bool malformed;
  bool has_digit;
  std::int64_t magnitude;
};

struct Record {
  long line;
  int fields;
  std::int32_t value[FIELDS];
};

struct Reader {
  const char* path;
  std::FILE* diag;
  ArmRow* table;
  std::int32_t* wins;
  std::int32_t* row_count;
  long line;
  // The last byte was a CR: an LF now ends no further line.
  bool after_cr;
  bool in_token;
  Token token;
  Record record;
};

// The white space that "%d" skips in the C locale.
bool is_space(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

// Writes the token's head as a C string literal: printable ASCII as is,
// everything else (NUL, escapes, bytes of UTF-8 or UTF-16) as \xHH, so a
// hostile token cannot reach the terminal raw; the quote and the backslash
// escaped, so that the literal reads back as the token.
void quote(const Token& t, char* out, std::size_t size) {
  std::size_t n = 0;
  out[n++] = '"';
  long shown = t.length < QUOTE_BYTES ? t.length : QUOTE_BYTES;
  for (long i = 0; i < shown && n + 5 < size; ++i) {
    unsigned char c = t.head[i];
    if (c == '"' || c == '\\') {
      out[n++] = '\\';
      out[n++] = static_cast<char>(c);
    } else {
      n += printable_byte(c, out + n);
    }
  }
  out[n++] = '"';
  if (t.length > QUOTE_BYTES) {
    std::memcpy(out + n, "...", 3);
    n += 3;
  }
  out[n] = '\0';
}

int fail_token(Reader& r, const char* what) {
  char quoted[QUOTE_BYTES * 4 + 8];
  quote(r.token, quoted, sizeof quoted);
  diagnose_at(r.diag, r.path, r.token.line, "%s: %s", what, quoted);
  return EXIT_FAILED;
}

int store_record(Reader& r) {
  const Record& rec = r.record;
  ArmRow row = {rec.value[0], rec.value[1], rec.value[2], rec.value[3]};
  // Shapes from such counts fall below 0.5: the arm would win almost every
  // round or none. Rejecting them also keeps trials - successes in range.
  if (row.successes < 0) {
    diagnose_at(r.diag, r.path, rec.line, "successes (%ld) is negative",
                static_cast<long>(row.successes));
    return EXIT_FAILED;
  }
  if (row.trials < 0) {
    diagnose_at(r.diag, r.path, rec.line, "trials (%ld) is negative",
                static_cast<long>(row.trials));
    return EXIT_FAILED;
  }
  if (row.successes > row.trials) {
    diagnose_at(r.diag, r.path, rec.line,
                "successes (%ld) exceed trials (%ld)",
                static_cast<long>(row.successes),
                static_cast<long>(row.trials));
    return EXIT_FAILED;
  }
  r.table[*r.row_count] = row;
  r.wins[*r.row_count] = 0;
  ++*r.row_count;
  return EXIT_OK;
}

std::int64_t magnitude_limit(const Token& t) {
  return t.negative ? 2147483648LL : 2147483647LL;
}

int end_token(Reader& r) {
  r.in_token = false;
  const Token& t = r.token;
  if (t.malformed || !t.has_digit) return fail_token(r, "expected an integer");
  if (t.magnitude > magnitude_limit(t))
    return fail_token(r, "integer out of range (-2147483648 to 2147483647)");
  Record& rec = r.record;
  if (rec.fields == 0) {
    if (*r.row_count == MAX_ARMS) {
      diagnose_at(r.diag, r.path, t.line, "more than %ld arms",
                  static_cast<long>(MAX_ARMS));
      return EXIT_FAILED;
    }
    rec.line = t.line;
  }
  rec.value[rec.fields++] =
      static_cast<std::int32_t>(t.negative ? -t.magnitude : t.magnitude);
  if (rec.fields < FIELDS) return EXIT_OK;
  rec.fields = 0;
  return store_record(r);
}

void take_token_byte(Token& t, unsigned char c) {
  if (t.length < QUOTE_BYTES) t.head[t.length] = c;
  // Only compared with QUOTE_BYTES, so it may stop growing past it.
  if (t.length <= QUOTE_BYTES) ++t.length;
  if (t.malformed) return;
  if (c >= '0' && c <= '9') {
    t.has_digit = true;
    if (t.magnitude < MAGNITUDE_CAP) t.magnitude = t.magnitude * 10 + (c - '0');
    if (t.magnitude > MAGNITUDE_CAP) t.magnitude = MAGNITUDE_CAP;
  } else if ((c == '+' || c == '-') && t.length == 1) {
    t.negative = c == '-';
  } else {
    t.malformed = true;
  }
}

int take_byte(Reader& r, unsigned char c) {
  const bool after_cr = r.after_cr;
  r.after_cr = c == '\r';
  if (is_space(c)) {
    int status = r.in_token ? end_token(r) : EXIT_OK;
    // LF, CRLF and a lone CR (old Mac files) each end one line.
    if (c == '\r' || (c == '\n' && !after_cr)) ++r.line;
    return status;
  }
  if (!r.in_token) {
    r.in_token = true;
    Token fresh = {};
    fresh.line = r.line;
    r.token = fresh;
  }
  Token& t = r.token;
  take_token_byte(t, c);
  // Once the token is sure to be rejected and its quote is complete, the
  // message is known: reading on to its end might never finish
  // (/dev/zero is one endless token).
  if (t.length > QUOTE_BYTES &&
      (t.malformed || t.magnitude > magnitude_limit(t)))
    return end_token(r);
  return EXIT_OK;
}

int end_input(Reader& r) {
  if (r.in_token && end_token(r) != EXIT_OK) return EXIT_FAILED;
  if (r.record.fields != 0) {
    diagnose_at(r.diag, r.path, r.record.line,
                "incomplete record: %d of 4 integers (id successes trials "
                "weight) before end of input",
                r.record.fields);
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

}  // namespace

int read_table(std::FILE* in, const char* path, ArmRow table[],
               std::int32_t wins[], std::int32_t* row_count,
               std::FILE* diag) {
  Reader r = {};
  r.path = path;
  r.diag = diag;
  r.table = table;
  r.wins = wins;
  r.row_count = row_count;
  r.line = 1;
  *row_count = 0;

  // One page: the stream buffers too, and every page touched here stays
  // in the process's peak memory, which a full table already fills.
  unsigned char buffer[1 << 12];
  for (;;) {
    errno = 0;
    std::size_t n = std::fread(buffer, 1, sizeof buffer, in);
    int read_errno = errno;
    for (std::size_t i = 0; i < n; ++i)
      if (take_byte(r, buffer[i]) != EXIT_OK) return EXIT_FAILED;
    if (n == sizeof buffer) continue;
    if (std::feof(in) && !std::ferror(in)) return end_input(r);
    // A short read that is not end of input has failed, flagged or not: the
    // Windows runtime flags neither on a stream opened only for writing, and
    // reading on would spin for ever.
    diagnose_file(diag, path, "%s",
                  read_errno ? std::strerror(read_errno) : "read error");
    return EXIT_FAILED;
  }
}
