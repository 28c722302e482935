#!/usr/bin/env bash
# Runs the built program on real files and checks its whole output, stderr
# and exit status.
#
#   tests/e2e.sh --faketime    PROGRAM [ARG...]
#   tests/e2e.sh --no-faketime PROGRAM [ARG...]
#
# PROGRAM [ARG...] is the command that starts dravel, e.g. build/linux64/dravel
# or "wine build/windows/dravelWin.exe". --faketime says that Debian's
# faketime can freeze the program's clock (it can for the 64-bit Linux
# programs only: x86-64 natively, aarch64 under qemu, whose clock calls
# qemu makes on the host); the cases that need one seed for several runs
# need it. A
# program ending in .exe writes CRLF line ends, which are read as LF here.
set -uo pipefail

usage() {
  echo "usage: $0 --faketime|--no-faketime PROGRAM [ARG...]" >&2
  exit 2
}
case "${1-}" in
  --faketime) frozen=1 ;;
  --no-faketime) frozen=0 ;;
  *) usage ;;
esac
shift
[ $# -ge 1 ] || usage

# The cases run in a scratch directory so that the paths in the messages are
# short and the same on every platform; the command's files must still be
# found from there.
prog=()
for word in "$@"; do
  if [[ $word == */* && -e $word ]]; then
    word="$(cd "$(dirname "$word")" && pwd)/$(basename "$word")"
  fi
  prog+=("$word")
done
windows=0
[[ ${prog[-1]} == *.exe ]] && windows=1

if ((frozen)) && ! command -v faketime >/dev/null; then
  echo "e2e: --faketime given but faketime is not installed" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
checks=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run NAME [ENV...] -- ARG...: runs the program with ARG... and keeps its
# stdout, stderr and status as NAME.out, NAME.err and NAME.status. With a
# frozen clock NAME's ENV... is "faketime TIME".
run() {
  local name=$1
  shift
  local pre=()
  while [ "$1" != -- ]; do
    pre+=("$1")
    shift
  done
  shift
  if ((${#pre[@]})) && [ "${pre[0]}" = faketime ]; then
    TZ=UTC faketime -f "${pre[1]}" "${prog[@]}" "$@" \
      >"$name.out" 2>"$name.err" </dev/null
  else
    "${prog[@]}" "$@" >"$name.out" 2>"$name.err" </dev/null
  fi
  echo $? >"$name.status"
  ((windows)) && sed -i 's/\r$//' "$name.out" "$name.err"
  return 0
}

expect_status() {
  checks=$((checks + 1))
  local got
  got=$(cat "$1.status")
  [ "$got" = "$2" ] || fail "$1: exit status $got, expected $2"
}

# expect_text NAME out|err TEXT: the stream is TEXT and a line feed, or
# nothing at all when TEXT is empty.
expect_text() {
  checks=$((checks + 1))
  local file=$1.$2
  if [ -z "$3" ]; then
    [ -s "$file" ] || return 0
    fail "$1: $2 should be empty, is:"
  else
    printf '%s\n' "$3" >"$file.want"
    cmp -s "$file.want" "$file" && return 0
    fail "$1: $2 differs (want, got):"
    diff "$file.want" "$file" | head -20
  fi
  head -c 2000 "$file"
}

expect_same() {
  checks=$((checks + 1))
  cmp -s "$1" "$2" || fail "$3: $1 and $2 differ"
}

expect_different() {
  checks=$((checks + 1))
  cmp -s "$1" "$2" && fail "$3: $1 and $2 are the same"
}

# A failure: the message, the status and nothing on stdout.
expect_failure() {
  expect_status "$1" "$2"
  expect_text "$1" err "$3"
  expect_text "$1" out ""
}

# One table, in several layouts.
printf '101 12 400 1\n102 30 410 1\n103 25 380 1\n104 0 15 1\n105 41 900 2\n' \
  >table.txt
printf '101 12 400 1 102 30 410 1 103 25 380 1 104 0 15 1 105 41 900 2' \
  >one-line.txt
printf '101\n12 400\n1 102 30\n410 1 103 25 380\n1\n104 0 15 1 105\n41\n900\n2\n' \
  >split.txt
printf '101 12 400 1\r\n102 30 410 1\r\n103 25 380 1\r\n104 0 15 1\r\n105 41 900 2\r\n' \
  >crlf.txt
printf '\t+101\t012\t400\t1\n\n  102 30 410 +1\v103 25 380 1\f104 -0 15 1\n105 41 900 2\n \n\t\n' \
  >spaced.txt

# The report's shape, whatever the seed: each row's id in table order and a
# share with six decimals.
report_shape=$'^10[1-5] -?[0-9]+\\.[0-9]{6}$'
expect_report_shape() {
  checks=$((checks + 1))
  local ids
  ids=$(cut -d' ' -f1 "$1.out" | tr '\n' ' ')
  [ "$ids" = "101 102 103 104 105 " ] || fail "$1: report ids are '$ids'"
  [ "$(grep -Evc "$report_shape" "$1.out")" = 0 ] ||
    fail "$1: malformed report lines: $(grep -Ev "$report_shape" "$1.out")"
}

if ((frozen)); then
  t='2031-05-06 07:08:09'
  run first faketime "$t" -- table.txt
  expect_status first 0
  expect_text first err ""
  expect_report_shape first
  run again faketime "$t" -- table.txt
  expect_same first.out again.out "same table, same second"
  for layout in one-line split crlf spaced; do
    run "$layout" faketime "$t" -- "$layout.txt"
    expect_status "$layout" 0
    expect_text "$layout" err ""
    expect_same first.out "$layout.out" "layout $layout"
  done
  run extra faketime "$t" -- table.txt more arguments
  expect_status extra 0
  expect_same first.out extra.out "extra arguments"
  # The per-arm arrays are not on the stack: a small stack limit changes
  # nothing.
  (ulimit -s 128 && run small-stack faketime "$t" -- table.txt)
  expect_status small-stack 0
  expect_same first.out small-stack.out "under a 128 KiB stack"

  # Seconds past 2038 still move the seed...
  run y2040 faketime '2040-02-29 12:00:00' -- table.txt
  run y2040b faketime '2040-02-29 12:00:01' -- table.txt
  run y2099 faketime '2099-12-31 23:59:59' -- table.txt
  expect_different y2040.out y2040b.out "one second apart after 2038"
  expect_different y2040.out y2099.out "2040 and 2099"
  expect_different y2040b.out y2099.out "2040 and 2099"
  expect_different first.out y2040.out "2031 and 2040"
  # ...and the seed is the time modulo 2^32: 2^32 + 5 seeds as 5 does.
  run at5 faketime '1970-01-01 00:00:05' -- table.txt
  run at5wrapped faketime '2106-02-07 06:28:21' -- table.txt
  expect_status at5wrapped 0
  expect_report_shape at5wrapped
  expect_same at5.out at5wrapped.out "2^32 + 5 seconds"
else
  run first -- table.txt
  expect_status first 0
  expect_text first err ""
  expect_report_shape first
  run extra -- table.txt more arguments
  expect_status extra 0
  expect_text extra err ""
  expect_report_shape extra
fi

# A native Linux program, whose stack ulimit limits (Windows takes its
# stack from the image; an emulator has a stack of its own).
native_linux=0
((!windows && ${#prog[@]} == 1)) && native_linux=1

if ((native_linux && !frozen)); then
  (ulimit -s 128 && run small-stack -- table.txt)
  expect_status small-stack 0
  expect_text small-stack err ""
  expect_report_shape small-stack
fi

# Bad inputs fail before any output.
run no-argument --
expect_failure no-argument 2 "usage: dravel TABLE
  TABLE holds records of four integers: id successes trials weight"
if ((native_linux)); then
  (ulimit -s 128 && run no-argument-small-stack --)
  expect_failure no-argument-small-stack 2 "usage: dravel TABLE
  TABLE holds records of four integers: id successes trials weight"
fi

# No options: an argument that looks like one, and is no file, gets a hint;
# a file of that name is still a table.
for option in --help --version -h; do
  run "option$option" -- "$option"
  expect_failure "option$option" 1 "dravel: $option: No such file or directory (dravel takes no options; usage: dravel TABLE)"
done
# The same where the name opens but cannot be read (a directory on Linux;
# Windows refuses to open one, with a reason of its own).
mkdir ./-d
run option-directory -- -d
if ((windows)); then
  expect_status option-directory 1
  checks=$((checks + 1))
  grep -qxE 'dravel: -d: [A-Za-z][^(]* \(dravel takes no options; usage: dravel TABLE\)' option-directory.err ||
    fail "option-directory: $(cat option-directory.err)"
else
  expect_failure option-directory 1 "dravel: -d: Is a directory (dravel takes no options; usage: dravel TABLE)"
fi
cp table.txt ./--help
run help-file -- --help
expect_status help-file 0
expect_text help-file err ""
expect_report_shape help-file

# A path is shown with its non-printable bytes escaped, so the message stays
# one printable line.
run odd-path -- $'new\nline\e[31m.txt'
if ((windows)); then
  # Such a name is no valid Windows path at all; the reason is the runtime's.
  expect_failure odd-path 1 'dravel: new\x0aline\x1b[31m.txt: Invalid argument'
else
  expect_failure odd-path 1 'dravel: new\x0aline\x1b[31m.txt: No such file or directory'
  printf '1 2 3 x\n' >$'tab\tand\rcr.txt'
  run odd-path-line -- $'tab\tand\rcr.txt'
  expect_failure odd-path-line 1 'dravel: tab\x09and\x0dcr.txt:1: expected an integer: "x"'
fi

run missing -- missing.txt
expect_failure missing 1 "dravel: missing.txt: No such file or directory"

# Names beyond ASCII open exactly the file so named, each its own table,
# on Windows too: beyond the ANSI code page (Greek, CJK, an emoji, which is
# a surrogate pair in UTF-16), beside the names that a best-fit conversion
# would make of them (Omega.txt, ??.txt). A message shows the name's UTF-8
# bytes, the same on every build.
names=('Ωmega.txt' 'Omega.txt' '??.txt' '日本.txt' 'smile😀.txt' 'café.txt'
       'naïve space.txt')
for i in "${!names[@]}"; do
  printf '%d 1 2 1\n' $((900 + i)) >"${names[i]}"
done
for i in "${!names[@]}"; do
  # '?' is no character of a Windows name: that file is only there.
  ((windows)) && [ "${names[i]}" = '??.txt' ] && continue
  run "name-$i" -- "${names[i]}"
  expect_status "name-$i" 0
  expect_text "name-$i" err ""
  expect_text "name-$i" out "$((900 + i)) 1.000000"
done
run missing-omega -- 'Ωmissing.txt'
expect_failure missing-omega 1 'dravel: \xce\xa9missing.txt: No such file or directory'

mkdir adir
run directory -- adir
if ((windows)); then
  # The runtime refuses to open a directory; its reason is its own.
  expect_status directory 1
  expect_text directory out ""
  checks=$((checks + 1))
  grep -q '^dravel: adir: ' directory.err || fail "directory: $(cat directory.err)"
else
  # Opened, but reading fails: that must not pass for an empty table.
  expect_failure directory 1 "dravel: adir: Is a directory"
fi

printf '1 2 3 4\n5 x 7 8\n' >bad-token.txt
run bad-token -- bad-token.txt
expect_failure bad-token 1 'dravel: bad-token.txt:2: expected an integer: "x"'

# A Ctrl-Z byte is no end of input, not even to a Windows program.
printf '1 0 0 1\n\032 2 0 0 1\n' >ctrl-z.txt
run ctrl-z -- ctrl-z.txt
expect_failure ctrl-z 1 'dravel: ctrl-z.txt:2: expected an integer: "\x1a"'

printf '1 2 3 4\n5 6\n' >cut-short.txt
run cut-short -- cut-short.txt
expect_failure cut-short 1 "dravel: cut-short.txt:2: incomplete record: 2 of 4 integers (id successes trials weight) before end of input"

printf '1 2 3 4\r\n\r\n7 9 8 1\r\n' >counts.txt
run counts -- counts.txt
expect_failure counts 1 "dravel: counts.txt:3: successes (9) exceed trials (8)"
# CR-only line ends (old Mac files) count lines too.
printf '1 2 3 4\r\r7 9 8 1\r' >counts-cr.txt
run counts-cr -- counts-cr.txt
expect_failure counts-cr 1 "dravel: counts-cr.txt:3: successes (9) exceed trials (8)"

printf '1 0 0 2147483648\n' >range.txt
run range -- range.txt
expect_failure range 1 'dravel: range.txt:1: integer out of range (-2147483648 to 2147483647): "2147483648"'

awk 'BEGIN { for (j = 1; j <= 65537; j++) print j, 0, 0, 1 }' >too-many.txt
run too-many -- too-many.txt
expect_failure too-many 1 "dravel: too-many.txt:65537: more than 65536 arms"

printf '1 5 10 0\n2 7 10 0\n' >zero.txt
run zero -- zero.txt
expect_failure zero 1 "dravel: zero.txt: no shares: every weight is 0"
printf '1 1000 1000 0\n2 0 1000 5\n' >never-won.txt
run never-won -- never-won.txt
expect_failure never-won 1 "dravel: never-won.txt: no shares: no arm with a non-zero weight won a round"

: >empty.txt
printf ' \n\t\r\n\n' >blank.txt
for name in empty blank; do
  run "$name" -- "$name.txt"
  expect_status "$name" 0
  expect_text "$name" out ""
  expect_text "$name" err ""
done

# expect_write_failure NAME REASON: the message of a failed write, with the
# system's reason on every build.
expect_write_failure() {
  expect_text "$1" err "dravel: standard output: cannot write the report: $2"
}

# Writing fails: a full device, and a reader that leaves early. The report
# of 5000 rows is far larger than a pipe holds, so writes go on after head
# has gone.
if [ -c /dev/full ]; then
  checks=$((checks + 1))
  "${prog[@]}" table.txt >/dev/full 2>full.err
  status=$?
  ((windows)) && sed -i 's/\r$//' full.err
  [ $status = 1 ] || fail "/dev/full: exit status $status, expected 1"
  echo 1 >full.status
  : >full.out
  expect_write_failure full "No space left on device"
fi

awk 'BEGIN { for (j = 1; j <= 5000; j++) print -2000000000 - j, j % 40, 100 + j % 7, 1 }' >big.txt
"${prog[@]}" big.txt 2>pipe.err | head -c1 >/dev/null
statuses=("${PIPESTATUS[@]}")
checks=$((checks + 1))
[ "${statuses[0]}" = 1 ] || fail "closed pipe: exit status ${statuses[0]}, expected 1"
((windows)) && sed -i 's/\r$//' pipe.err
expect_write_failure pipe "Broken pipe"

# Standard output closed before the program starts. (Not under qemu,
# whose own files could take the closed descriptor.)
if ((native_linux || windows)); then
  "${prog[@]}" big.txt >&- 2>closed.err
  echo $? >closed.status
  ((windows)) && sed -i 's/\r$//' closed.err
  : >closed.out
  expect_status closed 1
  expect_write_failure closed "Bad file descriptor"
fi

# A file-size limit makes the write fail with its reason, not kill the
# program by SIGXFSZ halfway through the report.
if ((native_linux)); then
  (ulimit -f 1 && exec "${prog[@]}" big.txt >fsize.out 2>fsize.err)
  echo $? >fsize.status
  expect_status fsize 1
  expect_text fsize err "dravel: standard output: cannot write the report: File too large"
fi

# Endless input that is bad from the start ends at once; endless records
# end at the capacity. (Linux device files, which a Windows program does not
# open.)
if ((!windows)); then
  timeout 60 "${prog[@]}" /dev/zero >zero-dev.out 2>zero-dev.err
  echo $? >zero-dev.status
  expect_failure zero-dev 1 "dravel: /dev/zero:1: expected an integer: \"$(printf '\\x00%.0s' {1..32})\"..."
  yes abc | timeout 60 "${prog[@]}" /dev/stdin >yes-abc.out 2>yes-abc.err
  echo "${PIPESTATUS[1]}" >yes-abc.status
  expect_failure yes-abc 1 'dravel: /dev/stdin:1: expected an integer: "abc"'
  yes 7 | tr -d '\n' | timeout 60 "${prog[@]}" /dev/stdin >yes-digits.out 2>yes-digits.err
  echo "${PIPESTATUS[2]}" >yes-digits.status
  expect_failure yes-digits 1 "dravel: /dev/stdin:1: integer out of range (-2147483648 to 2147483647): \"$(printf '7%.0s' {1..32})\"..."
  yes '1 2 3 1' | timeout 60 "${prog[@]}" /dev/stdin >yes-records.out 2>yes-records.err
  echo "${PIPESTATUS[1]}" >yes-records.status
  expect_failure yes-records 1 "dravel: /dev/stdin:65537: more than 65536 arms"
fi

echo "e2e: $checks checks, $failures failed (${prog[*]})"
[ $failures = 0 ]
