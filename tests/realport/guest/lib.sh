# What every realport scenario uses inside the guest (sourced by run.sh, in
# the host's root, chrooted; /run/results is the run's shared folder and
# /run/scratch the guest's own room for files).
# A check that fails is counted and said; `finish` ends the scenario with
# status 1 when any did, so one run tells every fault it met.

FLASH="$REALPORT_BUILD/cli/selkin-flash"
TOOL="$REALPORT_BUILD/tests/realport/realport-tool"
RESULTS=/run/results
SCRATCH=/run/scratch
FAILURES=0
STEP=0

say() { echo "== $*"; }

fail() {
  FAILURES=$((FAILURES + 1))
  echo "FAIL: $*"
}

pass() { echo "ok: $*"; }

finish() {
  if [ "$FAILURES" -gt 0 ]; then
    # What the drivers counted (bytes each way, line errors), for a failure
    # that the programs' own accounts do not explain.
    echo "--- /proc/tty/driver/serial and usbserial:"
    cat /proc/tty/driver/serial /proc/tty/driver/usbserial 2>/dev/null | sed 's/^/    | /'
    echo "--- the kernel's last messages:"
    dmesg 2>/dev/null | tail -n 15 | sed 's/^/    | /'
    echo "$FAILURES check(s) failed"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

# expect_eq WHAT GOT WANT
expect_eq() {
  if [ "$2" = "$3" ]; then pass "$1: $2"; else fail "$1: got '$2', want '$3'"; fi
}

# expect_grep WHAT FILE PATTERN: the file holds a line matching the pattern.
expect_grep() {
  if grep -q -e "$3" "$2"; then pass "$1"; else
    fail "$1: no line of $2 matches '$3'"
    sed 's/^/    | /' "$2"
  fi
}

expect_no_grep() {
  if grep -q -e "$3" "$2"; then
    fail "$1: $2 has a line matching '$3'"
    sed 's/^/    | /' "$2"
  else pass "$1"; fi
}

# expect_lines WHAT FILE LINE...: the file holds the lines, one after the other.
expect_lines() {
  what=$1 file=$2
  shift 2
  for at in $(grep -n -x -F -e "$1" "$file" | cut -d: -f1); do
    line=$at
    for want in "$@"; do
      [ "$(sed -n "${line}p" "$file")" = "$want" ] || continue 2
      line=$((line + 1))
    done
    pass "$what"
    return
  done
  fail "$what: $file has not these lines"
  printf '    want| %s\n' "$@"
  sed 's/^/    | /' "$file"
}

# expect_event WHAT FILE DEVICE TEXT...: the record's event for DEVICE
# ("device":"DEVICE") holds every TEXT as it is.
expect_event() {
  what=$1 file=$2 device=$3
  shift 3
  line=$(grep -F "\"device\":\"$device\"" "$file" | head -n 1)
  for text in "$@"; do
    case "$line" in
      *"$text"*) ;;
      *)
        fail "$what: no '$text' in the event of $device"
        echo "    | $line"
        return
        ;;
    esac
  done
  pass "$what"
}

# flash NAME SECONDS ARGS...: runs selkin-flash, bounded; its output goes to
# $RESULTS/NAME.out and .err, its exit status to $STATUS. A run that outlives
# its bound is killed and fails the scenario, with its output.
flash() {
  name=$1 bound=$2
  shift 2
  say "selkin-flash $*"
  start=$(date +%s)
  timeout -k 5 "$bound" "$FLASH" "$@" > "$RESULTS/$name.out" 2> "$RESULTS/$name.err" < /dev/null
  STATUS=$?
  ELAPSED=$(( $(date +%s) - start ))
  echo "   exit status $STATUS after ${ELAPSED} s"
  if [ "$STATUS" -eq 124 ] || [ "$STATUS" -eq 137 ]; then
    fail "selkin-flash $* did not end within $bound s"
  fi
  sed 's/^/    err| /' "$RESULTS/$name.err" | tail -n 12
}

# The port's state as realport-tool reads it: termios, the serial flags and
# the sysfs attributes the tool may change, one "key=value" a line.
port_state() { "$TOOL" state "$1"; }

# expect_same_state WHAT BEFORE_FILE AFTER_FILE [KEY...]: the keys (all when
# none are named) are the same in both.
expect_same_state() {
  what=$1 before=$2 after=$3
  shift 3
  if [ $# -eq 0 ]; then
    if cmp -s "$before" "$after"; then pass "$what: the port is as it was"; else
      fail "$what: the port was changed"
      diff "$before" "$after" | sed 's/^/    | /'
    fi
    return
  fi
  for key in "$@"; do
    b=$(grep "^$key=" "$before")
    a=$(grep "^$key=" "$after")
    if [ "$b" = "$a" ]; then pass "$what: $key unchanged (${b#*=})"; else
      fail "$what: $key was '${b#*=}', is '${a#*=}'"
    fi
  done
}

state_value() { grep "^$2=" "$1" | cut -d= -f2-; }

# wait_device PATH [SECONDS]: an adapter is enumerated some time after boot.
wait_device() {
  tries=0
  while [ ! -e "$1" ]; do
    tries=$((tries + 1))
    if [ $tries -gt $(( ${2:-20} * 10 )) ]; then
      fail "$1 did not appear"
      return 1
    fi
    sleep 0.1
  done
}

# ask_host COMMAND: the host runs COMMAND once, a QEMU monitor command or
# "radio PORT" (that radio's account so far); its reply is printed. A reply
# that is an error fails the scenario (here and on the host), unless COMMAND
# begins with "expect-error ": then a reply that is none does.
ask_host() {
  STEP=$((STEP + 1))
  f="$RESULTS/request-$STEP"
  # Written under another name first: the host takes only request-N, whole.
  echo "$*" > "$f.tmp" && mv "$f.tmp" "$f"
  tries=0
  while [ ! -e "$f.done" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 300 ]; then fail "the host did not run '$*'"; return 1; fi
    sleep 0.1
  done
  refused='^Error:\|^unknown command'
  case "$*" in
    "expect-error "*) grep -q "$refused" "$f.done" || fail "the host's '$*' did not fail" ;;
    *) ! grep -q "$refused" "$f.done" || fail "the host's '$*' failed: $(cat "$f.done")" ;;
  esac
  cat "$f.done"
}

# The guest has no udev: a group's access to a port is set by hand.
dialout_gid() { getent group dialout | cut -d: -f3; }

# The port a bench scenario measures, by the end of its name: the 8250 (ttyS1)
# as root; the 8250 as a member of dialout, who may not set its receive FIFO
# trigger, so that it stays at the UART's 8 (_fifo8); or the FTDI adapter
# (_ftdi). Sets PORT, and for the member of dialout FLASH to a copy that user
# may run and `as` to the command that runs it as them.
bench_port() {
  as=""
  case "$1" in
    *_8250) PORT=/dev/ttyS1 ;;
    *_8250_fifo8)
      PORT=/dev/ttyS1
      GID=$(dialout_gid)
      chgrp "$GID" $PORT && chmod 660 $PORT
      cp "$FLASH" $SCRATCH/selkin-flash && chmod 755 $SCRATCH/selkin-flash
      FLASH=$SCRATCH/selkin-flash
      as="setpriv --reuid=4242 --regid=4242 --groups=$GID"
      ;;
    *_ftdi) PORT=/dev/ttyUSB0 ;;
  esac
}
