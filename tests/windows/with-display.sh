#!/bin/sh
# Runs a Windows program under Wine on a virtual X display of its own, for the
# tests that open windows. They show no message box (one would wait for a
# click); every other Windows test runs without a display.
# Usage: with-display.sh PREFIX PROGRAM.exe [ARGUMENTS...]
set -eu
export WINEPREFIX=$1
shift
export WINEDEBUG=-all
exec xvfb-run -a -s "-screen 0 1024x768x24" wine "$@" </dev/null
