#!/usr/bin/env python3
"""Reads the --json record of a bench with a real JSON parser and checks it
against what the radios saw. Three ports: the first radio is verified, the
second answers a block with an error, and the third port does not exist: it
ends alone, with its reason, and the others are updated. Both radios refuse
115200, so "Auto" settles on 57600, and the record says so. The first port
is named through a link whose name is no valid UTF-8: the record carries its
bytes in base64. Each port leaves a log of its own in the log folder, named
with the port, and the record's end names it.

Usage: bench_json_record.py SELKIN_FLASH SELKIN_RADIO_SIM"""
import base64
import datetime
import json
import os
import re
import signal
import subprocess
import sys
import tempfile

from kept_records import keep_record

flash, sim = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


radios = subprocess.Popen([sim, "--count", "2", "--faulty", "2", "--error", "block#5:11",
                           "--rates", "57600,38400,19200,9600,4800,2400"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
devices = [radios.stdout.readline().decode().strip() for _ in range(2)]
missing = "/dev/selkin-no-such-port"
began = datetime.datetime.now(datetime.timezone.utc)
logs = {}
with tempfile.TemporaryDirectory() as folder:
    link = os.path.join(os.fsencode(folder), b'radio-\xff\xfe"\\-one')
    os.symlink(devices[0], link)
    state = os.path.join(folder, "state")
    run = subprocess.run([os.fsencode(flash), b"--port", link, b"--port", devices[1].encode(),
                          b"--port", missing.encode(), b"--yes", b"--json"],
                         capture_output=True, timeout=300,
                         env=dict(os.environ, XDG_STATE_HOME=state))
    log_folder = os.path.join(state, "selkin-update", "logs")
    for name in sorted(os.listdir(log_folder)) if os.path.isdir(log_folder) else []:
        with open(os.path.join(log_folder, name), encoding="utf-8") as f:
            logs[os.path.join(log_folder, name)] = f.read()
radios.send_signal(signal.SIGTERM)
_, sim_err = radios.communicate(timeout=30)
keep_record("bench-of-three", run.stdout)
version = subprocess.run([flash, "--version"], capture_output=True, timeout=30).stdout.decode()

# Every line is a JSON object, the whole output strict UTF-8.
events = [json.loads(line) for line in run.stdout.decode("utf-8", errors="strict").splitlines()]
check(run.returncode == 0x11, f"exit status {run.returncode}, not 17: {run.stderr[-2000:]!r}")
human = run.stderr.decode("utf-8", errors="replace")
check("Port" in human and "Completed!" in human, "the table is not on standard error")

first = events[0]
check(first["event"] == "run" and first["format"] == 2 and first["command"] == "update",
      f"first {first}")
check(re.fullmatch(r"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}",
                   first["runId"]), f"run id {first['runId']}")
started = datetime.datetime.fromisoformat(first["startTime"].replace("Z", "+00:00"))
check(abs((started - began).total_seconds()) < 30, f"start time {first['startTime']}, now {began}")
# --version shows the same image, with the first 16 digits of its SHA-256.
image = first["image"]
check(f"Image: {image['version']}, SHA-256 {image['sha256'][:16]}" in version,
      f"image {image}, --version {version!r}")
ports = first["ports"]
check(ports == [{"bytes": base64.b64encode(link).decode()}, devices[1], missing], f"ports {ports}")
check(events[-1] == {"event": "finish", "time": events[-1]["time"], "exitStatus": 17,
                     "reason": "portsFailed", "text": None}, f"last {events[-1]}")

# What each radio received and sent, as the simulator counted it.
counted = {}
for m in re.finditer(r"radio (\d) session 1: (\d+) bytes in, (\d+) out", sim_err.decode()):
    counted[int(m.group(1)) - 1] = (int(m.group(2)), int(m.group(3)))

for index, port in enumerate(ports[:2]):
    mine = [e for e in events if e.get("port") == port]
    kinds = [e["event"] for e in mine]
    check(kinds[0] == "start" and kinds[-1] == "end" and kinds.count("end") == 1,
          f"{port!r}: events {kinds}")
    check(mine[0]["device"] == (ports[0] if index == 0 else devices[1]) and
          mine[0]["rate"] == "Auto" and mine[0]["rates"][0] == 115200,
          f"{port!r}: start {mine[0]}")
    times = [e["time"] for e in mine if e["event"] == "progress"]
    # Each stamp is rounded to the millisecond, so two of them 500 ms apart
    # may read as 499.
    check(all(b - a >= 0.4985 for a, b in zip(times, times[1:])),
          f"{port!r}: progress closer than 500 ms: {times}")
    phases = [e["text"] for e in mine if e["event"] == "phase"]
    end = mine[-1]
    check((end["bytesSent"], end["bytesReceived"]) == counted.get(index),
          f"{port!r}: bytes {end['bytesSent']}/{end['bytesReceived']}, radio {counted.get(index)}")
    # The radio refused 115200: the engine tells the rate it settled on.
    check(end["linkRate"] == 9600 and end["workingRate"] == 57600, f"{port!r}: rates {end}")
    check(end["openFailure"] is None, f"{port!r}: {end}")
    if index == 0:
        check(end["result"] == 0 and end["verified"] and end["where"] is None and
              end["advice"] is None, f"verified end {end}")
        check(end["log"] in logs and "Outcome:        succeeded\n" in logs[end["log"]] and
              "\nTrace:" not in logs[end["log"]], f"verified end's log {end['log']}: {logs}")
        check(end["words"] == "Completed!  The firmware has been updated.", end["words"])
        check(phases == ["Preparing to transfer the firmware...", "Transferring the firmware...",
                         "Verifying the firmware..."], f"phases {phases}")
        check(end["seconds"] > 0, "no time taken")
    else:
        check(end["result"] == 17 and not end["verified"] and end["fromRadio"] and
              "error code of its own" in end["advice"], f"failed end {end}")
        log = logs.get(end["log"], "")
        check(f"Port:           {devices[1]}\n" in log and
              "Result code:    0x11 (17), sent by the radio\n" in log and
              "Transferring the firmware..." in log and "\nTrace: the last 200 of " in log,
              f"failed end's log {end['log']}: {log}")
        check("error code 0x11" in end["where"], end["where"])
        check(end["exitStatus"] == 17, f"exit status {end['exitStatus']}")

# The port that does not exist ends alone, with why.
gone = [e for e in events if e.get("port") == missing]
check([e["event"] for e in gone] == ["end"], f"missing port: {gone}")
if gone:
    end = gone[0]
    check(end["result"] == 144 and end["exitStatus"] == 144 and end["openFailure"] == "missing"
          and "does not exist" in end["advice"] and end["seconds"] is None, f"missing {end}")
    check(os.path.basename(end["log"] or "").endswith("_selkin-no-such-port.log") and
          "Failed to open serial port." in logs.get(end["log"], ""), f"missing's log: {end}")
# One file per port, each named with its port; the failed ones' are told.
ends = [e for e in events if e["event"] == "end"]
check(len(logs) == 3 and sorted(logs) == sorted(e["log"] for e in ends), f"logs {sorted(logs)}")
ended = {e["port"]: e for e in ends if e["port"] in (devices[1], missing)}
failed_logs = [f"  {port}: {ended[port]['log']}\n" for port in (devices[1], missing) if port in ended]
check(len(failed_logs) == 2 and
      "The failed updates' logs, to send to whoever helps you:\n" + "".join(failed_logs) in human,
      f"the logs told: {failed_logs} {human}")
table = [line for line in human.splitlines() if line.startswith(missing + "  ")]
check(any("0x90 (144)" in line for line in table), f"no table row for {missing}: {human}")

# The steps back to normal mode say which radios they are for, and what to do with the others.
shown_link = human.split("The firmware was updated and verified on ")[-1].split(". For ")[0]
check(shown_link.endswith("radio-\\xFF\\xFE\"\\\\-one") and
      "For that radio:\nTo return the Selkin to normal mode:" in human, f"steps: {human}")
# A port that does not exist reached no radio: its name is to be checked instead.
check(f"The radio on {devices[1]} was not verified and may not start in normal mode: leave it in "
      "boot mode (switch S201 ON). Once what the lines above advise is done, it can be updated "
      "again: power it off, leave the switch S201 ON, power it on, and update it again.\n" in human
      and f"There is no port {missing}: no radio was reached through it. Check the name given "
      "with --port" in human, f"the others: {human}")

listing = subprocess.run([flash, "--list", "--simulate", "--json"], capture_output=True,
                         timeout=60)
keep_record("list-simulated", listing.stdout)
listed = [json.loads(line) for line in listing.stdout.decode("utf-8").splitlines()]
check([e["event"] for e in listed][0] == "run" and listed[0]["command"] == "list" and
      listed[-1]["event"] == "finish" and listed[-1]["reason"] == "listed",
      f"listing {listed}")
check(listing.returncode == 0 and any(e["event"] == "port" and 115200 in e["rates"] and
                                      e["name"] == "COM1" and e["port"].startswith("COM1 (")
                                      for e in listed), f"listing {listed}")

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
