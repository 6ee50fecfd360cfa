# The Linux simulated radio behind the Wine prefix's COM1, for the scripts that
# run Windows programs against it. Sourced, not run.
#
# sim_on_com1_start RADIO LINK FOLDER [RADIO-ARGUMENT]...
#   Starts RADIO in the background with its output in FOLDER/radio.out (the
#   first line names its pseudo-terminal) and FOLDER/radio.err, waits for the
#   name and points LINK (what COM1 maps to) at it. The radio's process is
#   $sim_pid. Fails, saying nothing, when the radio names no pseudo-terminal
#   within 5 seconds: the caller tells why in its own way.
# sim_on_com1_stop
#   Ends that radio if it still runs, and reaps it.

sim_pid=

sim_on_com1_start() {
  local radio=$1 link=$2 folder=$3 device _
  shift 3
  "$radio" "$@" >"$folder/radio.out" 2>"$folder/radio.err" &
  sim_pid=$!
  for _ in $(seq 100); do
    [ -s "$folder/radio.out" ] && break
    sleep 0.05
  done
  device=$(head -n1 "$folder/radio.out")
  [ -n "$device" ] || return 1
  ln -sfn "$device" "$link"
}

sim_on_com1_stop() {
  [ -n "$sim_pid" ] || return 0
  kill "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  sim_pid=
  return 0
}
