#!/usr/bin/env python3
"""Validates every selkin-flash --json record that the test suite kept (one
file a run, *.jsonl, in FOLDER) against the record's JSON Schema, line by
line, and checks the run as a whole: the `run` event first with the schema's
format, the `finish` event last, only the events of the run's command, and
every port an event names among the run's ports.

Before that it makes sure the schema would notice a fault: lines that break
the format must be refused.

Usage: validate_records.py SCHEMA FOLDER"""
import glob
import json
import os
import sys

import jsonschema

schema_path, folder = sys.argv[1], sys.argv[2]
with open(schema_path, encoding="utf-8") as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
format_version = schema["$defs"]["run"]["properties"]["format"]["const"]
failures = []

# What the schema must refuse, beside a line it must take.
good_run = {"event": "run", "time": 0.0, "format": format_version, "command": "list",
            "runId": "1b4e28ba-2fa1-4d2e-883f-0016d3cca427",
            "startTime": "2024-05-01T09:41:07.250Z", "version": "1.07",
            "image": {"version": "stand-in", "sha256": "0" * 64, "data": "stand-in images"},
            "ports": ["COM1 (/dev/ttyS0)", {"bytes": "/w=="}]}
bad_lines = {
    "no time": {k: v for k, v in good_run.items() if k != "time"},
    "a field in snake_case": dict(good_run, run_id=good_run["runId"]),
    "a field nobody documented": dict(good_run, extra=1),
    "another format": dict(good_run, format=format_version + 1),
    "a time that is no ISO 8601 UTC time": dict(good_run, startTime="2024-05-01 09:41"),
    "outside text as neither string nor bytes": dict(good_run, ports=[{"text": "COM1"}]),
    "an unknown event": {"event": "bogus", "time": 1.0},
    "a finish without a reason": {"event": "finish", "time": 1.0, "exitStatus": 0, "text": None},
    "a cable check's snake_case": {"event": "prediction", "time": 1.0, "rate": 115200,
                                   "link_rate": 9600, "unit": 128, "seconds": 1.0,
                                   "lineSeconds": 1.0, "pauseSeconds": 1.0, "turnSeconds": 1.0,
                                   "turns": 1},
}
if not validator.is_valid(good_run):
    failures.append("the schema refuses a good run event: %s" %
                    [e.message for e in validator.iter_errors(good_run)])
for what, line in bad_lines.items():
    if validator.is_valid(line):
        failures.append("the schema takes a line with " + what)

COMMAND_EVENTS = {
    "update": {"start", "phase", "progress", "end"},
    "list": {"port"},
    "checkCable": {"start", "rate", "turnaround", "prediction", "conclusion"},
}


def check_run(path):
    problems = []
    with open(path, "rb") as f:
        raw = f.read()
    try:
        text = raw.decode("utf-8", errors="strict")
    except UnicodeDecodeError as e:
        return ["not UTF-8: %s" % e]
    events = []
    for number, line in enumerate(text.splitlines(), 1):
        try:
            event = json.loads(line)
        except json.JSONDecodeError as e:
            problems.append("line %d is no JSON (%s): %r" % (number, e, line[:200]))
            continue
        for error in validator.iter_errors(event):
            problems.append("line %d: %s" % (number, error.message[:300]))
        events.append(event)
    if not events:
        return problems + ["no events"]
    first, last = events[0], events[-1]
    if first.get("event") != "run" or first.get("format") != format_version:
        problems.append("the first event is not the run of format %d: %r" % (format_version, first))
    if last.get("event") != "finish":
        problems.append("the last event is not the finish: %r" % last)
    kinds = [e.get("event") for e in events]
    if kinds.count("run") != 1 or kinds.count("finish") != 1:
        problems.append("not one run and one finish: %s" % kinds)
    allowed = COMMAND_EVENTS.get(first.get("command"), set())
    ports = first.get("ports", [])
    for e in events[1:-1]:
        if e.get("event") not in allowed:
            problems.append("a %s event in a %s run" % (e.get("event"), first.get("command")))
        if "port" in e and first.get("command") != "list" and e["port"] not in ports:
            problems.append("port %r is not among the run's %r" % (e["port"], ports))
    if first.get("command") == "update":
        ends = [e["port"] for e in events if e.get("event") == "end"]
        starts = [e["port"] for e in events if e.get("event") == "start"]
        if any(starts.count(p) > 1 or ends.count(p) > 1 for p in ports):
            problems.append("a port started or ended twice: %s" % kinds)
        if any(p not in ends for p in starts):
            problems.append("a port started and never ended: %s" % kinds)
        if last.get("reason") in ("verified", "portsFailed", "cancelled") and \
                sorted(map(json.dumps, ends)) != sorted(map(json.dumps, ports)):
            problems.append("not every port of the run ended: %s of %s" % (ends, ports))
    return problems


paths = sorted(glob.glob(os.path.join(folder, "*.jsonl")))
if not paths:
    failures.append("no records in %s: the tests that make them did not keep them" % folder)
for path in paths:
    for problem in check_run(path):
        failures.append("%s: %s" % (os.path.basename(path), problem))

for failure in failures:
    print("FAILED:", failure)
print("%d records checked" % len(paths))
sys.exit(1 if failures else 0)
