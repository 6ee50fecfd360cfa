# What the serial layer's survey tells of every port, each in another state:
#   ttyS0   the kernel console
#   ttyS1   a login: getty holds it as its controlling terminal
#   ttyS2   busy: a program ("portholder") holds it open
#   ttyS3   busy: a live process's UUCP lock file names it
#   ttyUSB0 free (a radio behind it), also known by a /dev/serial/by-id link
# and, for a user in dialout, a root-only node (ttyS2): not permitted.
# The survey, the window's discovery and `selkin-flash --list` open none of
# the first four; the window offers the free port alone, the listing and its
# record show every port with its state (as a user who may open none of them
# too, with why none is available), and nothing reaches the radio.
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

# The command line lists every port with its state, and the record says the same.
flash list-root 60 --list
expect_eq "exit status of --list with a free port" "$STATUS" 0
sed 's/^/    | /' "$RESULTS/list-root.out"
expect_lines "the console" "$RESULTS/list-root.out" "COM1  /dev/ttyS0 (serial)" \
  "      console: the kernel's console is on it; never probed"
expect_lines "getty's login" "$RESULTS/list-root.out" "COM2  /dev/ttyS1 (serial)" \
  "      login: getty (pid $getty) has it as its terminal; never probed" \
  "      To use it for the radio, stop the login first (sudo systemctl stop serial-getty@ttyS1)."
expect_lines "portholder's port, with its name and pid" "$RESULTS/list-root.out" \
  "COM3  /dev/ttyS2 (serial)" "      busy: portholder (pid $holder) has it open" \
  "      Close that program and try again."
expect_lines "the lock file's port" "$RESULTS/list-root.out" "COM4  /dev/ttyS3 (serial)" \
  "      busy: sleep (pid $locker) holds it by its lock file"
expect_lines "the free adapter, with its rates and its link" "$RESULTS/list-root.out" \
  "COM5  /dev/ttyUSB0 - QEMU USB SERIAL (ftdi_sio)" \
  "      free, rates: 115200 57600 38400 19200 9600 4800 2400" \
  "      also /dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_1-0000:00:04.0-4.1-if00-port0"
flash list-root-json 60 --list --json
expect_eq "exit status of --list --json" "$STATUS" 0
cp "$RESULTS/list-root-json.out" "$RESULTS/record-list-root.jsonl"
expect_event "the console's event" "$RESULTS/list-root-json.out" /dev/ttyS0 '"name":"COM1"' \
  '"state":"console"' '"holder":null'
expect_event "the login's event" "$RESULTS/list-root-json.out" /dev/ttyS1 '"state":"login"' \
  "\"holder\":{\"pid\":$getty,\"program\":\"getty\",\"viaLockFile\":false}"
expect_event "portholder's event" "$RESULTS/list-root-json.out" /dev/ttyS2 '"state":"busy"' \
  "\"holder\":{\"pid\":$holder,\"program\":\"portholder\",\"viaLockFile\":false}" \
  '"openFailure":null'
expect_event "the lock file's event" "$RESULTS/list-root-json.out" /dev/ttyS3 '"state":"busy"' \
  "\"holder\":{\"pid\":$locker,\"program\":\"sleep\",\"viaLockFile\":true}"
expect_event "the free adapter's event" "$RESULTS/list-root-json.out" /dev/ttyUSB0 '"state":"free"' \
  '"aliases":["/dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_1-0000:00:04.0-4.1-if00-port0"]' \
  '"rates":[115200,57600,38400,19200,9600,4800,2400]' '"latencyTimerMs":0'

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

say "the listing, as a user in no group, who may open none of the ports"
# ttyUSB0 belongs to dialout now: the dialout advice. ttyS2 is root's alone.
cp "$FLASH" $SCRATCH/selkin-flash && chmod 755 $SCRATCH/selkin-flash
LOCKED_OUT="setpriv --reuid=4243 --regid=4243 --clear-groups"
for form in text json; do
  json=""; [ $form = json ] && json=--json
  timeout -k 5 60 $LOCKED_OUT $SCRATCH/selkin-flash --list $json \
    > "$RESULTS/list-user-$form.out" 2> "$RESULTS/list-user-$form.err" < /dev/null
  expect_eq "exit status of --list ($form) without a usable port" "$?" 1
done
sed 's/^/    | /' "$RESULTS/list-user-text.out" "$RESULTS/list-user-text.err"
expect_lines "root's own port is not permitted" "$RESULTS/list-user-text.out" \
  "COM3  /dev/ttyS2 (serial)" "      not permitted: you may not open it (only root may)"
expect_lines "dialout's port is not permitted, with the dialout advice" \
  "$RESULTS/list-user-text.out" "COM5  /dev/ttyUSB0 - QEMU USB SERIAL (ftdi_sio)" \
  "      not permitted: you may not open it (only root and the dialout group may)" \
  "      Add your user to the dialout group (sudo usermod -aG dialout \$USER), then log out and in again."
expect_lines "the login and the lock are still seen" "$RESULTS/list-user-text.out" \
  "      login: getty (pid $getty) has it as its terminal; never probed"
expect_lines "why no port is available" "$RESULTS/list-user-text.err" \
  "There are no serial ports available." \
  "None of the 5 ports listed is free: 1 is busy, 2 you may not open, 1 is the kernel's console and 1 is a login's."
cp "$RESULTS/list-user-json.out" "$RESULTS/record-list-user.jsonl"
expect_event "the not permitted event" "$RESULTS/list-user-json.out" /dev/ttyUSB0 \
  '"state":"notPermitted"' '"openFailure":"notPermitted"' '"rates":[]' \
  '"advice":"Add your user to the dialout group (sudo usermod -aG dialout $USER), then log out and in again."'
expect_grep "the record's end says why" "$RESULTS/list-user-json.out" \
  '"event":"finish",.*"exitStatus":1,"reason":"noUsablePort","text":"There are no serial ports available. None of the 5 ports'

ask_host "radio ttyUSB0" > "$RESULTS/radio"
expect_grep "the survey sent nothing to the radio" "$RESULTS/radio" ": 0 bytes in, 0 out"
kill $holder $locker $getty 2>/dev/null
