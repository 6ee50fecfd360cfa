#!/usr/bin/env bash
# Takes a picture of selkin-update-demo in the middle of an update, on a private
# X server (Xvfb), with openbox drawing the title bar when it is installed.
# Needs Xvfb, xdotool and ImageMagick (import, convert).
#
# Usage: qtui/take-demo-screenshot.sh <build folder> <output.png> [seconds into the update]
set -euo pipefail

build=${1:?build folder, e.g. build/release}
out=${2:?output file, e.g. docs/window.png}
wait_seconds=${3:-25}
demo="$build/qtui/selkin-update-demo"
[ -x "$demo" ] || { echo "no $demo; build it first" >&2; exit 1; }

display=":$((90 + RANDOM % 100))"
runtime=$(mktemp -d)
chmod 700 "$runtime"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$runtime"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 720x400x24 -nolisten tcp -br >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

if command -v openbox >/dev/null; then
  openbox --sm-disable >/dev/null 2>&1 &
  pids=($! "${pids[@]}")
  sleep 1
fi

XDG_RUNTIME_DIR="$runtime" "$demo" &
pids=($! "${pids[@]}")

title="Orvane Selkin Update"
window=$(xdotool search --sync --onlyvisible --name "^$title\$" | head -1)
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool windowmove "$window" 100 80
sleep 0.5
# Update is the default button; the confirmation box's default is OK.
xdotool key --clearmodifiers Return
for _ in $(seq 50); do
  [ "$(xdotool search --onlyvisible --name "^$title\$" | wc -l)" -ge 2 ] && break
  sleep 0.1
done
sleep 0.5
xdotool key --clearmodifiers Return

sleep "$wait_seconds"
import -window root "$out.full.png"
convert "$out.full.png" -trim +repage "$out"
rm -f "$out.full.png"
echo "wrote $out"
