# One cable check for bench/realport_bench.sh, against a looped cable that
# gives every byte its line time: through the 8250 (ttyS1) as root, who may
# set its receive FIFO trigger (the check lowers it, as the update does);
# through the 8250 as a member of dialout who may not (it stays at the UART's
# 8); or through the FTDI adapter (ttyUSB0). The record (--json) goes to
# $RESULTS/check.json: its prediction event holds the update's predicted time.
bench_port "$REALPORT_SCENARIO"
wait_device "$PORT"
timeout -k 5 120 $as "$FLASH" --check-cable --port $PORT --json \
  > "$RESULTS/check.json" 2> "$RESULTS/check.err" < /dev/null
STATUS=$?
sed 's/^/    err| /' "$RESULTS/check.err"
expect_eq "exit status of the cable check" "$STATUS" 0
grep '"event":"prediction"' "$RESULTS/check.json"
