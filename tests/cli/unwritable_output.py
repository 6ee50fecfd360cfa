#!/usr/bin/env python3
"""Outputs that cannot be written (a full disk, a reader that went away): a
success must not be lost without a word, and --list, --help and --version
must not pass for written.

- An update's success on a standard output that refuses it: standard error
  says so and tells the outcome with the steps back to normal mode; the exit
  status stays the update's (0).
- --list, --help and --version (of both programs) whose output cannot be
  written: a line on standard error and exit status 1.

Usage: unwritable_output.py SELKIN_FLASH SELKIN_RADIO_SIM"""
import os
import subprocess
import sys
import tempfile

flash, sim = sys.argv[1], sys.argv[2]
failures = []
env = dict(os.environ, XDG_STATE_HOME=tempfile.mkdtemp(prefix="selkin-state-"))


def check(condition, what):
    if not condition:
        failures.append(what)


def closed_pipe():
    """A pipe whose reader has gone: writes fail with EPIPE."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    return write_end


def run(args, stdout):
    return subprocess.run(args, stdout=stdout, stderr=subprocess.PIPE, env=env, timeout=300)


# The update's success, on a full disk.
full = os.open("/dev/full", os.O_WRONLY)
update = subprocess.Popen([flash, "--simulate", "--yes"], stdout=full, stderr=subprocess.PIPE,
                          env=env)
# Meanwhile the short ones, each on a full disk and on a closed pipe.
for program, name in ((flash, "selkin-flash"), (sim, "selkin-radio-sim")):
    for option, what in (("--help", "the usage text"), ("--version", "the version")):
        for target, why in ((full, "No space left on device"), (closed_pipe(), "Broken pipe")):
            done = run([program, option], target)
            label = "%s %s (%s)" % (name, option, why)
            check(done.returncode == 1, "%s: exit status %d" % (label, done.returncode))
            said = ("%s: %s cannot be written: %s\n" % (name, what, why)).encode()
            check(done.stderr == said, "%s: standard error %r" % (label, done.stderr))
for target, why in ((full, "No space left on device"), (closed_pipe(), "Broken pipe")):
    done = run([flash, "--list", "--simulate"], target)
    check(done.returncode == 1, "--list (%s): exit status %d" % (why, done.returncode))
    said = ("selkin-flash: the port list cannot be written: %s\n" % why).encode()
    check(done.stderr.count(said) == 1, "--list (%s): standard error %r" % (why, done.stderr))
# Written, the same are a success.
for args in ([flash, "--help"], [flash, "--version"], [sim, "--help"], [sim, "--version"],
             [flash, "--list", "--simulate"]):
    done = run(args, subprocess.PIPE)
    check(done.returncode == 0 and done.stdout and not done.stderr,
          "%s: exit status %d, standard error %r" % (args[1:], done.returncode, done.stderr))

err = update.stderr.read().decode()
status = update.wait(timeout=300)
check(status == 0, "update on /dev/full: exit status %d; %r" % (status, err[-500:]))
told = ("selkin-flash: the outcome on standard output cannot be written: No space left on "
        "device; here it is instead:\nCompleted!  The firmware has been updated.\n\n")
check(told in err, "update on /dev/full: standard error %r" % err[-800:])
check("normal mode" in err[err.find(told):] and "Time taken: " in err[err.find(told):],
      "update on /dev/full: no steps back to normal mode: %r" % err[-800:])
os.close(full)

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
