#!/usr/bin/env python3
"""One set of advice rules for a run of one port and a bench. Each outcome
says what to try under the window's words, which stay as they are: a radio
not detected, one that stops answering, a reply that is wrong, a code the
radio sends, a port that does not exist, a cancel (SIGINT), a cable whose pins
are still joined (the cable check's loop: told as such, with no cable or rate
advice), a failure that is not on the line (a radio that reports a
programming unit of 0: no cable advice), and a port whose device goes away
mid-update (the simulated radio's pseudo-terminal closes, as a pulled
adapter's device goes: a disconnected adapter). After the advice, once, how
the radio is updated again, and last where the update's log is, a file in the
log folder. On a bench the advice is each failure's line, and how the radios
are updated again comes once for all of them. (A verify error's advice is
checked with its log, in FlashLogEndToEndTest: it needs a whole transfer.)

Usage: advice_rules.py SELKIN_FLASH SELKIN_RADIO_SIM"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

from kept_records import keep_record

flash, sim = sys.argv[1], sys.argv[2]
failures = []
LOOP = "take the loop out and plug the radio in"
CABLE = "Check the RS-232C cable"
GONE = ("The serial adapter was disconnected: plug it in again and check that its port is back "
        "(selkin-flash --list).")
AGAIN = ("A radio whose update failed can be updated again: power it off, leave the switch S201 "
         "ON, power it on, and update it again.")
STEPS = "power it off, leave the switch S201 ON, power it on, and update it again"
LOG = "The update's log, to send to whoever helps you: "
work = tempfile.mkdtemp()
env = dict(os.environ, XDG_STATE_HOME=os.path.join(work, "state"))
log_folder = os.path.join(work, "state", "selkin-update", "logs")


def check(condition, what):
    if not condition:
        failures.append(what)


def serve(*options):
    radio = subprocess.Popen([sim, "--once", *options], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    return radio, radio.stdout.readline().decode().strip()


def finish(radios):
    for radio in radios:
        radio.wait(timeout=30)
        radio.stdout.close()
        radio.stderr.close()


def vanish_after(radios, seconds):
    """The device goes away mid-update: the paced radio's server ends, and its
    pseudo-terminal with it, once the update is well under way."""
    time.sleep(seconds)
    for radio in radios:
        radio.terminate()
    finish(radios)
    return True  # the radio is done with


def interrupt_after(run, seconds):
    time.sleep(seconds)
    run.send_signal(signal.SIGINT)
    return False


def start(args):
    return subprocess.Popen([flash, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, env=env)


# Alone: the radio's options (None: no radio, the port is given), what happens
# meanwhile, the exit status, the first line (the window's words), a part of
# the advice line (None: none), and what it must not say.
ALONE = [
    ("not detected", ["--silent"], None, None, 145, "Could not detect the Selkin.",
     "switch S201 of the Selkin is ON and that the radio was powered on after it was turned ON",
     None),
    ("time-out", ["--reply=sync:"], None, None, 147, "The communication error occurred.",
     "The radio stopped answering: check that it is still powered", None),
    ("a wrong reply", ["--bad-sum=unit"], None, None, 153, "The communication error occurred.",
     CABLE + "; a lower rate (--rate 9600) may help on a long cable", None),
    ("a code the radio sent", ["--error=device:2A"], None, None, 42,
     "The communication error occurred.",
     "The radio refused that step with an error code of its own: update it again", CABLE),
    # --rate 115200 is given: Auto would have gone down to a rate the radio takes.
    ("a rate given that the radio refuses", ["--rates", "57600"], None, None, 36,
     "The communication error occurred.",
     "The radio does not take that rate: --rate Auto, or a lower rate, may work.", CABLE),
    ("a port that does not exist", None, "/dev/selkin-no-such-port", None, 144,
     "Failed to open serial port.", "/dev/selkin-no-such-port does not exist", None),
    ("cancelled", ["--pace"], None, lambda run, radio: interrupt_after(run, 1.5), 146,
     "Failed!  The firmware has not been updated.",
     "The update was stopped before the firmware was verified", None),
    ("a looped cable", ["--loopback"], None, None, 153, "The communication error occurred.", LOOP,
     CABLE),
    ("a unit of 0", ["--unit", "0"], None, None, 153, "The communication error occurred.", None,
     CABLE),
    ("gone", ["--pace"], None, lambda run, radio: vanish_after([radio], 1.5), 153,
     "The communication error occurred.", GONE, "--rate"),
]
for name, options, port, meanwhile, status, words, advice, unwanted in ALONE:
    radio = None
    if options is not None:
        radio, port = serve(*options)
    before = set(os.listdir(log_folder)) if os.path.isdir(log_folder) else set()
    run = start(["--port", port, "--rate", "115200", "--yes"])
    radio_done = meanwhile(run, radio) if meanwhile else False
    _, err = run.communicate(timeout=120)
    if radio and not radio_done:
        finish([radio])
    err = err.decode()
    lines = err.splitlines()
    check(run.returncode == status, f"{name}: exit status {run.returncode}, not {status}: {err}")
    # Cancelling says so first on standard output; the report is the window's words first.
    check(lines and lines[0] == words, f"{name}: the first line is not '{words}': {err}")
    if advice is not None:
        check(any(advice in line for line in lines[:-2]), f"{name}: no '{advice}' in {err}")
    else:
        check(len(lines) >= 3 and lines[-3].startswith("Result code: "),
              f"{name}: advice after the code line: {err}")
    check(unwanted is None or unwanted not in err, f"{name}: '{unwanted}' in {err}")
    check(err.count(STEPS) == 1 and len(lines) >= 2 and lines[-2] == AGAIN,
          f"{name}: how to update it again, once, before the log: {err}")
    written = sorted(set(os.listdir(log_folder)) - before) if os.path.isdir(log_folder) else []
    check(len(written) == 1 and lines[-1] == LOG + os.path.join(log_folder, written[0]),
          f"{name}: the log's line {lines[-1:]}, written {written}")

# On a bench: the same words for the same failures, in the table's advice and
# the record, and how they are updated again once for them all.
looped, loop_device = serve("--loopback")
unit0, unit0_device = serve("--unit", "0")
run = subprocess.run([flash, "--port", loop_device, "--port", unit0_device, "--rate", "115200",
                      "--yes", "--json"], capture_output=True, timeout=120, env=env)
finish([looped, unit0])
keep_record("bench-advice", run.stdout)
err = run.stderr.decode()
check(run.returncode == 153, f"bench: exit status {run.returncode}: {err}")
check(any(line.startswith(loop_device + ": ") and line.endswith(LOOP + ".")
          for line in err.splitlines()), f"bench: no loop advice for {loop_device}: {err}")
check(CABLE not in err, f"bench: cable advice in {err}")
check(not any(line.startswith(unit0_device + ": ") for line in err.splitlines()),
      f"bench: advice for the unit of 0: {err}")
check(err.count(STEPS) == 1 and
      f"The radios on {loop_device} and {unit0_device} were not verified" in err,
      f"bench: how they are updated again, once: {err}")
try:
    ends = {e["port"]: e for e in map(json.loads, run.stdout.decode().splitlines())
            if e["event"] == "end"}
    check(LOOP in (ends[loop_device]["advice"] or "") and ends[unit0_device]["advice"] is None,
          f"bench: record {ends}")
    check(all(os.path.isfile(e["log"] or "") for e in ends.values()) and
          f"  {loop_device}: {ends[loop_device]['log']}\n  {unit0_device}: "
          f"{ends[unit0_device]['log']}\n" in err, f"bench: the logs {ends} in {err}")
except (ValueError, KeyError, TypeError) as e:
    failures.append(f"bench: record {e}: {run.stdout[:500]!r}")

stays, stays_device = serve("--unit", "0")
gone, gone_device = serve("--pace")
run = start(["--port", stays_device, "--port", gone_device, "--rate", "115200", "--yes",
             "--json"])
vanish_after([gone], 1.5)
out, err = run.communicate(timeout=60)
finish([stays])
keep_record("bench-gone", out)
err = err.decode()
check(run.returncode == 153, f"bench gone: exit status {run.returncode}: {err}")
check(f"{gone_device}: {GONE}" in err and CABLE not in err and err.count(STEPS) == 1,
      f"bench gone: advice: {err}")
try:
    ends = {e["port"]: e for e in map(json.loads, out.decode().splitlines())
            if e["event"] == "end"}
    check(ends[gone_device]["advice"] == GONE and ends[gone_device]["result"] == 153,
          f"bench gone: record {ends}")
except (ValueError, KeyError) as e:
    failures.append(f"bench gone: record {e}: {out[:500]!r}")

subprocess.run(["rm", "-rf", work])
for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
