#!/bin/sh
# Runs a Windows program under Wine in a prefix of its own.
# Usage: scripts/wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# The build's emulator for the Windows preset (see the top-level CMakeLists.txt):
# ctest runs every Windows test through it. PREFIX is made on first use.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# Console programs need no display; a stray message box then returns at once.
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$(dirname "$prefix")"
# Keep one server running with standard streams that are not the caller's: a
# server that Wine starts for the program lingers after it with them, and a
# caller that reads the program's output (ctest) would wait for it each time.
# Does nothing when the prefix's server already runs.
wineserver -p30 </dev/null >/dev/null 2>&1 || true
exec wine "$@"
