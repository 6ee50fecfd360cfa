#!/bin/bash
# Runs COMMAND while a Linux selkin-radio-sim serves on a pseudo-terminal that
# LINK (COM1 in the Wine prefix) points at. Exits with COMMAND's status.
# Usage: with-radio.sh RADIO LINK -- COMMAND...
set -u
radio=$1 link=$2
shift 3
work=$(mktemp -d)
"$radio" >"$work/radio.out" 2>"$work/radio.err" &
radio_pid=$!
trap 'kill "$radio_pid" 2>/dev/null; wait "$radio_pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  [ -s "$work/radio.out" ] && break
  sleep 0.05
done
device=$(head -n1 "$work/radio.out")
if [ -z "$device" ]; then
  echo "the simulated radio did not start" >&2
  cat "$work/radio.err" >&2
  exit 1
fi
ln -sfn "$device" "$link"
"$@" </dev/null
