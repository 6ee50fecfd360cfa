#!/bin/bash
# Full updates by the Windows selkin-flash.exe under Wine against the Linux
# selkin-radio-sim with line pacing (every byte takes its real time on the
# wire, both ways), through COM1 mapped to the radio's pseudo-terminal.
# Prints, per run: wall time, its ratio to what the line allows, and the CPU
# that selkin-flash.exe used (user + system) as a share of the wall time; the
# Wine server's CPU for the run is shown apart.
#
# Usage: bench/wine_flash_bench.sh [RUNS] [RATE]      (defaults: 3, 115200)
# Needs the windows preset built (cmake --build --preset windows).
#
# The limit is that of the Linux benchmark (bench/flash_bench, docs/performance.md):
# the same image, the same bytes at the same rates and the protocol's pauses.
# At 115200 it is 49.281 s; give another with LIMIT=seconds for other rates.
set -euo pipefail
cd "$(dirname "$0")/.."
. tests/windows/sim-on-com1.sh
runs=${1:-3}
rate=${2:-115200}
limit=${LIMIT:-49.281}
build=build/windows
exe=$build/cli/selkin-flash.exe
radio=$build/host/sim/selkin-radio-sim
[ -x "$radio" ] && [ -f "$exe" ] || {
  echo "build the windows preset first: cmake --preset windows && cmake --build --preset windows" >&2
  exit 1
}

work=$(mktemp -d /tmp/selkin-wine-bench.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
link=$work/com1
cleanup() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
tests/windows/wine-server.sh start "$WINEPREFIX" "$link"
server_pid=$(pgrep -n -x wineserver64 -U "$(id -u)" || true)

ticks=$(getconf CLK_TCK)
server_cpu() {  # the Wine server's CPU seconds so far
  [ -n "$server_pid" ] && [ -r "/proc/$server_pid/stat" ] || { echo 0; return; }
  awk -v t="$ticks" '{ print ($14 + $15) / t }' "/proc/$server_pid/stat"
}

printf '| rate | wall s | limit s | ratio | tool CPU s | CPU %% | Wine server CPU s | radio |\n'
printf '|---|---|---|---|---|---|---|---|\n'
for _ in $(seq "$runs"); do
  sim_on_com1_start "$radio" "$link" "$work" --pace --once || {
    echo "the simulated radio did not start:"; cat "$work/radio.err"; exit 1
  }

  server_before=$(server_cpu)
  # The tool's CPU: what the shell's reaped children used, before and after.
  read -r _ _ cu0 cs0 < <(cat /proc/$$/stat | awk '{print $1, $2, $16, $17}')
  start=$(date +%s%N)
  # Every COM port counts as a real one: the stand-in images need the option.
  wine "$exe" --port COM1 --rate "$rate" --yes --allow-standin-data >"$work/out" 2>&1 </dev/null &
  wait $!
  status=$?
  end=$(date +%s%N)
  read -r _ _ cu1 cs1 < <(cat /proc/$$/stat | awk '{print $1, $2, $16, $17}')
  server_after=$(server_cpu)
  # With --once the radio ends by itself once the tool has closed the port.
  wait "$sim_pid" || true

  [ "$status" = 0 ] || { echo "update failed ($status):"; cat "$work/out" "$work/radio.err"; exit 1; }
  awk -v w="$(( (end - start) / 1000000 ))" -v l="$limit" -v r="$rate" \
      -v c="$(( cu1 + cs1 - cu0 - cs0 ))" -v t="$ticks" \
      -v sb="$server_before" -v sa="$server_after" -v radio="$(tr -d '\n' <"$work/radio.err" | sed 's/selkin-radio-sim: //')" \
      'BEGIN { wall = w / 1000; cpu = c / t;
               printf "| %s | %.3f | %.3f | %.3f | %.3f | %.2f | %.3f | %s |\n",
                      r, wall, l, wall / l, cpu, 100 * cpu / wall, sa - sb, radio }'
done
