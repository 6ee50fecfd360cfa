#!/usr/bin/env bash
# Installs what is missing, builds and runs every test suite.
# Usage: scripts/run-tests.sh [dev|release|asan|tsan|windows]...
# Without a preset: dev, then windows (the Windows programs, cross-built with
# MinGW-w64 and tested under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(dev windows)

scripts/install-deps.sh

extra=()
# CI (and anyone who sets SELKIN_WERROR=1) treats every warning as an error.
if [ "${SELKIN_WERROR:-0}" = "1" ]; then extra+=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON); fi

for preset in "${presets[@]}"; do
  cmake --preset "$preset" "${extra[@]}"
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done
