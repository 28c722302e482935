#!/usr/bin/env bash
# Hostile tables against the whole program. Whatever the input, a run either
# succeeds completely (exit 0, a well-formed report of every row, nothing on
# stderr) or fails cleanly (exit 1, nothing on stdout, one short diagnostic
# line with every byte printable). Each case also names which of the two it
# must be, and for a failure the exact message.
#
# Usage: tests/hostile.sh PROGRAM [ARG...]   (e.g. an emulator and the program)
#
# DRAVEL_FULL_TABLE_SECONDS, if set, is how long the table at full capacity
# may take (600 s otherwise): an emulated run needs longer.
set -uo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARG...]" >&2
  exit 2
fi
# The cases run in a scratch directory: a relative path to the program (or
# to its emulator) must still find it.
program=()
for word in "$@"; do
  if [[ $word == */* && -e $word ]]; then word=$(realpath "$word"); fi
  program+=("$word")
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# Every case here finishes in well under a second, except the table at full
# capacity (65,536 arms, 5,000 rounds), which is given longer.
QUICK_SECONDS=60
FULL_SECONDS=${DRAVEL_FULL_TABLE_SECONDS:-600}
# The longest message a rejected token can produce: prefix, path, text and a
# quote of 32 bytes escaped at 4 bytes each, in two literals with their dots.
MESSAGE_BYTES=320
passed=0
failed=0

fail() {
  echo "FAIL $1: $2" >&2
  failed=$((failed + 1))
}

# run FILE SECONDS: runs the program on FILE; leaves out, err and status.
# Line ends of a Windows build come back as CR LF; the checks want LF.
run() {
  timeout "$2" "${program[@]}" "$1" >out.raw 2>err.raw
  status=$?
  sed 's/\r$//' out.raw >out
  sed 's/\r$//' err.raw >err
}

# check_report NAME IDS SECONDS: the finished run must have succeeded and
# printed, in order, one "%d %lf" line for each id listed (one per line) in
# file IDS, with shares that sum to 1 up to the rounding of six decimals.
check_report() {
  local name=$1 ids=$2 seconds=$3
  if [ "$status" -eq 124 ]; then fail "$name" "no exit within ${seconds}s"; return; fi
  if [ "$status" -ne 0 ]; then fail "$name" "exit $status, stderr: $(head -c 300 err)"; return; fi
  if [ -s err ]; then fail "$name" "exit 0 with stderr: $(head -c 300 err)"; return; fi
  if [ -s out.raw ] && [ "$(tail -c 1 out.raw | od -An -c | tr -d ' ')" != '\n' ]; then
    fail "$name" "report does not end in a line feed"; return
  fi
  if LC_ALL=C grep -Evq '^-?[0-9]+ -?[0-9]+\.[0-9]{6}$' out; then
    fail "$name" "malformed line: $(LC_ALL=C grep -Ev '^-?[0-9]+ -?[0-9]+\.[0-9]{6}$' out | head -c 200)"
    return
  fi
  if ! cut -d' ' -f1 out | cmp -s - "$ids"; then
    fail "$name" "ids differ from the table's ($(wc -l <out) lines, $(wc -l <"$ids") rows)"
    return
  fi
  if ! awk '{ sum += $2 } END { tol = NR * 5e-7 + 1e-9;
             exit !(NR == 0 || (sum > 1 - tol && sum < 1 + tol)) }' out; then
    fail "$name" "shares do not sum to 1: $(awk '{ s += $2 } END { print s }' out)"
    return
  fi
  passed=$((passed + 1))
}

# expect_report NAME FILE IDS: runs the program on FILE, then check_report.
expect_report() {
  run "$2" "$QUICK_SECONDS"
  check_report "$1" "$3" "$QUICK_SECONDS"
}

# check_failure NAME: the run must have failed with exit 1, printed nothing
# on stdout and exactly one line on stderr, made of printable bytes only and
# at most MESSAGE_BYTES long.
check_failure() {
  local name=$1
  if [ "$status" -eq 124 ]; then fail "$name" "no exit within ${QUICK_SECONDS}s"; return 1; fi
  if [ "$status" -ne 1 ]; then fail "$name" "exit $status (want 1), stderr: $(head -c 300 err)"; return 1; fi
  if [ -s out.raw ]; then fail "$name" "stdout not empty: $(head -c 200 out.raw)"; return 1; fi
  if [ "$(wc -l <err)" -ne 1 ] || [ "$(tail -c 1 err | od -An -c | tr -d ' ')" != '\n' ]; then
    fail "$name" "want one line on stderr, got: $(head -c 300 err | od -An -c | head -5)"
    return 1
  fi
  local raw
  raw=$(tr -d '\n' <err | LC_ALL=C tr -d '[:print:]' | wc -c)
  if [ "$raw" -ne 0 ]; then
    fail "$name" "$raw unprintable byte(s) on stderr: $(od -An -c err | head -5)"
    return 1
  fi
  if [ "$(wc -c <err)" -gt "$MESSAGE_BYTES" ]; then
    fail "$name" "message of $(wc -c <err) bytes"
    return 1
  fi
}

# expect_reject NAME FILE MESSAGE: a clean failure whose one line on stderr
# is exactly MESSAGE.
expect_reject() {
  run "$2" "$QUICK_SECONDS"
  check_failure "$1" || return
  if [ "$(cat err)" != "$3" ]; then
    fail "$1" "message: $(cat err)"$'\n'"    wanted: $3"
    return
  fi
  passed=$((passed + 1))
}

# expect_reject_like NAME FILE REGEX: a clean failure whose message matches
# the extended REGEX, for inputs whose exact message is beside the point.
expect_reject_like() {
  run "$2" "$QUICK_SECONDS"
  check_failure "$1" || return
  if ! LC_ALL=C grep -Eq "$3" err; then
    fail "$1" "message $(cat err) does not match $3"
    return
  fi
  passed=$((passed + 1))
}

# repeat COUNT STRING: STRING written COUNT times, without a separator.
repeat() {
  perl -e 'print $ARGV[1] x $ARGV[0]' "$1" "$2"
}

range='integer out of range (-2147483648 to 2147483647)'
expected='expected an integer'

# The table at full capacity is the slow case: start it first, in its own
# directory, and collect it at the end. It runs under a stack limit of
# 128 KiB, a fraction of its 1.75 MiB of per-arm arrays, which therefore
# must not live on the stack.
mkdir full
awk 'BEGIN { for (i = 0; i < 65536; i++) printf "%d 5 100 1 ", i; print "" }' >full/table
seq 0 65535 >full/ids
(cd full && ulimit -s 128 &&
   timeout "$FULL_SECONDS" "${program[@]}" table >out.raw 2>err.raw
 echo $? >status) &
full_pid=$!

# --- megabytes in one token
{ repeat 3000000 0; echo '7 0 10 1'; } >zeros-then-digit
echo 7 >ids-7
expect_report "3 MB of zeros then a digit is an integer" zeros-then-digit ids-7
{ echo -n -; repeat 3000000 0; echo '8 0 10 1'; } >minus-zeros
echo -8 >ids-minus-8
expect_report "a minus and 3 MB of zeros then a digit" minus-zeros ids-minus-8
{ echo -n 1; repeat 3000000 0; echo ' 0 10 1'; } >one-then-zeros
expect_reject "a digit then 3 MB of zeros" one-then-zeros \
  "dravel: one-then-zeros:1: $range: \"1$(repeat 31 0)\"..."
{ echo '1 0 10 1'; repeat 3000000 9; echo; } >nines
expect_reject "3 MB of nines" nines "dravel: nines:2: $range: \"$(repeat 32 9)\"..."
{ echo -n '1 0 '; repeat 3000000 x; echo ' 1'; } >letters
expect_reject "3 MB of letters" letters "dravel: letters:1: $expected: \"$(repeat 32 x)\"..."
{ echo -n '1 0 '; repeat 3000000 5; echo -n x; } >digits-then-letter
# Out of range for sure at its 33rd byte, and reported there: the letter
# 3 MB on is never read.
expect_reject "3 MB of digits then a letter" digits-then-letter \
  "dravel: digits-then-letter:1: $range: \"$(repeat 32 5)\"..."

# --- a fault past a token's first 32 bytes, which alone look like an
# integer: the quote keeps the first 16 and the 16 that end with the faulty
# byte, "..." between them, and "..." after them if the token goes on
{ repeat 40 0; echo -n 1x; } >late-letter
expect_reject "40 zeros, then 1x" late-letter \
  "dravel: late-letter:1: $expected: \"$(repeat 16 0)\"...\"$(repeat 14 0)1x\""
{ echo '1 0 10 1'; repeat 3000000 0; echo -n 1x; repeat 3000000 y; echo; } >late-letter-long
expect_reject "3 MB of zeros, then 1x and 3 MB of letters" late-letter-long \
  "dravel: late-letter-long:2: $expected: \"$(repeat 16 0)\"...\"$(repeat 14 0)1x\"..."
{ echo -n '1 0 10 -'; repeat 3000000 0; echo 2147483649; } >late-overflow
expect_reject "a minus, 3 MB of zeros, then 2147483649" late-overflow \
  "dravel: late-overflow:1: $range: \"-$(repeat 15 0)\"...\"0000002147483649\""
{ repeat 32 0; printf '\x1b[2J 0 0 0\n'; } >late-escape
expect_reject "32 zeros, then a terminal escape" late-escape \
  "dravel: late-escape:1: $expected: \"$(repeat 16 0)\"...\"$(repeat 15 0)\\x1b\"..."

# --- millions of white-space bytes
repeat 500000 $' \t\n\r\v\f' >blank
: >ids-none
expect_report "3 MB of white space alone" blank ids-none
{ repeat 1000000 $' \t\r\v\f'; echo -n 3; repeat 1000000 $'\n'; echo -n 0;
  repeat 1000000 ' '; echo 4 2; repeat 1000000 $'\t'; } >spread
echo 3 >ids-3
expect_report "one record spread over 8 MB of white space" spread ids-3
{ repeat 2000000 $'\n'; echo x; } >far-line
expect_reject "a bad token after 2,000,000 line feeds" far-line \
  "dravel: far-line:2000001: $expected: \"x\""

# --- millions of numbers on one line
awk 'BEGIN { for (i = 0; i < 500000; i++) printf "%d 1 2 3 ", i; print "" }' >two-million
expect_reject "2,000,000 numbers (500,000 records) on one line" two-million \
  "dravel: two-million:1: more than 65536 arms"
{ tr -d '\n' <full/table; echo 99; } >one-past-capacity
expect_reject "65,536 records and one more integer" one-past-capacity \
  "dravel: one-past-capacity:1: more than 65536 arms"
awk 'BEGIN { for (i = 0; i < 65535; i++) printf "%d 5 100 1 ", i; printf "1 2 3" }' >cut-at-capacity
expect_reject "65,535 records and a cut one" cut-at-capacity \
  "dravel: cut-at-capacity:1: incomplete record: 3 of 4 integers (id successes trials weight) before end of input"

# --- encodings and raw bytes
printf '\xff\xfe1\x00 \x002\x00 \x003\x00 \x001\x00\n\x00' >utf16le
expect_reject "UTF-16 LE with BOM" utf16le \
  "dravel: utf16le:1: $expected: \"\\xff\\xfe1\\x00\""
printf '\xfe\xff\x001\x00 \x002\x00 \x003\x00 \x001\x00\n' >utf16be
expect_reject "UTF-16 BE with BOM" utf16be \
  "dravel: utf16be:1: $expected: \"\\xfe\\xff\\x001\\x00\""
printf '\xef\xbb\xbf1 2 3 1\n' >utf8bom
expect_reject "UTF-8 with BOM" utf8bom "dravel: utf8bom:1: $expected: \"\\xef\\xbb\\xbf1\""
printf '1 2 3 1\n\x00\n' >nul-alone
expect_reject "a NUL byte alone" nul-alone "dravel: nul-alone:2: $expected: \"\\x00\""
printf '1 2\x003 1\n' >nul-inside
expect_reject "a NUL byte inside a token" nul-inside "dravel: nul-inside:1: $expected: \"2\\x003\""
printf '1 2 3 1\n4 5\xc2\xa06 1\n' >no-break-space
expect_reject "a UTF-8 no-break space between integers" no-break-space \
  "dravel: no-break-space:2: $expected: \"5\\xc2\\xa06\""
perl -e 'srand(7); print map { chr(int rand 256) } 1 .. 1000000' >noise
expect_reject_like "1 MB of fixed pseudo-random bytes" noise '^dravel: noise:[0-9]+: '

# --- text meant for a terminal or for printf
printf '1 2 3 \x1b[31mred\x1b[0m\n' >escape
expect_reject "ANSI colour sequence in a token" escape \
  "dravel: escape:1: $expected: \"\\x1b[31mred\\x1b[0m\""
printf '1 2 3 1\n\x1b]0;owned\x07\x1b[2J\x08\x7f\n' >osc
expect_reject "title-setting and erasing sequences" osc \
  "dravel: osc:2: $expected: \"\\x1b]0;owned\\x07\\x1b[2J\\x08\\x7f\""
printf '1 2 3 %%s%%n%%x%%p%%99999999d\n' >format
expect_reject "printf conversions in a token" format \
  "dravel: format:1: $expected: \"%s%n%x%p%99999999d\""
printf '%s\n' '1 2 3 "\"\\' >quotes
expect_reject "quotes and backslashes in a token" quotes \
  "dravel: quotes:1: $expected: \"\\\"\\\\\\\"\\\\\\\\\""
printf '1 2 3 x\n' >'%n%s%x.txt'
expect_reject "printf conversions in the file's name" '%n%s%x.txt' \
  "dravel: %n%s%x.txt:1: $expected: \"x\""

# --- at and just past the 32-bit limits
printf '%s\n' '2147483647 0 2147483647 2147483647' \
  '-2147483648 2147483647 2147483647 1' '+0 -0 +0 -0' '-0 +2147483647 2147483647 +1' >limits
printf '%s\n' 2147483647 -2147483648 0 0 >ids-limits
expect_report "every field at a 32-bit limit" limits ids-limits
printf '1 0 1 -2147483648\n2 0 1 1\n' >lowest-weight
printf '%s\n' 1 2 >ids-1-2
expect_report "the lowest weight" lowest-weight ids-1-2
while IFS='|' read -r name table message; do
  printf '%s\n' "$table" >"$name"
  expect_reject "$name: $table" "$name" "dravel: $name:1: $message"
done <<CASES
id-over|2147483648 0 1 1|$range: "2147483648"
id-under|-2147483649 0 1 1|$range: "-2147483649"
successes-over|1 2147483648 1 1|$range: "2147483648"
trials-over|1 0 2147483648 1|$range: "2147483648"
weight-over|1 0 1 2147483648|$range: "2147483648"
weight-under|1 0 1 -2147483649|$range: "-2147483649"
far-over|1 0 1 99999999999999999999|$range: "99999999999999999999"
int64-wrap|1 0 1 18446744073709551617|$range: "18446744073709551617"
plus-over|1 0 1 +2147483648|$range: "+2147483648"
successes-lowest|1 -2147483648 0 1|successes (-2147483648) is negative
trials-lowest|1 0 -2147483648 1|trials (-2147483648) is negative
successes-exceed|1 2147483647 2147483646 1|successes (2147483647) exceed trials (2147483646)
double-sign|1 0 1 +-1|$expected: "+-1"
sign-alone|1 0 1 -|$expected: "-"
hex|1 0 1 0x10|$expected: "0x10"
fraction|1 0 1 1.0|$expected: "1.0"
exponent|1 0 1 1e3|$expected: "1e3"
CASES

# --- no shares, and the cause named
while IFS='|' read -r name table message; do
  printf '%b\n' "$table" >"$name"
  expect_reject "$name" "$name" "dravel: $name: no shares: $message"
done <<'CASES'
every-weight-zero|1 5 10 0\n2 7 10 0|every weight is 0
every-weight-zero-one|7 0 0 0|every weight is 0
never-won|1 1000 1000 0\n2 0 1000 5|no arm with a non-zero weight won a round
never-won-limits|1 2147483647 2147483647 0\n2 0 2147483647 -2147483648\n3 0 2147483647 2147483647|no arm with a non-zero weight won a round
CASES

# Weights do not enter the draws, so the wins of one run give weights that
# cancel in a run of the same seed: one that starts in the same second. A
# report of 12 arms that repeats from before to after that run shows that
# all three had one seed (two seeds giving one such report is beyond
# chance); a second boundary between them is tried again.
awk 'BEGIN { for (i = 1; i <= 12; i++) print i, 5, 10, 1 }' >equal-arms
cancel_done=0
for attempt in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
  run equal-arms "$QUICK_SECONDS"
  if [ "$status" -ne 0 ]; then break; fi
  cp out before
  awk 'NR == 1 { w1 = int($2 * 5000 + 0.5) } NR == 2 { w2 = int($2 * 5000 + 0.5) }
       END { print 1, 5, 10, w2; print 2, 5, 10, -w1;
             for (i = 3; i <= 12; i++) print i, 5, 10, 0 }' before >cancelling
  run cancelling "$QUICK_SECONDS"
  cp out.raw cancel.out.raw; cp err cancel.err; cancel_status=$status
  run equal-arms "$QUICK_SECONDS"
  if [ "$status" -eq 0 ] && cmp -s before out; then cancel_done=1; break; fi
done
if ((cancel_done)); then
  cp cancel.out.raw out.raw; cp cancel.err err; status=$cancel_status
  check_failure "weighted wins that cancel" &&
    if [ "$(cat err)" = "dravel: cancelling: no shares: the weighted wins of positive and negative weights cancel" ]; then
      passed=$((passed + 1))
    else
      fail "weighted wins that cancel" "message: $(cat err)"
    fi
else
  fail "weighted wins that cancel" "no three runs within one second in 20 attempts (status $status)"
fi

# --- not a table at all
# Linux opens it and fails the read; Windows refuses to open it.
mkdir a-directory
expect_reject_like "a directory" a-directory '^dravel: a-directory: [A-Za-z]'
# A name like an option gets the hint whichever of the two fails.
mkdir ./-d
expect_reject_like "a directory named like an option" -d \
  '^dravel: -d: [A-Za-z][^(]* \(dravel takes no options; usage: dravel TABLE\)$'

# --- collect the full table
wait "$full_pid"
(cd full && sed 's/\r$//' out.raw >out && sed 's/\r$//' err.raw >err)
cp full/out.raw full/out full/err .
status=$(cat full/status)
check_report "65,536 records on one line, under a 128 KiB stack" full/ids "$FULL_SECONDS"

echo "hostile: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
