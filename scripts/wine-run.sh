#!/usr/bin/env bash
# Runs a Windows console program under Wine, in a Wine prefix of its own.
#
#   scripts/wine-run.sh [--prefix DIR] PROGRAM.exe [ARG...]
#
# DIR defaults to build/windows/wine. The prefix is made on first use
# (about half a minute); later runs start in a fraction of a second. Wine's
# own chatter is silenced, so what the program writes is all that shows,
# and its exit status is this script's.
set -euo pipefail

prefix="$(cd "$(dirname "$0")/.." && pwd)/build/windows/wine"
if [ "${1-}" = --prefix ]; then
  prefix=$2
  shift 2
fi
# Wine takes only an absolute prefix.
[[ $prefix == /* ]] || prefix=$PWD/$prefix
if [ $# -lt 1 ]; then
  echo "usage: wine-run.sh [--prefix DIR] PROGRAM.exe [ARG...]" >&2
  exit 2
fi

export WINEPREFIX=$prefix
export WINEDEBUG=-all
# A console program needs no display; without one, Wine opens no windows
# (the first-use "updating configuration" dialog included).
unset DISPLAY WAYLAND_DISPLAY
# Keep Wine from offering to fetch its .NET and HTML engines.
export WINEDLLOVERRIDES="mscoree=;mshtml="
# Wine reads the names on the Linux side (arguments, files) in the
# locale's character set; only in UTF-8 does a name outside ASCII reach the
# program, in UTF-16, as the name of the file it is.
case "$(locale charmap 2>/dev/null)" in
UTF-8) ;;
*) export LC_ALL=C.UTF-8 ;;
esac

if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  # Test runs may start in parallel: one of them makes the prefix.
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    if ! wineboot -i </dev/null >"$prefix.boot.log" 2>&1; then
      echo "wine-run: could not create the Wine prefix $prefix;" \
           "see $prefix.boot.log" >&2
      exit 125
    fi
    # wineboot returns before the registry is written out.
    wineserver -w
  fi
  flock -u 9
  exec 9>&-
fi

# Start Wine's server (it leaves 3 s after its last client) and its
# services with descriptors of their own: started by wine below, they would
# hold the caller's output pipe open, and a caller that reads to its end
# (ctest, $(...)) would wait for them to leave.
wine cmd /c exit </dev/null >/dev/null 2>&1

exec wine "$@"
