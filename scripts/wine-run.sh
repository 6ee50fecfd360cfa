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
# server that Wine starts for the program, and the service processes it starts
# with the first program (making the prefix on first use), would linger with
# the caller's streams, and a caller that reads the program's output (ctest)
# would wait for them each time. When the prefix's server already runs this
# does nothing (status 2).
if [ ! -d "$prefix" ] || wineserver -p30 </dev/null >/dev/null 2>&1; then
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  wineserver -p30 </dev/null >/dev/null 2>&1 || true
fi
exec wine "$@"
