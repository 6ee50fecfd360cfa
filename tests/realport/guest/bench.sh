# One paced update at 115200 for bench/realport_bench.sh: through the 8250
# (ttyS1) as root, who may set its receive FIFO trigger; through the 8250 as
# a member of dialout who may not (the trigger stays at the UART's 8); or
# through the FTDI adapter (ttyUSB0). The record (--json) goes to
# $RESULTS/update.json: its end event holds the update's time as the tool
# measured it and the bytes that crossed the line.
bench_port "$REALPORT_SCENARIO"
wait_device "$PORT"
say "trigger before: $(cat /sys/class/tty/${PORT#/dev/}/rx_trig_bytes 2>/dev/null || echo none)"
( while :; do cat /sys/class/tty/${PORT#/dev/}/rx_trig_bytes 2>/dev/null; sleep 5; done ) \
  > "$RESULTS/trigger-samples" &
sampler=$!
timeout -k 5 240 $as "$FLASH" --port $PORT --rate 115200 --yes --allow-standin-data --json \
  > "$RESULTS/update.json" 2> "$RESULTS/update.err" < /dev/null
STATUS=$?
kill $sampler
expect_eq "exit status of the update" "$STATUS" 0
say "trigger during the update: $(sort -u "$RESULTS/trigger-samples" | tr '\n' ' ')"
grep '"event":"end"' "$RESULTS/update.json"
