#!/bin/sh
# One command for the whole benchmark: installs what is missing from
# Debian's packages, then hands over to run.py, which builds, checks, times
# and writes docs/performance.md.  Arguments go to run.py (--help there).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
need=""
pkgs="cmake ninja-build g++ gcc pkg-config libgsl-dev python3 python3-numpy
      r-base-core gnuplot-nox libbenchmark-dev time util-linux"
# The Windows row needs no peer; its toolchains and Wine come from
# scripts/install-deps.sh.
case " $* " in
*" --windows "*) pkgs="cmake ninja-build g++ gcc python3 time util-linux" ;;
esac
for pkg in $pkgs; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need="$need $pkg"
done
if [ -n "$need" ]; then
  echo "bench: installing$need"
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $need
fi
exec /usr/bin/python3 "$root/bench/run.py" "$@"
