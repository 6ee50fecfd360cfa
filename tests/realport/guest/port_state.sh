# What each kind of open leaves of a port: the listing, the stand-in probe and
# the cable check put everything back exactly (termios, the serial flags, the
# latency timer, the receive FIFO's trigger); an update keeps the line
# settings it made and gives back the rest. The kernel console (ttyS0) is
# neither opened nor changed by the listing.
# ttyS1: a radio; ttyUSB0: a looped cable.
wait_device /dev/ttyUSB0
for p in ttyS0 ttyS1 ttyUSB0; do port_state /dev/$p > "$RESULTS/$p.before"; done

say "the listing"
"$TOOL" watch-opens "$RESULTS/watching" /dev/ttyS0 > "$RESULTS/console-opens" &
watcher=$!
while [ ! -e "$RESULTS/watching" ]; do sleep 0.05; done
flash list 60 --list
expect_eq "exit status of --list" "$STATUS" 0
kill -TERM $watcher; wait $watcher
expect_eq "opens of the console port by --list" "$(cat "$RESULTS/console-opens")" "/dev/ttyS0=0"
for p in ttyS0 ttyS1 ttyUSB0; do
  port_state /dev/$p > "$RESULTS/$p.listed"
  expect_same_state "$p after --list" "$RESULTS/$p.before" "$RESULTS/$p.listed"
done

say "the stand-in probe"
for p in ttyS1 ttyUSB0; do
  flash standin-$p 60 --port /dev/$p --yes
  expect_eq "exit status of the stand-in refusal on $p" "$STATUS" 1
  port_state /dev/$p > "$RESULTS/$p.probed"
  expect_same_state "$p after the stand-in probe" "$RESULTS/$p.before" "$RESULTS/$p.probed"
done

say "the cable check"
flash cable 120 --check-cable --port /dev/ttyUSB0
expect_eq "exit status of the cable check" "$STATUS" 0
port_state /dev/ttyUSB0 > "$RESULTS/ttyUSB0.checked"
expect_same_state "ttyUSB0 after the cable check" "$RESULTS/ttyUSB0.before" "$RESULTS/ttyUSB0.checked"

say "an update"
flash update 200 --port /dev/ttyS1 --yes --allow-standin-data
expect_eq "exit status of the update" "$STATUS" 0
port_state /dev/ttyS1 > "$RESULTS/ttyS1.updated"
expect_same_state "ttyS1 after the update" "$RESULTS/ttyS1.before" "$RESULTS/ttyS1.updated" \
  serial.flags rx_trig_bytes
expect_eq "the line stays at the update's last rate" \
  "$(state_value "$RESULTS/ttyS1.updated" termios.speed)" "115200/115200"
port_state /dev/ttyS0 > "$RESULTS/ttyS0.after"
expect_same_state "the console port after it all" "$RESULTS/ttyS0.before" "$RESULTS/ttyS0.after"
