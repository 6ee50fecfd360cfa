#!/bin/bash
# One run of the Windows selkin-flash.exe under Wine against the Linux
# simulated radio, whose pseudo-terminal the COM1 link is pointed at.
#
# Usage: flash-scenario.sh [OPTION]... -- COMMAND...
#   --radio PATH         selkin-radio-sim (built for this machine)
#   --link PATH          the link that the Wine prefix maps COM1 to
#   --radio-arg ARG      passed to the radio (repeatable)
#   --status N           the exit status the run must end with
#   --expect TEXT        must appear in the program's output (repeatable)
#   --radio-says TEXT    must appear in the radio's session summary
#   --interrupt-at TEXT  Ctrl-C (SIGINT, which Wine hands to the console
#                        control handler) once TEXT has been printed
#   --vanish-at TEXT     kill the radio (its pseudo-terminal hangs up) once
#                        TEXT has been printed
#   --within SECONDS     the run must end within this (default 120): nothing hangs
#   --keep-record NAME   the program's standard output is its --json record:
#                        kept as NAME.jsonl in $SELKIN_TEST_RECORDS for the
#                        suite's schema check (standard error alone is the output)
# COMMAND runs selkin-flash.exe (through the build's Wine wrapper).
set -u
. "$(dirname "$0")/sim-on-com1.sh"

radio= link= status= interrupt_at= vanish_at= within=120 radio_says= keep_record=
radio_args=() expects=()
while [ $# -gt 0 ]; do
  case "$1" in
    --radio) radio=$2; shift 2 ;;
    --link) link=$2; shift 2 ;;
    --radio-arg) radio_args+=("$2"); shift 2 ;;
    --status) status=$2; shift 2 ;;
    --expect) expects+=("$2"); shift 2 ;;
    --radio-says) radio_says=$2; shift 2 ;;
    --interrupt-at) interrupt_at=$2; shift 2 ;;
    --vanish-at) vanish_at=$2; shift 2 ;;
    --within) within=$2; shift 2 ;;
    --keep-record) keep_record=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "flash-scenario: unknown option $1" >&2; exit 2 ;;
  esac
done

work=$(mktemp -d)
flash_pid=
cleanup() {
  [ -n "$flash_pid" ] && kill -KILL "$flash_pid" 2>/dev/null
  sim_on_com1_stop
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- program output"; cat "$work/out"
  echo "--- radio"; cat "$work/radio.err" 2>/dev/null
  exit 1
}

# Waits (without a fixed guess) until the program has printed $1.
wait_for_output() {
  while ! grep -qF -- "$1" "$work/out"; do
    kill -0 "$flash_pid" 2>/dev/null || return 1
    sleep 0.05
  done
}

sim_on_com1_start "$radio" "$link" "$work" --once "${radio_args[@]}" ||
  fail "the simulated radio did not start"

start=$(date +%s%N)
# timeout passes a SIGINT on to the program.
if [ -n "$keep_record" ]; then
  mkdir -p "${SELKIN_TEST_RECORDS:?}"
  record="$SELKIN_TEST_RECORDS/$keep_record.jsonl"
  timeout -s KILL "$within" "$@" >"$record" 2>"$work/out" </dev/null &
else
  timeout -s KILL "$within" "$@" >"$work/out" 2>&1 </dev/null &
fi
flash_pid=$!

if [ -n "$interrupt_at" ]; then
  wait_for_output "$interrupt_at" && kill -INT "$flash_pid"
fi
if [ -n "$vanish_at" ]; then
  wait_for_output "$vanish_at" && kill -KILL "$sim_pid"
fi

wait "$flash_pid"
got=$?
flash_pid=
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
elapsed="$((elapsed_ms / 1000)).$(printf %03d $((elapsed_ms % 1000)))"

[ "$got" = "$status" ] || fail "exit status $got after ${elapsed}s, wanted $status"
for text in "${expects[@]}"; do
  grep -qF -- "$text" "$work/out" ${record:+"$record"} || fail "no '$text' in the output"
done
if [ -n "$radio_says" ]; then
  # With --once the radio ends after the session, once the program has
  # closed the port.
  for _ in $(seq 100); do
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.05
  done
  grep -qF -- "$radio_says" "$work/radio.err" || fail "the radio did not say '$radio_says'"
fi
echo "ok: exit status $got after ${elapsed}s"
cat "$work/out"
cat "$work/radio.err"
