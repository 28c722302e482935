#!/usr/bin/env bash
# Runs COMMAND and compares what it prints with the file GOLDEN, line ends
# aside (a Windows program prints CRLF).
#
#   tests/golden.sh GOLDEN COMMAND...           compare; exit 1 on a difference
#   tests/golden.sh --update GOLDEN COMMAND...  write GOLDEN anew
set -euo pipefail

update=0
if [ "${1-}" = --update ]; then
  update=1
  shift
fi
if [ $# -lt 2 ]; then
  echo "usage: golden.sh [--update] GOLDEN COMMAND..." >&2
  exit 2
fi
golden=$1
shift

actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
status=0
"$@" >"$actual" || status=$?
if [ "$status" -ne 0 ]; then
  echo "golden: the command exited with $status" >&2
  exit 1
fi
sed -i 's/\r$//' "$actual"
if [ ! -s "$actual" ]; then
  echo "golden: the command printed nothing" >&2
  exit 1
fi

if [ "$update" -eq 1 ]; then
  cp "$actual" "$golden"
  echo "golden: wrote $golden ($(wc -l <"$golden") lines)"
  exit 0
fi
if ! diff -u --label "$golden" --label actual "$golden" "$actual"; then
  echo "golden: the output differs from $golden" >&2
  exit 1
fi
echo "golden: $(wc -l <"$golden") lines equal to $golden"
