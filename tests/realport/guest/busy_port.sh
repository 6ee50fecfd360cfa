# A port another program holds, or that a live process has locked with a UUCP
# lock file, is busy: the update does not start (144, "busy") and sends
# nothing. A lock file whose process is gone is no lock: the update runs (the
# radio here answers the device selection with error 0x42, which ends it with
# 66 once it got that far).
PORT=/dev/ttyS1

say "a program holds the port (open, flock)"
"$TOOL" hold $PORT "$RESULTS/holder" --flock &
holder=$!
while [ ! -e "$RESULTS/holder" ]; do sleep 0.05; done
flash held 60 --port $PORT --yes --allow-standin-data
expect_eq "exit status while a program holds the port" "$STATUS" 144
expect_grep "the reason is that the port is busy" "$RESULTS/held.err" "busy"
kill $holder; wait $holder 2>/dev/null

say "a live process's lock file, ASCII"
sleep 600 &
locker=$!
"$TOOL" lock $PORT $locker
flash locked 60 --port $PORT --yes --allow-standin-data
expect_eq "exit status with a live process's lock file" "$STATUS" 144
expect_grep "the reason is that the port is busy" "$RESULTS/locked.err" "busy"

say "a live process's lock file, binary"
"$TOOL" lock $PORT $locker --binary
flash locked-binary 60 --port $PORT --yes --allow-standin-data
expect_eq "exit status with a binary lock file" "$STATUS" 144
kill $locker; wait $locker 2>/dev/null

ask_host "radio ttyS1" > "$RESULTS/radio-before"
expect_grep "nothing was sent to a busy port" "$RESULTS/radio-before" ": 0 bytes in, 0 out"

say "a stale lock file"
sh -c 'exit 0' &
gone=$!
wait $gone
"$TOOL" lock $PORT $gone
flash stale 90 --port $PORT --yes --allow-standin-data
expect_eq "exit status with a stale lock file (the radio's error 0x42)" "$STATUS" 66
rm -f /run/lock/LCK..ttyS1
