#!/usr/bin/env python3
"""Reads the --json record of a two-radio bench with a real JSON parser and
checks it against what the radios saw: one radio answers a block with an
error, the other is verified. The first port is named through a link whose
name is no valid UTF-8, and the record must still be valid UTF-8 JSON.

Usage: bench_json_record.py SELKIN_FLASH SELKIN_RADIO_SIM"""
import json
import os
import re
import signal
import subprocess
import sys
import tempfile

flash, sim = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


radios = subprocess.Popen([sim, "--count", "2", "--faulty", "2", "--error", "block#5:11"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
devices = [radios.stdout.readline().decode().strip() for _ in range(2)]
with tempfile.TemporaryDirectory() as folder:
    link = os.path.join(os.fsencode(folder), b'radio-\xff\xfe"\\-one')
    os.symlink(devices[0], link)
    run = subprocess.run([os.fsencode(flash), b"--port", link, b"--port", devices[1].encode(),
                          b"--rate", b"115200", b"--yes", b"--json"],
                         capture_output=True, timeout=300)
radios.send_signal(signal.SIGTERM)
_, sim_err = radios.communicate(timeout=30)

# Every line is a JSON object, the whole output strict UTF-8.
events = [json.loads(line) for line in run.stdout.decode("utf-8", errors="strict").splitlines()]
check(run.returncode == 0x11, f"exit status {run.returncode}, not 17")
check(b"Port" in run.stderr and b"Completed!" in run.stderr, "the table is not on standard error")

check(events[0]["event"] == "run", "the record does not start with the run")
check(events[0]["version"] != "" and events[0]["imageData"] != "", "no version or image data")
ports = events[0]["ports"]
check(len(ports) == 2 and ports[1] == devices[1], f"ports {ports}")
check(events[-1] == {"event": "finish", "time": events[-1]["time"], "exitStatus": 17},
      f"last {events[-1]}")

# What each radio received and sent, as the simulator counted it.
counted = {}
for m in re.finditer(r"radio (\d) session 1: (\d+) bytes in, (\d+) out", sim_err.decode()):
    counted[int(m.group(1)) - 1] = (int(m.group(2)), int(m.group(3)))

for index, port in enumerate(ports):
    mine = [e for e in events if e.get("port") == port]
    kinds = [e["event"] for e in mine]
    check(kinds[0] == "start" and kinds[-1] == "end" and kinds.count("end") == 1,
          f"{port!r}: events {kinds}")
    # The link's bytes that are no UTF-8 come out as U+FFFD.
    device = "\ufffd\ufffd\"\\-one" if index == 0 else devices[1]
    check(mine[0]["device"].endswith(device) and mine[0]["rate"] == "115200",
          f"{port!r}: start {mine[0]}")
    times = [e["time"] for e in mine if e["event"] == "progress"]
    check(all(b - a >= 0.499 for a, b in zip(times, times[1:])),
          f"{port!r}: progress closer than 500 ms: {times}")
    phases = [e["text"] for e in mine if e["event"] == "phase"]
    end = mine[-1]
    check((end["bytesSent"], end["bytesReceived"]) == counted.get(index),
          f"{port!r}: bytes {end['bytesSent']}/{end['bytesReceived']}, radio {counted.get(index)}")
    if index == 0:
        check(end["result"] == 0 and end["verified"] and end["where"] is None,
              f"verified end {end}")
        check(end["words"] == "Completed!  The firmware has been updated.", end["words"])
        check(phases == ["Preparing to transfer the firmware...", "Transferring the firmware...",
                         "Verifying the firmware..."], f"phases {phases}")
        check(end["seconds"] > 0, "no time taken")
    else:
        check(end["result"] == 17 and not end["verified"] and end["fromRadio"],
              f"failed end {end}")
        check("error code 0x11" in end["where"], end["where"])
        check(end["exitStatus"] == 17, f"exit status {end['exitStatus']}")

listing = subprocess.run([flash, "--list", "--simulate", "--json"], capture_output=True,
                         timeout=60)
listed = [json.loads(line) for line in listing.stdout.decode("utf-8").splitlines()]
check(listing.returncode == 0 and any(e["event"] == "port" and 115200 in e["rates"]
                                      for e in listed), f"listing {listed}")

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
