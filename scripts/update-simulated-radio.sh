#!/usr/bin/env bash
# Installs what is missing, builds, and updates the built-in simulated radio with
# selkin-flash, the way an owner would update a real one.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/cli/selkin-flash --simulate --pace --yes "$@"
