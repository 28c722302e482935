#!/usr/bin/env bash
# Builds every package of the checked-out commit into one folder: the .deb
# for amd64, i386 and arm64, the Windows .zip, and SHA256SUMS over the four.
# Another clone of the same commit, at any path and at any later time, run
# on Debian 12 with what scripts/install-deps.sh installs, gives the same
# bytes, so its SHA256SUMS can be compared with a published one.
#
# It installs what is missing first, as scripts/test.sh does, and builds
# from the commit itself (git archive), in build directories of its own
# under build/release, without the tests. It refuses a tree whose tracked
# files have uncommitted changes: they would not be in the release.
#
# Usage: scripts/release.sh [OUT_DIR]      (default: out/release)
set -euo pipefail
if [ $# -gt 1 ]; then
  echo "usage: $0 [OUT_DIR]" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$top/out/release}")
cd "$top"
# Globs and sorted lists in the C locale's byte order.
export LC_ALL=C

if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release: $top: uncommitted changes to tracked files; commit or stash them, a release is of one commit" >&2
  exit 1
fi
commit=$(git rev-parse HEAD)
# Every time inside the packages is the commit's.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH

scripts/install-deps.sh

work=$top/build/release
rm -rf "$work"
mkdir -p "$work/source"
git archive "$commit" | tar -x -C "$work/source"

mkdir -p "$out"
rm -f "$out"/dravel_*.deb "$out"/dravel-*.zip "$out/SHA256SUMS"
# run LOG COMMAND...: a step's output goes to LOG, shown if the step fails.
run() {
  local log=$1
  shift
  if ! "$@" >>"$log" 2>&1; then
    cat "$log" >&2
    echo "release: failed: $*" >&2
    exit 1
  fi
}

# The presets that make a package, with their settings and toolchains, each
# built into a directory of its own rather than the preset's.
for preset in linux64 linux32 linux-arm64 windows; do
  echo "release: $preset" >&2
  build=$work/$preset
  log=$work/$preset.log
  (cd "$work/source" && run "$log" cmake --preset "$preset" -B "$build" -DBUILD_TESTING=OFF)
  run "$log" cmake --build "$build"
  (cd "$build" && run "$log" cpack -B "$work/$preset-package")
  shopt -s nullglob
  made=("$work/$preset-package"/*.deb "$work/$preset-package"/*.zip)
  shopt -u nullglob
  if [ ${#made[@]} -ne 1 ]; then
    echo "release: $preset: want one package, got: ${made[*]}" >&2
    exit 1
  fi
  cp "${made[0]}" "$out"/
done

cd "$out"
packages=(dravel_*.deb dravel-*.zip)
sha256sum "${packages[@]}" >SHA256SUMS
echo "release: ${commit:0:12} in $out" >&2
cat SHA256SUMS
