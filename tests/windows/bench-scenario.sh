#!/bin/bash
# The Windows selkin-flash.exe under Wine updating four simulated radios at
# once: one selkin-radio-sim serves four pseudo-terminals, and the links that
# the prefix maps COM1 to COM4 to are pointed at them.
#
# Usage: bench-scenario.sh --radio PATH --link COM1-LINK [--radio-arg ARG]...
#                          --status N [--expect TEXT]... -- COMMAND...
set -u
radio= link= status=
radio_args=() expects=()
while [ $# -gt 0 ]; do
  case "$1" in
    --radio) radio=$2; shift 2 ;;
    --link) link=$2; shift 2 ;;
    --radio-arg) radio_args+=("$2"); shift 2 ;;
    --status) status=$2; shift 2 ;;
    --expect) expects+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "bench-scenario: unknown option $1" >&2; exit 2 ;;
  esac
done
folder=$(dirname "$link")
links=("$link" "$folder/com2" "$folder/com3" "$folder/com4")

work=$(mktemp -d)
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
  fi
  # COM2 to COM4 lead nowhere again, as the other scenarios expect.
  for n in 2 3 4; do ln -sfn /dev/null "$folder/com$n"; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- program output"; cat "$work/out"
  echo "--- radios"; cat "$work/radio.err"
  exit 1
}

"$radio" --count 4 --once "${radio_args[@]}" >"$work/radio.out" 2>"$work/radio.err" &
sim_pid=$!
for _ in $(seq 100); do
  [ "$(wc -l <"$work/radio.out")" -ge 4 ] && break
  sleep 0.05
done
mapfile -t devices <"$work/radio.out"
[ "${#devices[@]}" -eq 4 ] || fail "the simulated radios did not start"
for i in 0 1 2 3; do ln -sfn "${devices[$i]}" "${links[$i]}"; done

timeout -s KILL 300 "$@" >"$work/out" 2>&1 </dev/null
got=$?
[ "$got" = "$status" ] || fail "exit status $got, wanted $status"
for text in "${expects[@]}"; do
  grep -qF -- "$text" "$work/out" || fail "no '$text' in the output"
done
# With --once the radios end once every one has had its session.
for _ in $(seq 200); do
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.05
done
echo "ok: exit status $got"
cat "$work/out" "$work/radio.err"
