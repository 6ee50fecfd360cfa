#!/usr/bin/env bash
# Installs what is missing, builds and runs every test suite.
# Usage: scripts/run-tests.sh [dev|release|asan|tsan]   (default: dev)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"

scripts/install-deps.sh

extra=()
# CI (and anyone who sets SELKIN_WERROR=1) treats every warning as an error.
if [ "${SELKIN_WERROR:-0}" = "1" ]; then extra+=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON); fi

cmake --preset "$preset" "${extra[@]}"
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
