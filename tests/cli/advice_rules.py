#!/usr/bin/env python3
"""One set of advice rules for a run of one port and a bench: a cable whose
pins are still joined (the cable check's loop) is told as such, with no
cable or rate advice, a failure that is not on the line (a radio that
reports a programming unit of 0) gets no cable advice, and a port whose
device goes away mid-update (the simulated radio's pseudo-terminal closes, as
a pulled adapter's device goes) is told as a disconnected adapter, alone or on
a bench.

Usage: advice_rules.py SELKIN_FLASH SELKIN_RADIO_SIM"""
import json
import subprocess
import sys
import time

from kept_records import keep_record

flash, sim = sys.argv[1], sys.argv[2]
failures = []
LOOP = "take the loop out and plug the radio in"
CABLE = "Check the RS-232C cable"
GONE = ("The serial adapter was disconnected. Once it is plugged in again, restart the radio in "
        "boot mode (power off, switch S201 left ON, power on) and update it again.")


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


# Alone: the looped cable, then the radio with a unit of 0.
for options, code, wanted, unwanted in [(["--loopback"], 153, LOOP, CABLE),
                                        (["--unit", "0"], 153, None, CABLE)]:
    radio, device = serve(*options)
    run = subprocess.run([flash, "--port", device, "--rate", "115200", "--yes"],
                         capture_output=True, timeout=120)
    finish([radio])
    err = run.stderr.decode()
    check(run.returncode == code, f"{options}: exit status {run.returncode}: {err}")
    check(wanted is None or wanted in err, f"{options}: no '{wanted}' in {err}")
    check(unwanted not in err, f"{options}: '{unwanted}' in {err}")

# On a bench: the same words for the same failures, in the table's advice and the record.
looped, loop_device = serve("--loopback")
unit0, unit0_device = serve("--unit", "0")
run = subprocess.run([flash, "--port", loop_device, "--port", unit0_device, "--rate", "115200",
                      "--yes", "--json"], capture_output=True, timeout=120)
finish([looped, unit0])
keep_record("bench-advice", run.stdout)
err = run.stderr.decode()
check(run.returncode == 153, f"bench: exit status {run.returncode}: {err}")
check(f"{loop_device}: {run.stderr.decode().split(loop_device + ': ')[-1].splitlines()[0]}"
      .endswith(LOOP + "."), f"bench: no loop advice for {loop_device}: {err}")
check(CABLE not in err, f"bench: cable advice in {err}")
check(not any(line.startswith(unit0_device + ": ") for line in err.splitlines()),
      f"bench: advice for the unit of 0: {err}")
try:
    ends = {e["port"]: e for e in map(json.loads, run.stdout.decode().splitlines())
            if e["event"] == "end"}
    check(LOOP in (ends[loop_device]["advice"] or "") and ends[unit0_device]["advice"] is None,
          f"bench: record {ends}")
except (ValueError, KeyError) as e:
    failures.append(f"bench: record {e}: {run.stdout[:500]!r}")

# The device goes away mid-update: the paced radio's server ends, and its
# pseudo-terminal with it, once the update is well under way.
def vanish_after(radios, seconds):
    time.sleep(seconds)
    for radio in radios:
        radio.terminate()
    finish(radios)


gone, gone_device = serve("--pace")
run = subprocess.Popen([flash, "--port", gone_device, "--rate", "115200", "--yes"],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
vanish_after([gone], 1.5)
out, err = run.communicate(timeout=60)
err = err.decode()
check(run.returncode == 153, f"gone: exit status {run.returncode}: {err}")
check("The communication error occurred.\n" in err and "the port's device went away" in err,
      f"gone: the words and where: {err}")
check(err.rstrip().endswith(GONE) and CABLE not in err, f"gone: advice: {err}")

stays, stays_device = serve("--unit", "0")
gone, gone_device = serve("--pace")
run = subprocess.Popen([flash, "--port", stays_device, "--port", gone_device, "--rate", "115200",
                        "--yes", "--json"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
vanish_after([gone], 1.5)
out, err = run.communicate(timeout=60)
finish([stays])
keep_record("bench-gone", out)
err = err.decode()
check(run.returncode == 153, f"bench gone: exit status {run.returncode}: {err}")
check(f"{gone_device}: {GONE}" in err and CABLE not in err, f"bench gone: advice: {err}")
try:
    ends = {e["port"]: e for e in map(json.loads, out.decode().splitlines())
            if e["event"] == "end"}
    check(ends[gone_device]["advice"] == GONE and ends[gone_device]["result"] == 153,
          f"bench gone: record {ends}")
except (ValueError, KeyError) as e:
    failures.append(f"bench gone: record {e}: {out[:500]!r}")

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
