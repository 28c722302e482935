#!/usr/bin/env bash
# The program seeds from the calendar clock: a run bracketed by two clock
# reads that fall in the same second S must print exactly the report that
# seed S gives in-process (golden_reports --seed). A faked clock reaches
# neither Wine nor the 64-bit time calls of a 32-bit program, so this uses
# the real one.
#
#   tests/clock_seed.sh TABLE TOOL_COMMAND... -- PROGRAM_COMMAND...
set -euo pipefail

if [ $# -lt 4 ]; then
  echo "usage: clock_seed.sh TABLE TOOL_COMMAND... -- PROGRAM_COMMAND..." >&2
  exit 2
fi
table=$1
shift
tool=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  tool+=("$1")
  shift
done
[ $# -gt 1 ] || { echo "clock_seed: no program command after --" >&2; exit 2; }
shift
program=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A first run starts what the program's runner needs (Wine's server), so
# the bracketed runs are quick.
"${program[@]}" "$table" >/dev/null

# time() reads the kernel's coarse clock, which is updated once a tick and
# so may still show the previous second for a few milliseconds after date(1)
# shows the new one. The run therefore starts a tenth of a second into a
# second, and the bracket counts only when its first read is that late.
late_ns=100000000
for attempt in 1 2 3 4 5; do
  ns=$(date +%N)
  sleep "0.$(printf '%09d' $(( (1000000000 - 10#$ns + late_ns) % 1000000000 )))"
  read -r before before_ns < <(date '+%s %N')
  "${program[@]}" "$table" >"$work/run"
  after=$(date +%s)
  if [ "$before" -eq "$after" ] && [ $((10#$before_ns)) -ge $((late_ns / 2)) ]; then
    seed=$((before & 0xffffffff))
    "${tool[@]}" --seed "$seed" "$table" >"$work/expected"
    sed -i 's/\r$//' "$work/run" "$work/expected"
    if [ ! -s "$work/expected" ]; then
      echo "clock_seed: seed $seed gives an empty report; pick a table with arms" >&2
      exit 1
    fi
    if diff -u --label "seed $seed in-process" --label "program run at $before" \
         "$work/expected" "$work/run"; then
      echo "clock_seed: the run at $before printed the report of seed $seed"
      exit 0
    fi
    echo "clock_seed: the run within second $before did not print seed $seed's report" >&2
    exit 1
  fi
  echo "clock_seed: attempt $attempt did not fit in one second ($before.$before_ns to $after); again"
done
echo "clock_seed: no run fitted in one second in 5 attempts" >&2
exit 1
