// libFuzzer target: any bytes as a table file for read_table.
//
// Besides the sanitizers' own checks, every input must end in one of two
// ways: success, with an empty diagnostic stream and only rows whose counts
// make sense; or failure, with exactly one diagnostic line of printable
// ASCII. A second, deliberately plain reading of the same format (split
// into tokens first, convert each with strtoll) must agree with the reader
// on the outcome, on every stored row and on where and why it failed, and
// the token quoted in a message must equal a plain rendering of the rule:
// whole up to 32 bytes; else the first 32 bytes and "..." when the faulty
// byte is among them; else the first 16, "...", the 16 that end with the
// faulty byte, and "..." if the token goes on.
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command/arm_row.h"
#include "command/exit_status.h"
#include "command/limits.h"
#include "command/table.h"

namespace {

const char PATH[] = "fuzz-input";
const long QUOTE_BYTES = 32;

ArmRow table[MAX_ARMS];
std::int32_t wins[MAX_ARMS];
ArmRow expected_rows[MAX_ARMS];

[[noreturn]] void violated(const char* what, const char* diag,
                           std::size_t diag_size) {
  std::fprintf(stderr, "invariant violated: %s\ndiagnostic (%zu bytes): ", what,
               diag_size);
  std::fwrite(diag, 1, diag_size, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

bool is_space(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

// What the plain reading predicts.
struct Expectation {
  int status;
  std::int32_t rows;
  long line;  // of the failure
  // The whole message after "PATH:LINE: ", or, when it quotes a token, the
  // text before the quote.
  char message[160];
  const std::uint8_t* token;  // the token a message quotes, or null
  std::size_t token_size;
  // The offset of the byte that made the token wrong; token_size when no
  // byte did (a sign alone).
  std::size_t faulty;
};

Expectation expectation;

Expectation& fail_at(long line, const std::uint8_t* token,
                     std::size_t token_size, std::size_t faulty,
                     const char* format, ...)
    __attribute__((format(printf, 5, 6)));

Expectation& fail_at(long line, const std::uint8_t* token,
                     std::size_t token_size, std::size_t faulty,
                     const char* format, ...) {
  Expectation& e = expectation;
  e.status = EXIT_FAILED;
  e.rows = 0;
  e.line = line;
  va_list args;
  va_start(args, format);
  std::vsnprintf(e.message, sizeof e.message, format, args);
  va_end(args);
  e.token = token;
  e.token_size = token_size;
  e.faulty = faulty;
  return e;
}

enum Verdict { INTEGER, NOT_AN_INTEGER, OUT_OF_RANGE };

// The verdict on the first `length` bytes of a token taken alone.
Verdict judge(const std::uint8_t* token, std::size_t length,
              long long* value) {
  std::size_t digits_from = (token[0] == '+' || token[0] == '-') ? 1 : 0;
  bool integer = length > digits_from;
  for (std::size_t k = digits_from; k < length && integer; ++k)
    integer = token[k] >= '0' && token[k] <= '9';
  if (!integer) return NOT_AN_INTEGER;
  char* text = static_cast<char*>(std::malloc(length + 1));
  std::memcpy(text, token, length);
  text[length] = '\0';
  errno = 0;
  *value = std::strtoll(text, nullptr, 10);
  bool overflow = errno == ERANGE;
  std::free(text);
  if (overflow || *value < INT32_MIN || *value > INT32_MAX)
    return OUT_OF_RANGE;
  return INTEGER;
}

// The reader judges a token at its end, or earlier, as soon as more than
// QUOTE_BYTES of it are read and those alone are already rejected. Once
// rejected, every longer head is rejected too, so the head at which the
// reader stops is found by bisection.
Verdict judge_as_read(const std::uint8_t* token, std::size_t length,
                      long long* value, std::size_t* read) {
  const std::size_t first = QUOTE_BYTES + 1;
  *read = length;
  if (length >= first && judge(token, length, value) != INTEGER) {
    std::size_t lo = first, hi = length;  // the head of hi is rejected
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (judge(token, mid, value) != INTEGER)
        hi = mid;
      else
        lo = mid + 1;
    }
    *read = hi;
    return judge(token, hi, value);
  }
  return judge(token, length, value);
}

// The byte that makes the head of `read` bytes no integer: the first that is
// neither a digit nor a leading sign; `read` when it is a sign alone.
std::size_t first_non_digit(const std::uint8_t* token, std::size_t read) {
  for (std::size_t k = 0; k < read; ++k) {
    const bool sign = k == 0 && (token[0] == '+' || token[0] == '-');
    if (!sign && (token[k] < '0' || token[k] > '9')) return k;
  }
  return read;
}

// The digit that takes an integer-shaped head of `read` bytes out of range:
// the last of its shortest head that judge rejects, found by bisection (a
// longer head of digits is never back in range).
std::size_t first_out_of_range(const std::uint8_t* token, std::size_t read) {
  long long value = 0;
  std::size_t lo = 1, hi = read;  // the head of hi is out of range
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (judge(token, mid, &value) == OUT_OF_RANGE)
      hi = mid;
    else
      lo = mid + 1;
  }
  return hi - 1;
}

const Expectation& plain_reading(const std::uint8_t* data, std::size_t size) {
  std::int32_t rows = 0;
  int fields = 0;
  long line = 1;
  long record_line = 0;
  std::int64_t value[4] = {0, 0, 0, 0};
  std::size_t i = 0;
  for (;;) {
    while (i < size && is_space(data[i])) {
      // LF, CRLF and a lone CR each end one line.
      if (data[i] == '\r' || (data[i] == '\n' && !(i > 0 && data[i - 1] == '\r')))
        ++line;
      ++i;
    }
    if (i == size) break;
    std::size_t start = i;
    while (i < size && !is_space(data[i])) ++i;
    const std::uint8_t* token = data + start;
    std::size_t length = i - start;

    long long v = 0;
    std::size_t read = 0;
    const Verdict verdict = judge_as_read(token, length, &v, &read);
    if (verdict == NOT_AN_INTEGER)
      return fail_at(line, token, length, first_non_digit(token, read),
                     "expected an integer: ");
    if (verdict == OUT_OF_RANGE)
      return fail_at(line, token, length, first_out_of_range(token, read),
                     "integer out of range (-2147483648 to 2147483647): ");
    if (fields == 0) {
      if (rows == MAX_ARMS)
        return fail_at(line, nullptr, 0, 0, "more than 65536 arms");
      record_line = line;
    }
    value[fields++] = v;
    if (fields < 4) continue;
    fields = 0;
    if (value[1] < 0)
      return fail_at(record_line, nullptr, 0, 0,
                     "successes (%lld) is negative",
                     static_cast<long long>(value[1]));
    if (value[2] < 0)
      return fail_at(record_line, nullptr, 0, 0, "trials (%lld) is negative",
                     static_cast<long long>(value[2]));
    if (value[1] > value[2])
      return fail_at(record_line, nullptr, 0, 0,
                     "successes (%lld) exceed trials (%lld)",
                     static_cast<long long>(value[1]),
                     static_cast<long long>(value[2]));
    ArmRow row = {static_cast<std::int32_t>(value[0]),
                  static_cast<std::int32_t>(value[1]),
                  static_cast<std::int32_t>(value[2]),
                  static_cast<std::int32_t>(value[3])};
    expected_rows[rows++] = row;
  }
  if (fields != 0)
    return fail_at(record_line, nullptr, 0, 0,
                   "incomplete record: %d of 4 integers (id successes trials "
                   "weight) before end of input",
                   fields);
  Expectation& e = expectation;
  e.status = EXIT_OK;
  e.rows = rows;
  return e;
}

// Appends bytes as one C string literal: printable ASCII as itself but for
// the quote and the backslash, each after a backslash; any other byte as
// \xHH with lower-case digits.
std::size_t put_literal(const std::uint8_t* bytes, std::size_t count,
                        char* out, std::size_t n) {
  static const char hex[] = "0123456789abcdef";
  out[n++] = '"';
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint8_t c = bytes[k];
    if (c == '"' || c == '\\') {
      out[n++] = '\\';
      out[n++] = static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out[n++] = static_cast<char>(c);
    } else {
      out[n++] = '\\';
      out[n++] = 'x';
      out[n++] = hex[c >> 4];
      out[n++] = hex[c & 15];
    }
  }
  out[n++] = '"';
  return n;
}

// The quote at q must be the rule's rendering of the token and end the
// message.
void check_quote(const char* q, const char* end, const Expectation& e,
                 const char* diag, std::size_t diag_size) {
  char want[QUOTE_BYTES * 4 + 16];
  std::size_t n = 0;
  const std::size_t whole = static_cast<std::size_t>(QUOTE_BYTES);
  const std::size_t half = whole / 2;
  if (e.token_size <= whole) {
    n = put_literal(e.token, e.token_size, want, n);
  } else if (e.faulty < whole) {
    n = put_literal(e.token, whole, want, n);
    n += std::snprintf(want + n, sizeof want - n, "...");
  } else {
    n = put_literal(e.token, half, want, n);
    n += std::snprintf(want + n, sizeof want - n, "...");
    n = put_literal(e.token + e.faulty + 1 - half, half, want, n);
    if (e.token_size > e.faulty + 1)
      n += std::snprintf(want + n, sizeof want - n, "...");
  }
  if (static_cast<std::size_t>(end - q) != n || std::memcmp(q, want, n) != 0)
    violated("quote differs from the rule's", diag, diag_size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // Read-only, so the cast does not let the reader write the input.
  std::FILE* in =
      fmemopen(const_cast<std::uint8_t*>(data), size, "r");
  char* diag = nullptr;
  std::size_t diag_size = 0;
  std::FILE* diag_stream = open_memstream(&diag, &diag_size);
  if (in == nullptr || diag_stream == nullptr) std::abort();

  std::int32_t row_count = -1;
  const int status = read_table(in, PATH, table, wins, &row_count, diag_stream);
  std::fclose(in);
  std::fclose(diag_stream);

  if (status != EXIT_OK && status != EXIT_FAILED)
    violated("status is neither 0 nor 1", diag, diag_size);
  if (row_count < 0 || row_count > MAX_ARMS)
    violated("row count outside 0..MAX_ARMS", diag, diag_size);

  if (status == EXIT_OK) {
    if (diag_size != 0) violated("success with a diagnostic", diag, diag_size);
    for (std::int32_t j = 0; j < row_count; ++j) {
      if (table[j].successes < 0 || table[j].successes > table[j].trials)
        violated("stored row without 0 <= successes <= trials", diag,
                 diag_size);
      if (wins[j] != 0) violated("stored row with wins != 0", diag, diag_size);
    }
  } else {
    const char prefix[] = "dravel: ";
    if (diag_size < sizeof prefix ||
        std::memcmp(diag, prefix, sizeof prefix - 1) != 0)
      violated("failure without a \"dravel: \" line", diag, diag_size);
    if (diag[diag_size - 1] != '\n')
      violated("diagnostic does not end in a line feed", diag, diag_size);
    for (std::size_t k = 0; k + 1 < diag_size; ++k)
      if (diag[k] < 0x20 || diag[k] > 0x7e)
        violated("diagnostic holds a byte that is not printable ASCII",
                 diag, diag_size);
  }

  const Expectation& e = plain_reading(data, size);
  if (status != e.status)
    violated(status == EXIT_OK ? "accepted what the plain reading rejects"
                               : "rejected what the plain reading accepts",
             diag, diag_size);
  if (status == EXIT_OK) {
    if (row_count != e.rows) violated("row count differs", diag, diag_size);
    for (std::int32_t j = 0; j < row_count; ++j)
      if (std::memcmp(&table[j], &expected_rows[j], sizeof(ArmRow)) != 0)
        violated("stored row differs", diag, diag_size);
  } else {
    char where[64];
    int n = std::snprintf(where, sizeof where, "dravel: %s:%ld: ", PATH,
                          e.line);
    std::size_t message_size = std::strlen(e.message);
    if (diag_size < static_cast<std::size_t>(n) + message_size ||
        std::memcmp(diag, where, n) != 0 ||
        std::memcmp(diag + n, e.message, message_size) != 0)
      violated("different line or reason than the plain reading", diag,
               diag_size);
    if (e.token != nullptr)
      check_quote(diag + n + message_size, diag + diag_size - 1, e, diag,
                  diag_size);
    else if (diag_size != n + message_size + 1)
      violated("message differs from the plain reading's", diag, diag_size);
  }
  std::free(diag);
  return 0;
}
