#!/bin/bash
# The cable check's prediction of an update's time against a real update's
# wall time, through the same simulated adapter latency: for each MS given,
# `selkin-flash --check-cable --json` against `selkin-radio-sim --loopback
# --latency MS`, then a full update (`selkin-flash --port DEVICE --rate 115200
# --yes`) against `selkin-radio-sim --pace --latency MS --once`.
# Prints, per latency: the prediction, its parts, the update's wall time and
# prediction / wall; then the wall time of the same update against
# `selkin-radio-sim --latency MS --once` without --pace (the line's bytes take
# no time, only the adapter's timer does).
#
# Usage: bench/cable_prediction.sh [MS]...     (default: 0 1 16 20)
# Needs the release preset built (cmake --build --preset release).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/release}
flash=$build/cli/selkin-flash
sim=$build/sim/selkin-radio-sim
work=$(mktemp -d)
radio=
cleanup() {
  [ -n "$radio" ] && kill "$radio" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Starts the radio with the given options; sets $radio and $device.
start_radio() {
  rm -f "$work/radio.out"
  "$sim" "$@" >"$work/radio.out" 2>"$work/radio.err" &
  radio=$!
  until [ -s "$work/radio.out" ]; do sleep 0.05; done
  device=$(head -1 "$work/radio.out")
}

[ $# -gt 0 ] || set -- 0 1 16 20
for ms in "$@"; do
  start_radio --loopback --latency "$ms"
  "$flash" --check-cable --json --port "$device" 2>/dev/null >"$work/check.json" || true
  kill "$radio"; wait "$radio" 2>/dev/null || true; radio=
  predicted=$(python3 -c '
import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    if e["event"] == "prediction":
        print("%.3f %.3f %.3f %.3f %d" % (e["seconds"], e["lineSeconds"],
              e["pauseSeconds"], e["turnSeconds"], e["turns"]))' "$work/check.json")
  [ -n "$predicted" ] || { echo "no prediction at $ms ms" >&2; exit 1; }

  start_radio --pace --latency "$ms" --once
  start=$(date +%s%N)
  "$flash" --port "$device" --rate 115200 --yes --no-log >/dev/null 2>&1
  end=$(date +%s%N)
  wait "$radio"; radio=
  start_radio --latency "$ms" --once
  unpaced_start=$(date +%s%N)
  "$flash" --port "$device" --rate 115200 --yes --no-log >/dev/null 2>&1
  unpaced_end=$(date +%s%N)
  wait "$radio"; radio=
  read -r seconds line pauses turns count <<<"$predicted"
  python3 -c '
import sys
ms, p, line, pauses, turns, count, wall, unpaced = sys.argv[1:]
p, wall, unpaced = float(p), float(wall) / 1e9, float(unpaced) / 1e9
print("latency %s ms: predicted %.3f s (line %s, pauses %s, %s turns %s), update %.3f s, "
      "prediction / update %.4f; unpaced update %.3f s" % (ms, p, line, pauses, count, turns,
                                                          wall, p / wall, unpaced))
' "$ms" "$seconds" "$line" "$pauses" "$turns" "$count" "$((end - start))" \
    "$((unpaced_end - unpaced_start))"
done
