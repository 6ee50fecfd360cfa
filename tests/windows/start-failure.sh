#!/bin/sh
# A GoogleTest program that Wine cannot start is tried twice and then fails
# with the wrapper's own status: never a pass of tests that did not run.
# Usage: start-failure.sh WINE-RUN PREFIX
set -u
wine_run=$1
prefix=$2
said=$("$wine_run" "$prefix" "no-such-program.exe" --gtest_filter='Any.Test' 2>&1)
status=$?
echo "$said"
[ "$status" -eq 125 ] || { echo "FAIL: exit status $status, not 125" >&2; exit 1; }
tries=$(printf '%s\n' "$said" | grep -c 'Wine did not start no-such-program.exe')
[ "$tries" -eq 2 ] || { echo "FAIL: $tries tries, not 2" >&2; exit 1; }
printf '%s\n' "$said" | grep -q 'did not start twice; its tests did not run' ||
  { echo "FAIL: no closing word" >&2; exit 1; }
echo "PASS"
