#!/usr/bin/env bash
# Installs what is missing, builds, and opens the window with a simulated radio
# attached as COM1 (needs a desktop session).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/qtui/selkin-update-demo
