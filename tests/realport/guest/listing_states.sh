# What the serial layer's survey tells of every port, each in another state:
#   ttyS0   the kernel console
#   ttyS1   a login: getty holds it as its controlling terminal
#   ttyS2   busy: a program ("portholder") holds it open
#   ttyS3   busy: a live process's UUCP lock file names it
#   ttyUSB0 free (a radio behind it), also known by a /dev/serial/by-id link
# and, for a user in dialout, a root-only node (ttyS2): not permitted.
# The survey and the window's discovery open none of the first four; the
# window offers the free port alone, and nothing reaches the radio.
SURVEY="$REALPORT_BUILD/tests/realport/realport-survey"
wait_device /dev/ttyUSB0
mkdir -p /dev/serial/by-id
ln -s ../../ttyUSB0 /dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_1-0000:00:04.0-4.1-if00-port0

# Busybox's getty, under its own name: the serial layer finds the holder's
# name where the kernel keeps it (comm), which is the program file's.
ln -s /bin/busybox $SCRATCH/getty
setsid $SCRATCH/getty 9600 ttyS1 &
getty=$!
"$TOOL" hold /dev/ttyS2 "$RESULTS/holder" &
holder=$!
sleep 600 &
locker=$!
"$TOOL" lock /dev/ttyS3 $locker
while [ ! -e "$RESULTS/holder" ]; do sleep 0.05; done
# Until getty has made ttyS1 its controlling terminal.
tries=0
until [ "$(cut -d' ' -f7 /proc/$getty/stat 2>/dev/null)" = "$(( (4 << 8) | 65 ))" ] || [ $tries -gt 100 ]; do
  tries=$((tries + 1)); sleep 0.1
done
echo "   getty $getty, portholder $holder, lock of $locker"

"$TOOL" watch-opens "$RESULTS/watching" /dev/ttyS0 /dev/ttyS1 /dev/ttyS2 /dev/ttyS3 \
  > "$RESULTS/opens" &
watcher=$!
while [ ! -e "$RESULTS/watching" ]; do sleep 0.05; done

say "the survey, as root"
timeout 60 "$SURVEY" > "$RESULTS/survey-root" 2>&1
sed 's/^/    | /' "$RESULTS/survey-root"
expect_grep "ttyS0 is the console" "$RESULTS/survey-root" "^/dev/ttyS0 COM1 console "
expect_grep "getty's login on ttyS1" "$RESULTS/survey-root" "^/dev/ttyS1 COM2 login $getty getty "
expect_grep "portholder holds ttyS2" "$RESULTS/survey-root" "^/dev/ttyS2 COM3 busy $holder portholder - "
expect_grep "sleep's lock file on ttyS3" "$RESULTS/survey-root" "^/dev/ttyS3 COM4 busy $locker sleep lockfile "
expect_grep "ttyUSB0 is free, with its rates and its by-id name" "$RESULTS/survey-root" \
  "^/dev/ttyUSB0 COM5 free 0 - - 0x[0-9a-f]* /dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_1-0000:00:04.0-4.1-if00-port0$"

say "the window's discovery"
timeout 60 "$SURVEY" --window > "$RESULTS/window" 2>&1
expect_eq "the window offers the free port alone" "$(cat "$RESULTS/window")" "COM5"

kill -TERM $watcher; wait $watcher
expect_eq "opens of the console, the login's and the held ports" "$(cat "$RESULTS/opens" | tr '\n' ' ')" \
  "/dev/ttyS0=0 /dev/ttyS1=0 /dev/ttyS2=0 /dev/ttyS3=0 "

say "the survey, as a member of dialout"
GID=$(dialout_gid)
chgrp "$GID" /dev/ttyUSB0 && chmod 660 /dev/ttyUSB0
cp "$SURVEY" $SCRATCH/realport-survey && chmod 755 $SCRATCH/realport-survey
timeout 60 setpriv --reuid=4242 --regid=4242 --groups="$GID" $SCRATCH/realport-survey \
  > "$RESULTS/survey-user" 2>&1
sed 's/^/    | /' "$RESULTS/survey-user"
expect_grep "ttyS0 is the console" "$RESULTS/survey-user" "^/dev/ttyS0 COM1 console "
expect_grep "getty's login on ttyS1" "$RESULTS/survey-user" "^/dev/ttyS1 COM2 login $getty getty "
expect_grep "root's ttyS2 is not permitted" "$RESULTS/survey-user" "^/dev/ttyS2 COM3 not-permitted "
expect_grep "sleep's lock file on ttyS3" "$RESULTS/survey-user" "^/dev/ttyS3 COM4 busy $locker sleep lockfile "
expect_grep "ttyUSB0 is free" "$RESULTS/survey-user" "^/dev/ttyUSB0 COM5 free "
# REALPORT-LATER: once the command line lists the states, `selkin-flash --list
# --json` is checked here against the same set-up.

ask_host "radio ttyUSB0" > "$RESULTS/radio"
expect_grep "the survey sent nothing to the radio" "$RESULTS/radio" ": 0 bytes in, 0 out"
kill $holder $locker $getty 2>/dev/null
