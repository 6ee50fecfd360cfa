# A whole update at Auto through one driver: the 8250 (ttyS1) or the FTDI
# adapter (ttyUSB0). The line settings the update made stay; what it set
# beyond them (the low-latency flag, the latency timer, the receive FIFO's
# trigger) is given back.
case "$REALPORT_SCENARIO" in
  update_8250) PORT=/dev/ttyS1 ;;
  update_ftdi) PORT=/dev/ttyUSB0 ;;
esac
wait_device "$PORT"
port_state "$PORT" > "$RESULTS/before.state"

flash update 200 --port "$PORT" --yes --allow-standin-data
expect_eq "exit status of the update" "$STATUS" 0
expect_grep "the update says it completed" "$RESULTS/update.out" "Completed!"

port_state "$PORT" > "$RESULTS/after.state"
expect_same_state "after the update" "$RESULTS/before.state" "$RESULTS/after.state" \
  serial.flags latency_timer rx_trig_bytes
expect_eq "the line stays at the update's last rate" \
  "$(state_value "$RESULTS/after.state" termios.speed)" "115200/115200"
