# A build of stand-in images refuses a real serial port unless told
# --allow-standin-data: exit 1, and not a byte on the line (the host asks each
# radio what it received).
wait_device /dev/ttyUSB0
for p in ttyS1 ttyUSB0; do
  flash standin-$p 60 --port /dev/$p --yes
  expect_eq "exit status on $p" "$STATUS" 1
  expect_grep "the refusal on $p says why" "$RESULTS/standin-$p.err" "stand-in"
  ask_host "radio $p" > "$RESULTS/radio-$p"
  expect_grep "the radio on $p received nothing" "$RESULTS/radio-$p" ": 0 bytes in, 0 out"
done
