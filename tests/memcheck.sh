#!/usr/bin/env bash
# The program under valgrind's memcheck, on tables that succeed and on every
# way of failing: any invalid read or write, use of an uninitialised value
# or leaked block fails the case, and so does an unexpected exit status.
#
# Usage: tests/memcheck.sh PROGRAM EXAMPLE_TABLE
set -uo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 PROGRAM EXAMPLE_TABLE" >&2
  exit 2
fi
program=$(realpath "$1")
example=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# Distinct from every status the program itself uses.
VALGRIND_ERROR=99
passed=0
failed=0

# check NAME WANT_STATUS ARG... (stdin and stdout as set by the caller)
check() {
  local name=$1 want=$2
  shift 2
  timeout 300 valgrind -q --tool=memcheck --error-exitcode=$VALGRIND_ERROR \
    --leak-check=full --errors-for-leak-kinds=definite,indirect \
    --track-origins=yes --log-file=valgrind.log \
    "$program" "$@" 2>stderr
  local status=$?
  if [ "$status" -eq "$VALGRIND_ERROR" ] || [ -s valgrind.log ]; then
    echo "FAIL $name: memcheck reports:" >&2
    cat valgrind.log >&2
    failed=$((failed + 1))
  elif [ "$status" -ne "$want" ]; then
    echo "FAIL $name: exit $status, want $want; stderr: $(head -c 300 stderr)" >&2
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
}

cp "$example" example
printf '1 0 0 1\n2 5 5 1\n3 2147483647 2147483647 2147483647\n' >edges
printf '1 3 10 0\n2 4 10 0\n' >zero-weights
printf '1 2 3 1\n4 5 6 x\x1b\x00\n' >bad-token
printf '1 2 3 1\n4 5' >cut
printf '1 7 6 1\n' >exceed
printf '1 2 3 2147483648\n' >too-big
awk 'BEGIN { for (i = 0; i <= 65536; i++) printf "%d 1 2 1\n", i }' >too-many
perl -e 'print "7" x 1000000, " 1 2 1\n"' >long-token
: >empty
mkdir directory

check "example table" 0 example >/dev/null
check "counts at their edges" 0 edges >/dev/null
check "empty table" 0 empty >/dev/null
check "arguments after the table" 0 example extra args >/dev/null
check "weights all 0" 1 zero-weights >/dev/null
check "bad token" 1 bad-token >/dev/null
check "record cut short" 1 cut >/dev/null
check "successes exceed trials" 1 exceed >/dev/null
check "integer out of range" 1 too-big >/dev/null
check "more than 65536 arms" 1 too-many >/dev/null
check "megabyte token" 1 long-token >/dev/null
check "missing file" 1 no-such-file >/dev/null
check "a directory" 1 directory >/dev/null
check "no argument" 2 >/dev/null
check "report to a full device" 1 example >/dev/full

echo "memcheck: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
