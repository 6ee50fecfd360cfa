#!/usr/bin/env bash
# Installs what is missing, builds and runs every test suite.
# Usage: scripts/run-tests.sh [preset]   (default: dev)
# Presets: dev, release, asan, tsan; ci-dev, ci-asan and ci-tsan are the same
# with warnings treated as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"

scripts/install-deps.sh

cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
