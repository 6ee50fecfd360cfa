#!/usr/bin/env python3
"""selkin-flash --check-cable --json against selkin-radio-sim --loopback, read
with a real JSON parser: every line of standard output is one JSON object of
the run's record, the fields in the record's one naming style, each with its
time, the port named as messages name it (its own bytes: valid UTF-8 as it
is, any other name in base64), and the human text on standard error. Without
--json, results that cannot be written are said once on standard error.

Usage: check_cable_json.py SELKIN_FLASH SELKIN_RADIO_SIM
"""
import base64
import json
import os
import subprocess
import sys
import tempfile

from kept_records import keep_record


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def check_through(flash, sim, name, stdout=subprocess.PIPE, json_record=True):
    """One check through a link named `name` (bytes) to a looped cable."""
    radio = subprocess.Popen([sim, "--loopback", "--latency", "1", "--once"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        device = radio.stdout.readline().decode().strip()
        with tempfile.TemporaryDirectory() as folder:
            link = os.path.join(os.fsencode(folder), name)
            os.symlink(device, link)
            args = [os.fsencode(flash), b"--check-cable", b"--port", link]
            if json_record:
                args.append(b"--json")
            run = subprocess.run(args, stdout=stdout, stderr=subprocess.PIPE, timeout=60)
    finally:
        radio.wait(timeout=10)
    return run, link, device


def events_of(run):
    events = []
    for number, line in enumerate(run.stdout.decode("utf-8").splitlines(), 1):
        try:
            events.append(json.loads(line))
        except json.JSONDecodeError as e:
            fail("line %d is no JSON (%s): %r" % (number, e, line))
    return events


def main():
    flash, sim = sys.argv[1], sys.argv[2]
    # A name that is no UTF-8 throughout: "é" is, the byte 0xFF is not.
    run, link, device = check_through(flash, sim, b"cable-\xc3\xa9-\xff")
    keep_record("check-cable-bytes", run.stdout)
    if run.returncode != 0:
        fail("exit status %d\n%s" % (run.returncode, run.stderr.decode(errors="replace")))
    events = events_of(run)
    kinds = [e["event"] for e in events]
    if kinds != ["run", "start"] + ["rate"] * 7 + ["turnaround", "prediction", "conclusion",
                                                   "finish"]:
        fail("events: %s" % kinds)
    if any("time" not in e for e in events):
        fail("an event without its time: %s" % events)
    run_event, start = events[0], events[1]
    expected_port = {"bytes": base64.b64encode(link).decode()}
    if run_event["command"] != "checkCable" or run_event["ports"] != [expected_port]:
        fail("run: %r" % run_event)
    if start["port"] != expected_port or start["patternBytes"] != 64:
        fail("start: %r, not the port %r" % (start, expected_port))
    rates = [(e["rate"], e["result"], e["wrong"]) for e in events[2:9]]
    if rates != [(r, "ok", 0) for r in (115200, 57600, 38400, 19200, 9600, 4800, 2400)]:
        fail("rates: %s" % rates)
    turnaround, prediction, conclusion, finish = events[9], events[10], events[11], events[12]
    if turnaround["rate"] != 115200 or turnaround["readBackBytes"] != 146:
        fail("turnaround: %s" % turnaround)
    # Behind a 1 ms latency every turn costs at least that, at the link-up's
    # rate too, where its own turns were timed.
    if not turnaround["shortTurnBeyondLineMs"] >= 0.9:
        fail("turnaround: %s" % turnaround)
    if turnaround["linkRate"] != 9600 or turnaround["linkOneByteSamples"] < 5 or \
            not turnaround["linkShortTurnBeyondLineMs"] >= 0.9 or \
            not turnaround["linkOneByteMedianMs"] > turnaround["oneByteMedianMs"]:
        fail("the link-up's turns: %s" % turnaround)
    # A pseudo-terminal has no receive FIFO.
    if turnaround["receiveTriggerBytes"] is not None or turnaround["receiveTriggerLowered"] or \
            prediction["receiveFifoSeconds"] is not None:
        fail("a FIFO on a pseudo-terminal: %s %s" % (turnaround, prediction))
    if prediction["rate"] != 115200 or prediction["linkRate"] != 9600 or prediction["turns"] < 4000:
        fail("prediction: %s" % prediction)
    if conclusion["status"] != 0 or not conclusion["text"].startswith(
            "The cable and adapter work at every rate; an update at 115200 will take about "):
        fail("conclusion: %s" % conclusion)
    if finish["exitStatus"] != 0 or finish["reason"] != "checked":
        fail("finish: %s" % finish)
    human = run.stderr.decode("utf-8")
    if conclusion["text"] + "\n" not in human or "  115200  ok\n" not in human or \
            "  turnaround at 9600 (the link-up), out and back: 1 byte " not in human:
        fail("standard error lacks the table and conclusion:\n" + human)

    # A name that is valid UTF-8 goes as it is, not escaped.
    run, link, _ = check_through(flash, sim, "utf\u00e9".encode())
    keep_record("check-cable-utf8", run.stdout)
    events = events_of(run)
    if events[1]["port"] != link.decode("utf-8") or events[1]["device"] != events[1]["port"]:
        fail("the UTF-8 name: %r, not %r" % (events[1], link.decode("utf-8")))

    # Results that cannot be written: said once, and the check's own status.
    with open("/dev/full", "wb") as full:
        run, _, _ = check_through(flash, sim, b"full", stdout=full, json_record=False)
    said = b"selkin-flash: the cable check's results cannot be written: No space left on device"
    if run.returncode != 0 or run.stderr.count(said) != 1:
        fail("/dev/full: exit status %d, standard error %r" % (run.returncode, run.stderr))
    print("ok")


main()
