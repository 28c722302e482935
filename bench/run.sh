#!/bin/sh
# One command for the whole benchmark: installs what is missing from
# Debian's packages, then hands over to run.py, which builds, checks, times
# and writes docs/performance.md.  Arguments go to run.py (--help there).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
need=""
for pkg in cmake ninja-build g++ gcc pkg-config libgsl-dev python3 python3-numpy \
           r-base-core gnuplot-nox libbenchmark-dev time util-linux; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need="$need $pkg"
done
if [ -n "$need" ]; then
  echo "bench: installing$need"
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $need
fi
exec /usr/bin/python3 "$root/bench/run.py" "$@"
