#!/usr/bin/env bash
# Installs what is missing, then builds and tests every preset.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
presets=(linux64 linux32 windows linux-arm64 asan fuzz)
for preset in "${presets[@]}"; do
  echo "== $preset"
  cmake --preset "$preset" -DBUILD_TESTING=ON -DDRAVEL_WERROR=ON >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
