#!/bin/bash
# Runs COMMAND while a Linux selkin-radio-sim serves on a pseudo-terminal that
# LINK (COM1 in the Wine prefix) points at. Exits with COMMAND's status.
# Usage: with-radio.sh RADIO LINK -- COMMAND...
set -u
. "$(dirname "$0")/sim-on-com1.sh"
radio=$1 link=$2
shift 3
work=$(mktemp -d)
trap 'sim_on_com1_stop; rm -rf "$work"' EXIT
if ! sim_on_com1_start "$radio" "$link" "$work"; then
  echo "the simulated radio did not start" >&2
  cat "$work/radio.err" >&2
  exit 1
fi
"$@" </dev/null
