#!/usr/bin/env python3
"""selkin-flash --check-cable --json against selkin-radio-sim --loopback, read
with a real JSON parser: every line of standard output is one JSON object,
the port comes out as the user named it (as valid UTF-8, a byte that is no
UTF-8 replaced), and the human text goes to standard error.

Usage: check_cable_json.py SELKIN_FLASH SELKIN_RADIO_SIM
"""
import json
import os
import subprocess
import sys
import tempfile


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def main():
    flash, sim = sys.argv[1], sys.argv[2]
    radio = subprocess.Popen([sim, "--loopback", "--latency", "1", "--once"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        device = radio.stdout.readline().decode().strip()
        with tempfile.TemporaryDirectory() as folder:
            # A name that is no UTF-8 throughout: "é" is, the byte 0xFF is not.
            link = os.path.join(os.fsencode(folder), b"cable-\xc3\xa9-\xff")
            os.symlink(device, link)
            run = subprocess.run([os.fsencode(flash), b"--check-cable", b"--json", b"--port", link],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    finally:
        radio.wait(timeout=10)

    if run.returncode != 0:
        fail("exit status %d\n%s" % (run.returncode, run.stderr.decode(errors="replace")))
    events = []
    for number, line in enumerate(run.stdout.decode("utf-8").splitlines(), 1):
        try:
            events.append(json.loads(line))
        except json.JSONDecodeError as e:
            fail("line %d is no JSON (%s): %r" % (number, e, line))
    kinds = [e["event"] for e in events]
    if kinds != ["start"] + ["rate"] * 7 + ["turnaround", "prediction", "conclusion"]:
        fail("events: %s" % kinds)
    expected_port = os.path.join(folder, "cable-\u00e9-\ufffd")
    if events[0]["port"] != expected_port:
        fail("port %r, not %r" % (events[0]["port"], expected_port))
    rates = [(e["rate"], e["result"], e["wrong"]) for e in events[1:8]]
    if rates != [(r, "ok", 0) for r in (115200, 57600, 38400, 19200, 9600, 4800, 2400)]:
        fail("rates: %s" % rates)
    turnaround, prediction, conclusion = events[8], events[9], events[10]
    if turnaround["rate"] != 115200 or turnaround["read_back_bytes"] != 146:
        fail("turnaround: %s" % turnaround)
    # Behind a 1 ms latency every turn costs at least that.
    if not turnaround["short_turn_beyond_line_ms"] >= 0.9:
        fail("turnaround: %s" % turnaround)
    if prediction["rate"] != 115200 or prediction["link_rate"] != 9600 or prediction["turns"] < 4000:
        fail("prediction: %s" % prediction)
    if conclusion["status"] != 0 or not conclusion["text"].startswith(
            "The cable and adapter work at every rate; an update at 115200 will take about "):
        fail("conclusion: %s" % conclusion)
    human = run.stderr.decode("utf-8")
    if conclusion["text"] + "\n" not in human or "  115200  ok\n" not in human:
        fail("standard error lacks the table and conclusion:\n" + human)
    print("ok: %d JSON lines" % len(events))


main()
