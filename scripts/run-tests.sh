#!/usr/bin/env bash
# Installs what is missing, builds and runs every test suite.
# Usage: scripts/run-tests.sh [preset]...
# Without a preset: dev, then windows (the Windows programs, cross-built with
# MinGW-w64 and tested under Wine). Presets: dev, release, asan, tsan, windows;
# ci-dev, ci-asan, ci-tsan and ci-windows are the same with warnings treated as
# errors.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(dev windows)

scripts/install-deps.sh

for preset in "${presets[@]}"; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done
