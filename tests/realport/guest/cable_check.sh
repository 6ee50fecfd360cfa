# The cable check through each driver against a looped cable: every rate
# passes, the check tells how long an update will take, and the port is left
# exactly as it was (the check is a look, not an update).
wait_device /dev/ttyUSB0
for p in ttyUSB0 ttyS1; do
  port_state /dev/$p > "$RESULTS/$p.before"
  flash cable-$p 120 --check-cable --port /dev/$p
  expect_eq "exit status of the cable check on $p" "$STATUS" 0
  expect_grep "the check on $p predicts the update's time" "$RESULTS/cable-$p.out" "update"
  port_state /dev/$p > "$RESULTS/$p.after"
  expect_same_state "$p after the cable check" "$RESULTS/$p.before" "$RESULTS/$p.after"
done
