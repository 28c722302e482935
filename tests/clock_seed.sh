#!/usr/bin/env bash
# The program seeds from the calendar clock: a run bracketed by two clock
# reads must print exactly the report that the seed of one second between
# them gives in-process (golden_reports --seed), and of no other. A faked
# clock reaches neither Wine nor the 64-bit time calls of a 32-bit program,
# so this uses the real one.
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
# second, and its seed is one of the seconds from that read to the read
# after it. On a loaded machine (the suite runs side by side) a run under
# Wine or qemu can take more than a second, so the bracket may hold several
# seconds: the run must print the report of exactly one of them, and their
# reports must differ from one another, so that one seed is named.
late_ns=100000000
for attempt in 1 2 3 4 5; do
  ns=$(date +%N)
  sleep "0.$(printf '%09d' $(( (1000000000 - 10#$ns + late_ns) % 1000000000 )))"
  read -r before before_ns < <(date '+%s %N')
  "${program[@]}" "$table" >"$work/run"
  after=$(date +%s)
  if [ $((10#$before_ns)) -lt $((late_ns / 2)) ] || [ $((after - before)) -gt 10 ]; then
    echo "clock_seed: attempt $attempt did not start early in a second or took over 10 s ($before.$before_ns to $after); again"
    continue
  fi
  sed -i 's/\r$//' "$work/run"
  matched=()
  for ((second = before; second <= after; second++)); do
    seed=$((second & 0xffffffff))
    "${tool[@]}" --seed "$seed" "$table" >"$work/expected.$second"
    sed -i 's/\r$//' "$work/expected.$second"
    if [ ! -s "$work/expected.$second" ]; then
      echo "clock_seed: seed $seed gives an empty report; pick a table with arms" >&2
      exit 1
    fi
    for ((other = before; other < second; other++)); do
      if cmp -s "$work/expected.$other" "$work/expected.$second"; then
        echo "clock_seed: seeds of seconds $other and $second give one report; pick a larger table" >&2
        exit 1
      fi
    done
    cmp -s "$work/expected.$second" "$work/run" && matched+=("$second")
  done
  if [ ${#matched[@]} -eq 1 ]; then
    echo "clock_seed: the run within seconds $before to $after printed the report of second ${matched[0]}'s seed"
    exit 0
  fi
  echo "clock_seed: the run within seconds $before to $after printed the report of none of their seeds" >&2
  diff -u --label "seed of second $before in-process" --label "program run at $before" \
    "$work/expected.$before" "$work/run" >&2 || true
  exit 1
done
echo "clock_seed: no run started early in a second in 5 attempts" >&2
exit 1
