# Without udev the nodes are root's alone; made as a udev rule would make
# them: the port's node and its receive FIFO trigger for the dialout group.
# A member of dialout (here uid 4242) can update, and the trigger is put back
# afterwards; a user in no such group (uid 4243) may not open the port: 144,
# "not permitted".
PORT=/dev/ttyS1
GID=$(dialout_gid)
chgrp "$GID" $PORT && chmod 660 $PORT
chgrp "$GID" /sys/class/tty/ttyS1/rx_trig_bytes && chmod 664 /sys/class/tty/ttyS1/rx_trig_bytes
# Any user may run the programs from here, wherever the build tree is.
cp "$FLASH" $SCRATCH/selkin-flash && chmod 755 $SCRATCH/selkin-flash
FLASH=$SCRATCH/selkin-flash
port_state $PORT > "$RESULTS/before.state"

say "a user without access"
FLASH_AS="setpriv --reuid=4243 --regid=4243 --clear-groups"
say "selkin-flash --port $PORT --yes --allow-standin-data, as uid 4243"
timeout -k 5 60 $FLASH_AS "$FLASH" --port $PORT --yes --allow-standin-data \
  > "$RESULTS/denied.out" 2> "$RESULTS/denied.err" < /dev/null
STATUS=$?
sed 's/^/    err| /' "$RESULTS/denied.err"
expect_eq "exit status for a user without access" "$STATUS" 144
expect_grep "the reason is that the user is not permitted" "$RESULTS/denied.err" "not permitted"

say "a member of dialout"
# The trigger as the update sets it, sampled while it runs.
( while :; do cat /sys/class/tty/ttyS1/rx_trig_bytes; sleep 1; done ) > "$RESULTS/trigger-samples" &
sampler=$!
say "selkin-flash --port $PORT --yes --allow-standin-data, as uid 4242 in dialout"
timeout -k 5 200 setpriv --reuid=4242 --regid=4242 --groups="$GID" "$FLASH" --port $PORT --yes \
  --allow-standin-data > "$RESULTS/update.out" 2> "$RESULTS/update.err" < /dev/null
STATUS=$?
kill $sampler; wait $sampler 2>/dev/null
sed 's/^/    err| /' "$RESULTS/update.err" | tail -n 12
expect_eq "exit status for a member of dialout" "$STATUS" 0
expect_grep "the update set the receive FIFO's trigger to 1" "$RESULTS/trigger-samples" "^1$"
port_state $PORT > "$RESULTS/after.state"
expect_same_state "after the update" "$RESULTS/before.state" "$RESULTS/after.state" \
  serial.flags rx_trig_bytes
