#!/usr/bin/env bash
# The manual page renders without a single groff or man warning, at a narrow
# and a wide terminal, passes mandoc's stricter lint (a date it can parse,
# macros used as documented), and has the sections a reader looks for.
#
# Usage: tests/manpage.sh PAGE
set -uo pipefail
page=$1
failed=0
for width in 60 80 132; do
  warnings=$(MANWIDTH=$width man --warnings -l "$page" 2>&1 >/dev/null)
  status=$?
  if [ "$status" -ne 0 ] || [ -n "$warnings" ]; then
    echo "FAIL width $width: exit $status: $warnings" >&2
    failed=1
  fi
done
lint=$(mandoc -Tlint -W warning "$page" 2>&1)
status=$?
if [ "$status" -ne 0 ] || [ -n "$lint" ]; then
  echo "FAIL mandoc -Tlint: exit $status: $lint" >&2
  failed=1
fi
text=$(MANWIDTH=80 man -l "$page" 2>/dev/null | col -b)
for section in NAME SYNOPSIS DESCRIPTION 'INPUT FORMAT' OUTPUT 'EXIT STATUS' \
               DIAGNOSTICS EXAMPLES; do
  if ! grep -qx "$section" <<<"$text"; then
    echo "FAIL no section $section" >&2
    failed=1
  fi
done
exit $failed
