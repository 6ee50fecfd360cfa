# Two radios at once, one on each driver.
wait_device /dev/ttyUSB0
flash bench 200 --port /dev/ttyS1 --port /dev/ttyUSB0 --yes --allow-standin-data
expect_eq "exit status of the bench" "$STATUS" 0
