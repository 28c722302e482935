// libFuzzer target: any bytes as a table file for read_table.
//
// Besides the sanitizers' own checks, every input must end in one of two
// ways: success, with an empty diagnostic stream and only rows whose counts
// make sense; or failure, with exactly one diagnostic line of printable
// ASCII. A second, deliberately plain reading of the same format (split
// into tokens first, convert each with strtoll) must agree with the reader
// on the outcome, on every stored row and on where and why it failed, and
// the token quoted in a message must decode back to the token's bytes.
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
};

Expectation expectation;

Expectation& fail_at(long line, const std::uint8_t* token,
                     std::size_t token_size, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

Expectation& fail_at(long line, const std::uint8_t* token,
                     std::size_t token_size, const char* format, ...) {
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
                      long long* value) {
  const std::size_t first = QUOTE_BYTES + 1;
  if (length >= first && judge(token, length, value) != INTEGER) {
    std::size_t lo = first, hi = length;  // the head of hi is rejected
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (judge(token, mid, value) != INTEGER)
        hi = mid;
      else
        lo = mid + 1;
    }
    return judge(token, hi, value);
  }
  return judge(token, length, value);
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
    const Verdict verdict = judge_as_read(token, length, &v);
    if (verdict == NOT_AN_INTEGER)
      return fail_at(line, token, length, "expected an integer: ");
    if (verdict == OUT_OF_RANGE)
      return fail_at(line, token, length,
                     "integer out of range (-2147483648 to 2147483647): ");
    if (fields == 0) {
      if (rows == MAX_ARMS)
        return fail_at(line, nullptr, 0, "more than 65536 arms");
      record_line = line;
    }
    value[fields++] = v;
    if (fields < 4) continue;
    fields = 0;
    if (value[1] < 0)
      return fail_at(record_line, nullptr, 0, "successes (%lld) is negative",
                     static_cast<long long>(value[1]));
    if (value[2] < 0)
      return fail_at(record_line, nullptr, 0, "trials (%lld) is negative",
                     static_cast<long long>(value[2]));
    if (value[1] > value[2])
      return fail_at(record_line, nullptr, 0,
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
    return fail_at(record_line, nullptr, 0,
                   "incomplete record: %d of 4 integers (id successes trials "
                   "weight) before end of input",
                   fields);
  Expectation& e = expectation;
  e.status = EXIT_OK;
  e.rows = rows;
  return e;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The quote at q, "..." with \" \\ \xHH escapes and "..." after it when the
// token was cut, must stand for the first 32 bytes of the token and end the
// message.
void check_quote(const char* q, const char* end, const Expectation& e,
                 const char* diag, std::size_t diag_size) {
  if (q == end || *q != '"') violated("quote does not open", diag, diag_size);
  ++q;
  std::size_t n = 0;
  while (q < end && *q != '"') {
    unsigned char c;
    if (*q == '\\') {
      if (q + 1 < end && (q[1] == '"' || q[1] == '\\')) {
        c = static_cast<unsigned char>(q[1]);
        q += 2;
      } else if (q + 3 < end && q[1] == 'x' && hex_digit(q[2]) >= 0 &&
                 hex_digit(q[3]) >= 0) {
        c = static_cast<unsigned char>(hex_digit(q[2]) * 16 + hex_digit(q[3]));
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\')
          violated("a printable byte was escaped", diag, diag_size);
        q += 4;
      } else {
        violated("unknown escape in the quote", diag, diag_size);
      }
    } else {
      c = static_cast<unsigned char>(*q++);
    }
    if (n >= e.token_size || n >= static_cast<std::size_t>(QUOTE_BYTES) ||
        c != e.token[n])
      violated("quote differs from the token", diag, diag_size);
    ++n;
  }
  if (q == end) violated("quote does not close", diag, diag_size);
  ++q;
  std::size_t shown = e.token_size < static_cast<std::size_t>(QUOTE_BYTES)
                          ? e.token_size
                          : static_cast<std::size_t>(QUOTE_BYTES);
  if (n != shown) violated("quote is not the token's head", diag, diag_size);
  const char* tail = e.token_size > shown ? "..." : "";
  if (static_cast<std::size_t>(end - q) != std::strlen(tail) ||
      std::memcmp(q, tail, end - q) != 0)
    violated("wrong text after the quote", diag, diag_size);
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
