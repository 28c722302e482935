#!/usr/bin/env bash
# Installs what is missing, then builds and tests every preset, or only the
# presets named.
#
# Usage: scripts/test.sh [PRESET...]   (e.g. scripts/test.sh linux32)
#
# Each preset's configure, build and test output goes whole to
# build/logs/PRESET.log; what shows here is one line and the ctest summary
# of each preset as it ends, and the whole log of any preset that failed.
# The exit status is 1 if any preset failed.
set -euo pipefail
cd "$(dirname "$0")/.."
all_presets=(linux64 linux32 windows linux-arm64 asan fuzz)
# What every preset is configured with.
configure_args=(-DBUILD_TESTING=ON -DDRAVEL_WERROR=ON)

presets=()
for name in "$@"; do
  if [[ " ${all_presets[*]} " != *" $name "* ]]; then
    echo "usage: $0 [PRESET...]; the presets are ${all_presets[*]}" >&2
    exit 2
  fi
  presets+=("$name")
done
((${#presets[@]})) || presets=("${all_presets[@]}")

scripts/install-deps.sh

# One build or test job a core, but no more than one a GiB of available
# memory: two presets' jobs run at once, and the largest compiler or test
# process takes some 0.7 GiB, most far less.
cores=$(nproc)
available_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
jobs=$((available_kib / (1024 * 1024)))
((jobs < cores)) || jobs=$cores
((jobs >= 1)) || jobs=1

logs=build/logs
mkdir -p "$logs"

# cpu_seconds PID: the processor time, user and system, of the commands
# that shell PID has run and waited for.
cpu_seconds() {
  awk -v tick="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%d", ($14 + $15) / tick }' \
    "/proc/$1/stat"
}

# Tests that need only the program and take longest of all: they start as
# soon as the program is built, while the test programs build. They are
# what the whole run waits for, so on a machine with few cores the rest
# yields to them: everything else runs at a lower priority (nice), but for
# the fuzz run, which lasts a fixed time and so checks less the less of a
# processor it gets.
declare -A early_tests=([linux-arm64]='^hostile$')
declare -A full_priority=([fuzz]=1)

# run_preset PRESET: configure, build, then test, each step's output in the
# preset's log; the outcome, with the wall and processor seconds of the
# build and of the tests, in PRESET.log.status. Run it in a subshell of its
# own, for the processor time.
run_preset() {
  local preset=$1 log=$logs/$1.log start built cpu shell=$BASHPID
  local early=${early_tests[$1]-} early_pid= exclude=() yield=(nice -n 10)
  [ -z "${full_priority[$1]-}" ] || yield=()
  : >"$log"
  start=$SECONDS
  # The configure step and the program of a preset with early tests are
  # on the way to them.
  local first=("${yield[@]}")
  [ -z "$early" ] || first=()
  if ! "${first[@]}" cmake --preset "$preset" "${configure_args[@]}" >>"$log" 2>&1; then
    echo "configure failed" >"$log.status"
    return 1
  fi
  if [ -n "$early" ]; then
    if ! cmake --build --preset "$preset" -j "$jobs" --target dravel >>"$log" 2>&1; then
      echo "build failed" >"$log.status"
      return 1
    fi
    ctest --preset "$preset" -R "$early" >"$log.early" 2>&1 &
    early_pid=$!
    exclude=(-E "$early")
  fi
  if ! "${yield[@]}" cmake --build --preset "$preset" -j "$jobs" >>"$log" 2>&1; then
    echo "build failed" >"$log.status"
    [ -z "$early_pid" ] || { wait "$early_pid"; cat "$log.early" >>"$log"; }
    return 1
  fi
  built=$((SECONDS - start))
  cpu=$(cpu_seconds "$shell")
  local times="build $built s ($cpu s of processor time)" passed=1
  "${yield[@]}" ctest --preset "$preset" -j "$jobs" "${exclude[@]}" >>"$log" 2>&1 || passed=0
  if [ -n "$early_pid" ]; then
    wait "$early_pid" || passed=0
    cat "$log.early" >>"$log"
  fi
  times+=", tests $((SECONDS - start - built)) s ($(($(cpu_seconds "$shell") - cpu)) s)"
  if ((passed)); then
    echo "passed; $times" >"$log.status"
  else
    echo "tests failed; $times" >"$log.status"
    return 1
  fi
}

# report PRESET: the preset's outcome and its ctest summary, or its whole
# log if it failed, in one write, so that two reports do not interleave.
report() {
  local preset=$1 log=$logs/$1.log status
  status=$(cat "$log.status" 2>/dev/null || echo "did not finish")
  if [[ $status == passed* ]]; then
    printf '== %s: %s\n%s\n' "$preset" "$status" "$(sed -n '/tests passed, /,$p' "$log")"
  else
    printf '== %s: %s; its log, %s:\n%s\n' "$preset" "$status" "$log" "$(cat "$log")"
  fi
}

# The emulated aarch64 tests take longest by far, so that preset starts
# first and its tests run while the others build and test one after
# another; so at most two presets' jobs share the cores. The fuzz run, one
# process for a fixed time, runs beside them rather than hold them up.
first=()
rest=()
for preset in "${presets[@]}"; do
  case $preset in
    linux-arm64 | fuzz) first+=("$preset") ;;
    *) rest+=("$preset") ;;
  esac
done
rm -f "$logs"/*.status
declare -A lane_of
for preset in "${first[@]}"; do
  (run_preset "$preset") &
  lane_of[$!]=$preset
done
(
  for preset in "${rest[@]}"; do
    (run_preset "$preset") || true
    report "$preset"
  done
) &
lane_of[$!]=
# Each preset is reported as it ends.
while ((${#lane_of[@]})); do
  wait -n -p ended || true
  [ -z "${lane_of[$ended]}" ] || report "${lane_of[$ended]}"
  unset "lane_of[$ended]"
done
failed=0
for preset in "${presets[@]}"; do
  [[ $(cat "$logs/$preset.log.status" 2>/dev/null) == passed* ]] || failed=1
done
if ((failed)); then
  echo "scripts/test.sh: failed:" $(for p in "${presets[@]}"; do
    [[ $(cat "$logs/$p.log.status" 2>/dev/null) == passed* ]] || echo "$p"; done) >&2
  exit 1
fi
echo "scripts/test.sh: every preset passed (${presets[*]}; $jobs jobs, $SECONDS s)"
