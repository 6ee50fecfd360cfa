#!/bin/bash
# A paced update at 115200 through the kernel's own serial drivers in a QEMU
# guest (tests/realport), side by side with the same tree on a pseudo-terminal:
#   pty            flash_bench's paced update (its line limit is every row's)
#   pty selkin-flash  selkin-flash against selkin-radio-sim --pace on the host
#   8250           the 16550 (guest ttyS1) as root: the tool sets its
#                  receive FIFO trigger to 1 for the update
#   8250, FIFO 8   the same as a member of dialout who may not set the
#                  trigger: it stays at the UART's 8 bytes
#   FTDI           the FTDI adapter (guest ttyUSB0)
# Then the cable check's prediction of an update's time (`--check-cable
# --json` against selkin-radio-sim --loopback, which gives every byte its
# line time) for each of the three guest paths, against the mean of those
# updates' times.
# Each row: the update's time as selkin-flash measured it (the end event of
# --json), the limit (every byte at its line time plus the protocol's pauses,
# as flash_bench counts them), and their ratio. Each guest run checks that the
# update crossed the same bytes as the pseudo-terminal's, so that one limit
# holds for all.
#
# Usage: bench/realport_bench.sh [RUNS]     (default 1 run of each guest row)
# Needs the release preset built, and the guest's kernel and initramfs, which
# the first run fetches and makes (as the dev preset's tier does) unless
# GUEST_DIR names a folder that has them (build/dev/tests/realport/guest).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/release}
runs=${1:-1}
guest=${GUEST_DIR:-}
if [ -z "$guest" ]; then
  guest=build/dev/tests/realport/guest
  [ -d "$guest" ] || guest=$build/tests/realport/guest
fi
flash=$build/cli/selkin-flash
sim=$build/sim/selkin-radio-sim
work=$(mktemp -d)
radio=
cleanup() {
  [ -n "$radio" ] && kill "$radio" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

echo "tree: $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- || echo +changes)"
"$build/bench/flash_bench" --rate 115200 --no-unpaced >"$work/pty.txt"
read -r limit pty_wall pty_sent pty_recv < <(awk '$2 == "paced" {print $8, $9, $4, $5}' "$work/pty.txt")
[ -n "$limit" ] || { cat "$work/pty.txt"; echo "flash_bench gave no paced row" >&2; exit 1; }

# The update's seconds and bytes from a --json record.
end_of() {
  /usr/bin/python3 -c '
import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    if e["event"] == "end":
        print("%.3f %d %d" % (e["seconds"], e["bytesSent"], e["bytesReceived"]))' "$1"
}

row() {  # NAME SECONDS SENT RECEIVED
  local same="yes"
  [ "$3" = "$pty_sent" ] && [ "$4" = "$pty_recv" ] || same="NO: $3 / $4 bytes"
  printf '%-18s %9.3f %9.3f %7.3f   %s\n' "$1" "$2" "$limit" \
    "$(/usr/bin/python3 -c "print($2 / $limit)")" "$same"
}

declare -A updates
printf '%-18s %9s %9s %7s   %s\n' "path" "update s" "limit s" "ratio" "same bytes"
row "pty (flash_bench)" "$pty_wall" "$pty_sent" "$pty_recv"

"$sim" --pace --once >"$work/radio.out" 2>"$work/radio.err" &
radio=$!
until [ -s "$work/radio.out" ]; do sleep 0.05; done
"$flash" --port "$(head -1 "$work/radio.out")" --rate 115200 --yes --json \
  >"$work/pty.json" 2>/dev/null
wait "$radio"
radio=
read -r seconds sent recv < <(end_of "$work/pty.json")
row "pty selkin-flash" "$seconds" "$sent" "$recv"

for ((run = 1; run <= runs; run++)); do
  for scenario in bench_8250 bench_8250_fifo8 bench_ftdi; do
    if ! /usr/bin/python3 tests/realport/realport.py --build-dir "$build" --guest-dir "$guest" \
      --bound 300 "$scenario" >"$work/$scenario.log" 2>&1; then
      cat "$work/$scenario.log"
      echo "the guest run $scenario failed" >&2
      exit 1
    fi
    read -r seconds sent recv < <(end_of "$build/tests/realport/runs/$scenario/share/update.json")
    case $scenario in
      bench_8250) name="8250" ;;
      bench_8250_fifo8) name="8250, FIFO 8" ;;
      bench_ftdi) name="FTDI" ;;
    esac
    row "$name" "$seconds" "$sent" "$recv"
    updates[$scenario]="${updates[$scenario]:-} $seconds"
  done
done

# The cable check's prediction for each guest path, against the updates above.
prediction_of() {
  /usr/bin/python3 -c '
import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    if e["event"] == "prediction":
        fifo = e["receiveFifoSeconds"]
        print("%.3f %.3f %.3f %.3f %s" % (e["seconds"], e["lineSeconds"], e["pauseSeconds"],
              e["turnSeconds"], "-" if fifo is None else "%.3f" % fifo))' "$1"
}
echo
printf '%-18s %11s %37s %15s %9s\n' "path" "predicted s" "(line + pauses + turns; FIFO share)" \
  "update s (mean)" "pred/upd"
for ((run = 1; run <= runs; run++)); do
  for scenario in bench_check_8250 bench_check_8250_fifo8 bench_check_ftdi; do
    if ! /usr/bin/python3 tests/realport/realport.py --build-dir "$build" --guest-dir "$guest" \
      --bound 200 "$scenario" >"$work/$scenario.log" 2>&1; then
      cat "$work/$scenario.log"
      echo "the guest run $scenario failed" >&2
      exit 1
    fi
    read -r predicted line pauses turns fifo < <(prediction_of \
      "$build/tests/realport/runs/$scenario/share/check.json")
    update=${scenario/bench_check_/bench_}
    case $scenario in
      bench_check_8250) name="8250" ;;
      bench_check_8250_fifo8) name="8250, FIFO 8" ;;
      bench_check_ftdi) name="FTDI" ;;
    esac
    mean=$(/usr/bin/python3 -c 'import sys; v = [float(x) for x in sys.argv[1:]]; print("%.3f" % (sum(v) / len(v)))' ${updates[$update]})
    printf '%-18s %11.3f %37s %15s %9.3f\n' "$name" "$predicted" \
      "($line + $pauses + $turns; $fifo)" "$mean" \
      "$(/usr/bin/python3 -c "print($predicted / $mean)")"
  done
done
