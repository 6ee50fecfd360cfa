# The cable check through each driver against a looped cable: every rate
# passes, the check times the turns at the link-up's rate (9600) as well as
# at the fastest, tells how long an update will take, and the port is left
# exactly as it was (the check is a look, not an update). Through the 8250 as
# root it lowers the receive FIFO's trigger for its turns, as the update
# will; as a member of dialout without the package's udev rule, who may not
# lower it, it says what the FIFO costs and how to lower it.
wait_device /dev/ttyUSB0
for p in ttyUSB0 ttyS1; do
  port_state /dev/$p > "$RESULTS/$p.before"
  flash cable-$p 120 --check-cable --port /dev/$p
  sed 's/^/    out| /' "$RESULTS/cable-$p.out"
  expect_eq "exit status of the cable check on $p" "$STATUS" 0
  expect_grep "the check on $p predicts the update's time" "$RESULTS/cable-$p.out" "^  update at 115200 (link-up at 9600): about "
  expect_grep "the check on $p times the link-up's turns" "$RESULTS/cable-$p.out" \
    "^  turnaround at 9600 (the link-up), out and back: 1 byte [0-9.]* ms (min [0-9.]*)$"
  port_state /dev/$p > "$RESULTS/$p.after"
  expect_same_state "$p after the cable check" "$RESULTS/$p.before" "$RESULTS/$p.after"
done
expect_no_grep "an adapter has no receive FIFO trigger" "$RESULTS/cable-ttyUSB0.out" "FIFO"
expect_grep "as root the check lowers the 8250's trigger for its turns" "$RESULTS/cable-ttyS1.out" \
  "^  receive FIFO trigger: 8 bytes, lowered to 1 for the check, as an update lowers it$"
expect_no_grep "and tells no FIFO cost" "$RESULTS/cable-ttyS1.out" "holding back"

say "the cable check through the 8250 as a member of dialout, without the udev rule"
GID=$(dialout_gid)
chgrp "$GID" /dev/ttyS1 && chmod 660 /dev/ttyS1
cp "$FLASH" $SCRATCH/selkin-flash && chmod 755 $SCRATCH/selkin-flash
timeout -k 5 120 setpriv --reuid=4242 --regid=4242 --groups="$GID" $SCRATCH/selkin-flash \
  --check-cable --port /dev/ttyS1 --json > "$RESULTS/cable-user.json" 2> "$RESULTS/cable-user.err" \
  < /dev/null
STATUS=$?
sed 's/^/    err| /' "$RESULTS/cable-user.err"
expect_eq "exit status of the check as a member of dialout" "$STATUS" 0
expect_grep "the trigger stays, and the check says so" "$RESULTS/cable-user.err" \
  "^  receive FIFO trigger: 8 bytes, which you may not lower$"
expect_grep "the conclusion tells the FIFO's cost and how to lower it" "$RESULTS/cable-user.err" \
  "Of that, [0-9]* s is the UART's receive FIFO holding back each answer (its trigger is 8 bytes, and you may not lower it): lower it as root (echo 1 | sudo tee /sys/class/tty/ttyS1/rx_trig_bytes, until the next boot), or install the package's udev rule (60-selkin-update.rules), with which an update lowers it for a member of dialout.$"
expect_grep "the record's turnaround has the trigger" "$RESULTS/cable-user.json" \
  '"event":"turnaround",.*"linkRate":9600,.*"receiveTriggerBytes":8,"receiveTriggerLowered":false}'
expect_grep "the record's prediction has the FIFO's share" "$RESULTS/cable-user.json" \
  '"event":"prediction",.*"receiveFifoSeconds":[1-9][0-9]*\.[0-9]*}'
cp "$RESULTS/cable-user.json" "$RESULTS/record-cable-user.jsonl"
port_state /dev/ttyS1 > "$RESULTS/ttyS1.user"
expect_same_state "ttyS1 after the check as a member of dialout" "$RESULTS/ttyS1.before" \
  "$RESULTS/ttyS1.user" rx_trig_bytes termios.speed
