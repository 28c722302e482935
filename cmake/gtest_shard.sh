#!/usr/bin/env bash
# Runs one shard of a GoogleTest program, and fails unless that shard ran
# exactly its share of the program's cases: GoogleTest itself passes a shard
# that runs nothing, so a wrong shard count or a stray filter would quietly
# drop cases. The share is worked out here from the full list, the way
# GoogleTest deals cases out (the k-th case, counting from 0, to shard
# k mod TOTAL), so the TOTAL shards of one program together run every case
# once.
#
#   cmake/gtest_shard.sh INDEX TOTAL COMMAND...
#
# COMMAND... starts the test program, under its emulator if it has one.
set -uo pipefail
if [ $# -lt 3 ] || ! [[ $1 =~ ^[0-9]+$ && $2 =~ ^[1-9][0-9]*$ ]] || (($1 >= $2)); then
  echo "usage: gtest_shard.sh INDEX TOTAL COMMAND...   (0 <= INDEX < TOTAL)" >&2
  exit 2
fi
index=$1
total=$2
shift 2
# Neither the list nor the run may be narrowed by what the caller set.
unset GTEST_FILTER GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX GTEST_ALSO_RUN_DISABLED_TESTS

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$@" --gtest_list_tests >"$work/list.raw" 2>"$work/list.err" </dev/null; then
  echo "gtest_shard: listing the cases failed:" >&2
  cat "$work/list.err" >&2
  exit 1
fi
# The list is "Suite." lines, each followed by its "  Case" lines; either may
# end in a "  # ..." comment naming a parameter. Disabled cases are listed
# but never run, nor counted when the cases are dealt out.
tr -d '\r' <"$work/list.raw" | awk -v index_="$index" -v total="$total" '
  /^[^ ]/ { sub(/  #.*/, ""); suite = $0; next }
  /^  [^ ]/ {
    name = $0; sub(/^  /, "", name); sub(/  #.*/, "", name)
    if (suite ~ /^DISABLED_/ || suite ~ /\/DISABLED_/ || name ~ /^DISABLED_/) next
    if (k++ % total == index_) print suite name
  }
  END { if (k < total) { print k > "/dev/stderr"; exit 3 } }' >"$work/mine" 2>"$work/count"
case $? in
  0) ;;
  3) echo "gtest_shard: $(cat "$work/count") case(s) listed, fewer than the $total shards:" \
          "some shard would run none" >&2
     exit 1 ;;
  *) echo "gtest_shard: could not read the list of cases" >&2; exit 1 ;;
esac

GTEST_TOTAL_SHARDS=$total GTEST_SHARD_INDEX=$index "$@" </dev/null | tee "$work/run.raw"
status=${PIPESTATUS[0]}

tr -d '\r' <"$work/run.raw" | sed -n 's/^\[ RUN      \] //p' >"$work/ran"
if ! cmp -s "$work/mine" "$work/ran"; then
  echo "gtest_shard: shard $index of $total ran other cases than its share:" >&2
  diff "$work/mine" "$work/ran" | sed -n 's/^< /  not run: /p; s/^> /  not its own: /p' >&2
  exit 1
fi
exit "$status"
