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

# A GoogleTest program says "Running main() from ..." before anything else. One
# that ends without saying it never started: Wine failed to start it (seen on a
# loaded two-core machine), which says nothing of what it tests. Say so, and
# start it once more; whatever that run prints and returns is the result.
gtest=
for argument in "$@"; do
  case $argument in --gtest_filter=* | --gtest_list_tests) gtest=yes ;; esac
done
if [ -z "$gtest" ]; then
  exec wine "$@"
fi

output=$(mktemp)
trap 'rm -f "$output"' EXIT
for attempt in first second; do
  status=0
  wine "$@" >"$output" 2>&1 || status=$?
  if grep -q '^Running main() from' "$output"; then
    cat "$output"
    exit "$status"
  fi
  echo "wine-run.sh: Wine did not start $1 ($attempt try, exit status $status, no output of the program's own):" >&2
  sed 's/^/  /' "$output" >&2
done
echo "wine-run.sh: $1 did not start twice; its tests did not run" >&2
exit 125
