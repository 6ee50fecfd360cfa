# The FTDI adapter pulled out mid-update (QEMU's monitor takes the device
# away): the update ends promptly with the communication error (153), says
# the adapter was disconnected and how to go on once it is back, and gives the
# port up, so that the adapter, plugged in again, is ttyUSB0 once more. The
# radio paces the line, so that the pull lands well inside the programming
# pass.
wait_device /dev/ttyUSB0
say "selkin-flash --port /dev/ttyUSB0 --yes --allow-standin-data, pulled after 15 s"
timeout -k 5 120 "$FLASH" --port /dev/ttyUSB0 --yes --allow-standin-data \
  > "$RESULTS/update.out" 2> "$RESULTS/update.err" < /dev/null &
flasher=$!
sleep 15
if kill -0 $flasher 2>/dev/null; then pass "the update is still running when the adapter goes"; else
  fail "the update ended before the adapter was pulled"
fi
ask_host "device_del ftdi"
pulled=$(date +%s)
# Bounded: a run that does not notice the pull would go on for a minute.
waited=0
while kill -0 $flasher 2>/dev/null && [ $waited -lt 200 ]; do sleep 0.1; waited=$((waited + 1)); done
if kill -0 $flasher 2>/dev/null; then
  fail "selkin-flash still runs 20 s after the adapter went away"
fi
wait $flasher
STATUS=$?
echo "   exit status $STATUS, $(( $(date +%s) - pulled )) s after the pull"
sed 's/^/    err| /' "$RESULTS/update.err" | tail -n 12
expect_eq "exit status after the pull" "$STATUS" 153
# The engine's account of the failure names the device's going.
expect_grep "the failure says the device went away" "$RESULTS/update.err" "went away"
# The window's words for the code stay; the advice says the adapter was
# disconnected, and how the radio is updated again once it is back.
expect_grep "the message stays the window's" "$RESULTS/update.err" "^The communication error occurred.$"
expect_grep "the advice says the adapter was disconnected" "$RESULTS/update.err" \
  "^The serial adapter was disconnected: plug it in again and check that its port is back (selkin-flash --list).$"
expect_grep "how the radio is updated again" "$RESULTS/update.err" \
  "^A radio whose update failed can be updated again: power it off, leave the switch S201 ON, power it on, and update it again.$"
expect_no_grep "no cable advice" "$RESULTS/update.err" "RS-232C cable"
expect_no_grep "no rate advice" "$RESULTS/update.err" "--rate"

if [ -e /dev/ttyUSB0 ]; then fail "/dev/ttyUSB0 is still there after the pull"; fi
ask_host "device_add usb-serial,id=ftdi2,bus=xhci.0,chardev=ftdi1"
wait_device /dev/ttyUSB0 && pass "the adapter plugged in again is ttyUSB0: the old port was given up"
if port_state /dev/ttyUSB0 > "$RESULTS/replugged.state"; then pass "the new ttyUSB0 opens"; else
  fail "the new ttyUSB0 does not open"
fi
