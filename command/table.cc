#include "command/table.h"

#include <cerrno>
#include <cstring>

#include "command/exit_status.h"
#include "command/diagnostic.h"
#include "command/limits.h"
#include "command/printable.h"
#include "command/unreadable.h"

namespace {

// How many of a bad token's bytes its message quotes at most.
const int QUOTE_BYTES = 32;
// A token whose fault lies past its first QUOTE_BYTES bytes is quoted by
// this many of its first bytes and the rest up to the faulty one, so that
// the quote shows both where the token starts and why it is wrong.
const int QUOTE_HEAD = 16;
const int QUOTE_TAIL = QUOTE_BYTES - QUOTE_HEAD;
// The tail is a ring indexed by the low bits of the offset.
const std::int64_t TAIL_MASK = QUOTE_TAIL - 1;
static_assert((QUOTE_TAIL & TAIL_MASK) == 0, "QUOTE_TAIL is a power of 2");
// The quote at its longest: every byte as \xHH, two pairs of quotes and
// two "...", and the terminator.
const int QUOTE_SIZE = QUOTE_BYTES * 4 + 4 + 6 + 1;
const int FIELDS = 4;
// Magnitudes are saturated just past the widest one an int32 can hold, so a
// token of megabytes of digits neither overflows nor costs more than a step.
const std::int64_t MAGNITUDE_CAP = 2147483649LL;
const std::int64_t NOWHERE = -1;

// Offsets and line numbers are 64-bit on every build: a 32-bit long would
// wrap past 2^31 lines of a table that is merely long, not hostile.
struct Token {
  std::int64_t line;
  // Bytes taken into the verdict so far.
  std::int64_t length;
  unsigned char head[QUOTE_BYTES];
  // The last QUOTE_TAIL bytes taken, each at its offset & TAIL_MASK.
  unsigned char tail[QUOTE_TAIL];
  bool negative;
  bool has_digit;
  std::int64_t magnitude;
  // The first byte that is neither a digit nor a leading sign, and the
  // digit that took the magnitude past the limit: NOWHERE until then.
  std::int64_t malformed_at;
  std::int64_t overflow_at;
  // The verdict is in and the faulty byte was the last taken; the next
  // byte only tells whether the token goes on past the quote.
  bool settled;
  bool goes_on;
};

struct Record {
  std::int64_t line;
  int fields;
  std::int32_t value[FIELDS];
};

struct Reader {
  const char* path;
  std::FILE* diag;
  ArmRow* table;
  std::int32_t* wins;
  std::int32_t* row_count;
  std::int64_t line;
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

std::int64_t magnitude_limit(const Token& t) {
  return t.negative ? 2147483648LL : 2147483647LL;
}

bool rejected(const Token& t) {
  return t.malformed_at != NOWHERE || t.overflow_at != NOWHERE;
}

// The byte that made the token wrong, of the fault that its message names:
// a token that is no integer is reported as such even when its digits
// overflowed before.
std::int64_t faulty_byte(const Token& t) {
  return t.malformed_at != NOWHERE ? t.malformed_at : t.overflow_at;
}

// Appends bytes to out at n as the inside of a C string literal: printable
// ASCII as is, everything else (NUL, escapes, bytes of UTF-8 or UTF-16) as
// \xHH, so a hostile token cannot reach the terminal raw; the quote and the
// backslash escaped, so that the literal reads back as the bytes.
std::size_t put_literal(const unsigned char* bytes, std::int64_t count,
                        char* out, std::size_t n) {
  out[n++] = '"';
  for (std::int64_t i = 0; i < count; ++i) {
    const unsigned char c = bytes[i];
    if (c == '"' || c == '\\') {
      out[n++] = '\\';
      out[n++] = static_cast<char>(c);
    } else {
      n += printable_byte(c, out + n);
    }
  }
  out[n++] = '"';
  return n;
}

std::size_t put_ellipsis(char* out, std::size_t n) {
  std::memcpy(out + n, "...", 3);
  return n + 3;
}

// The token as one or two C string literals, QUOTE_BYTES of its bytes at
// most. Up to that size it is shown whole. Longer, it shows its first
// QUOTE_BYTES bytes when the fault lies among them, else its first
// QUOTE_HEAD bytes, "...", and the QUOTE_TAIL bytes that end with the
// faulty one. "..." after the last literal means the token goes on.
void quote(const Token& t, char out[QUOTE_SIZE]) {
  std::size_t n = 0;
  bool goes_on = false;
  if (t.length <= QUOTE_BYTES) {
    n = put_literal(t.head, t.length, out, n);
  } else if (faulty_byte(t) < QUOTE_BYTES) {
    n = put_literal(t.head, QUOTE_BYTES, out, n);
    goes_on = true;
  } else {
    n = put_literal(t.head, QUOTE_HEAD, out, n);
    n = put_ellipsis(out, n);
    unsigned char last[QUOTE_TAIL];
    const std::int64_t from = faulty_byte(t) - QUOTE_TAIL + 1;
    for (int k = 0; k < QUOTE_TAIL; ++k)
      last[k] = t.tail[(from + k) & TAIL_MASK];
    n = put_literal(last, QUOTE_TAIL, out, n);
    goes_on = t.goes_on;
  }
  if (goes_on) n = put_ellipsis(out, n);
  out[n] = '\0';
}

int fail_token(Reader& r, const char* what) {
  char quoted[QUOTE_SIZE];
  quote(r.token, quoted);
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

int end_token(Reader& r) {
  r.in_token = false;
  const Token& t = r.token;
  if (t.malformed_at != NOWHERE || !t.has_digit)
    return fail_token(r, "expected an integer");
  if (t.overflow_at != NOWHERE)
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
  const std::int64_t at = t.length++;
  if (at < QUOTE_BYTES) t.head[at] = c;
  t.tail[at & TAIL_MASK] = c;
  if (t.malformed_at != NOWHERE) return;
  if (c >= '0' && c <= '9') {
    t.has_digit = true;
    if (t.magnitude < MAGNITUDE_CAP) t.magnitude = t.magnitude * 10 + (c - '0');
    if (t.magnitude > MAGNITUDE_CAP) t.magnitude = MAGNITUDE_CAP;
    if (t.overflow_at == NOWHERE && t.magnitude > magnitude_limit(t))
      t.overflow_at = at;
  } else if ((c == '+' || c == '-') && at == 0) {
    t.negative = c == '-';
  } else {
    t.malformed_at = at;
  }
}

// Every field but the quote's bytes, which are written before they are
// read: a table is mostly short tokens, and each starts with a few stores.
void start_token(Token& t, std::int64_t line) {
  t.line = line;
  t.length = 0;
  t.negative = false;
  t.has_digit = false;
  t.magnitude = 0;
  t.malformed_at = NOWHERE;
  t.overflow_at = NOWHERE;
  t.settled = false;
  t.goes_on = false;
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
    start_token(r.token, r.line);
  }
  Token& t = r.token;
  if (t.settled) {
    t.goes_on = true;
    return end_token(r);
  }
  take_token_byte(t, c);
  // Once the token is sure to be rejected and its quote is complete, the
  // message is known: reading on to its end might never finish
  // (/dev/zero is one endless token). Where the faulty byte ends the quote,
  // the next byte still says whether "..." follows.
  if (t.length > QUOTE_BYTES && rejected(t)) {
    if (faulty_byte(t) != t.length - 1) return end_token(r);
    t.settled = true;
  }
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
               std::FILE* diag, std::int64_t first_line) {
  Reader r = {};
  r.path = path;
  r.diag = diag;
  r.table = table;
  r.wins = wins;
  r.row_count = row_count;
  r.line = first_line;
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
    diagnose_unreadable(diag, path,
                        read_errno ? std::strerror(read_errno) : "read error");
    return EXIT_FAILED;
  }
}
