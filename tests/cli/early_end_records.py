#!/usr/bin/env python3
"""selkin-flash --json for runs that end before any update, and for records
that cannot be written: standard output must still carry the run's first
and last events with the exit status and the reason; an output that cannot
be written is said once on standard error, and the exit status stays the
update's.

Usage: early_end_records.py SELKIN_FLASH SELKIN_RADIO_SIM"""
import fcntl
import json
import os
import pty
import signal
import subprocess
import sys
import tempfile
import termios
import threading

from kept_records import keep_record

flash, sim = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def events_of(name, out):
    keep_record(name, out)
    try:
        return [json.loads(line) for line in out.decode("utf-8").splitlines()]
    except (UnicodeDecodeError, json.JSONDecodeError) as e:
        failures.append("%s: the record is no JSON Lines (%s): %r" % (name, e, out[:300]))
        return []


def start_radio(*options):
    radio = subprocess.Popen([sim, "--once", *options], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    return radio, radio.stdout.readline().decode().strip()


with tempfile.TemporaryDirectory() as folder:
    # A pseudo-terminal of our own: it opens, so nothing refuses it before the question.
    master, slave = os.openpty()
    tty = os.ttyname(slave)
    link = os.path.join(folder, "same-tty")
    os.symlink(tty, link)
    missing = "/dev/selkin-no-such-port"

    # name, arguments, standard input, answer typed, exit status, reason, kinds between
    cases = [
        ("port-not-opened", ["--port", missing, "--yes"], None, None, 144, "portsFailed",
         ["end"]),
        ("nobody-can-confirm", ["--port", tty], subprocess.DEVNULL, None, 2, "notConfirmable",
         []),
        # The simulated radio is COM1 before it runs.
        ("simulated-nobody-can-confirm", ["--simulate"], subprocess.DEVNULL, None, 2,
         "notConfirmable", []),
        ("declined", ["--port", tty], "terminal", b"n\n", 1, "declined", []),
        ("same-port-twice", ["--port", tty, "--port", link, "--yes"], None, None, 2, "usage", []),
        ("same-name-twice", ["--port", tty, "--port", tty, "--yes"], None, None, 2, "usage", []),
        ("one-of-two-ports-missing-declined", ["--port", tty, "--port", missing], "terminal",
         b"no\n", 1, "declined", []),
    ]
    for name, args, stdin, answer, status, reason, kinds in cases:
        answerer = None
        if stdin == "terminal":
            # The question is asked on a terminal of its own, and answered there.
            q_master, q_slave = pty.openpty()
            stdin = q_slave
            answerer = threading.Timer(0.5, lambda m=q_master, a=answer: os.write(m, a))
            answerer.start()
        run = subprocess.run([flash, *args, "--json"], stdin=stdin, capture_output=True,
                             timeout=60)
        if answerer:
            answerer.join()
            os.close(q_master)
            os.close(q_slave)
        events = events_of(name, run.stdout)
        check(run.returncode == status, "%s: exit status %d, not %d" % (name, run.returncode,
                                                                         status))
        if not events:
            failures.append("%s: nothing on standard output; standard error: %r" % (name,
                                                                                     run.stderr))
            continue
        got = [e["event"] for e in events]
        check(got == ["run"] + kinds + ["finish"], "%s: events %s" % (name, got))
        finish = events[-1]
        check(finish.get("exitStatus") == status and finish.get("reason") == reason,
              "%s: finish %s" % (name, finish))
        if name == "simulated-nobody-can-confirm":
            check(events[0]["ports"] == ["COM1"], "%s: run %s" % (name, events[0]))
        if name == "port-not-opened":
            end = events[1]
            check(end["port"] == missing and end["openFailure"] == "missing" and
                  end["result"] == 144 and "does not exist" in end["advice"],
                  "%s: end %s" % (name, end))
            check(b"Failed to open serial port." in run.stderr, "%s: %r" % (name, run.stderr))
    # A stop at the question is an answer, "n": declined, with the record
    # finished, the terminal's settings as they were. Ctrl-C is typed on the
    # program's controlling terminal; the others are sent.
    for signal_name, typed in (("SIGINT", b"\x03"), ("SIGTERM", None), ("SIGHUP", None)):
        name = "stopped-at-question-" + signal_name
        q_master, q_slave = pty.openpty()
        settings = termios.tcgetattr(q_slave)

        def take_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        run = subprocess.Popen([flash, "--port", tty, "--json"], stdin=q_slave,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               preexec_fn=take_terminal)
        asked = b""
        while b"to stop): " not in asked:
            piece = run.stderr.read1(4096)
            if not piece:
                break
            asked += piece
        if typed:
            os.write(q_master, typed)
        else:
            run.send_signal(getattr(signal, signal_name))
        out, err = run.communicate(timeout=60)
        err = asked + err
        events = events_of(name, out)
        check(run.returncode == 1, "%s: exit status %d, not 1; %r" % (name, run.returncode, err))
        got = [e["event"] for e in events]
        check(got == ["run", "finish"], "%s: events %s" % (name, got))
        if events:
            check(events[-1].get("exitStatus") == 1 and events[-1].get("reason") == "declined",
                  "%s: finish %s" % (name, events[-1]))
        check(err.endswith(b"to stop): \nselkin-flash: not started\n"),
              "%s: standard error %r" % (name, err[-200:]))
        check(termios.tcgetattr(q_slave) == settings, "%s: the terminal was changed" % name)
        os.close(q_master)
        os.close(q_slave)
    os.close(master)
    os.close(slave)

# A port's name in UTF-8 is shown as it is where the locale is UTF-8, escaped
# elsewhere; its control characters are escaped everywhere. The record keeps
# its characters, in its advice too, whatever the locale.
utf8_name = "/dev/selkin-\u00e9t\u00e9-\u7aef\u53e3\x1b[2J"
for locale, shown in (("C.UTF-8", "/dev/selkin-\u00e9t\u00e9-\u7aef\u53e3\\x1B[2J"),
                      ("C", "/dev/selkin-\\xC3\\xA9t\\xC3\\xA9-\\xE7\\xAB\\xAF\\xE5\\x8F\\xA3\\x1B[2J")):
    name = "utf8-name-" + locale
    env = dict(os.environ, LC_ALL=locale)
    run = subprocess.run([flash, "--port", utf8_name, "--yes", "--json"], env=env,
                         capture_output=True, timeout=60)
    events = events_of(name, run.stdout)
    err = run.stderr.decode("utf-8")
    check(run.returncode == 144, "%s: exit status %d" % (name, run.returncode))
    check((shown + " does not exist") in err, "%s: standard error %r" % (name, err))
    ends = [e for e in events if e["event"] == "end"]
    check(len(ends) == 1 and ends[0]["port"] == utf8_name and
          ends[0]["advice"].startswith("/dev/selkin-\u00e9t\u00e9-\u7aef\u53e3\\x1B[2J does not exist"),
          "%s: end %s" % (name, ends))

# A record that cannot be written is said once; the update's result is the status.
radio, device = start_radio("--reply", "sync:")
with open("/dev/full", "wb") as full:
    run = subprocess.run([flash, "--port", device, "--rate", "115200", "--yes", "--json"],
                         stdout=full, stderr=subprocess.PIPE, timeout=60)
radio.wait(timeout=30)
said = b"selkin-flash: the JSON record cannot be written: No space left on device; the update goes on\n"
check(run.returncode == 147, "/dev/full: exit status %d, not 147" % run.returncode)
check(run.stderr.count(said) == 1, "/dev/full: standard error %r" % run.stderr)

# A reader that stops after 100 bytes: the update goes on to its end, the radio
# is left verified, and the broken pipe is said once.
radio, device = start_radio()
update = subprocess.Popen([flash, "--port", device, "--rate", "115200", "--yes", "--json"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
head = update.stdout.read(100)
update.stdout.close()
err = update.stderr.read()
status = update.wait(timeout=300)
_, radio_err = radio.communicate(timeout=30)
check(len(head) == 100 and head.startswith(b'{"event":"run"'), "head: %r" % head)
check(status == 0, "head: exit status %d; %r" % (status, err[-500:]))
check(err.count(b"selkin-flash: the JSON record cannot be written: Broken pipe") == 1,
      "head: standard error %r" % err[-1000:])
check(b"Completed!  The firmware has been updated." in err, "head: no success told")
check(b"0 violations, ended in verify" in radio_err, "head: the radio says %r" % radio_err)

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
