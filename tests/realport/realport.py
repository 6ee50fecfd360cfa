#!/usr/bin/python3
"""Runs one realport scenario: a QEMU guest (software emulation) with the
kernel's own 8250 and ftdi_sio drivers, whose ports lead to simulated radios
on the host, runs the build's programs against them.

Usage: realport.py --build-dir DIR --guest-dir DIR [--bound SECONDS] [--run-dir DIR] SCENARIO

The guest boots Debian's kernel with a busybox initramfs (guest_image.py),
shares the host's root read-only and a folder of the run read-write over 9p,
chroots into the host's root and runs the scenario's guest script
(guest/<scenario>.sh, with guest/lib.sh). Guest ttyS0 is the kernel console,
written to a file; ttyS1 is an emulated 16550 and ttyUSB0 an emulated FTDI
adapter, each served by a selkin-radio-sim on the host through the slave of
its pseudo-terminal (QEMU's tty backend carries the line speed the guest
sets). The guest asks the host for monitor commands (pulling the adapter)
through files in the shared folder.

Every child (QEMU, the radios) dies with this process, however it ends
(PR_SET_PDEATHSIG), and a guest that outlives the scenario's bound is killed:
the case then fails with the guest's console log.
"""

import argparse
import ctypes
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import scenarios  # noqa: E402

PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    # In the child, before exec: killed when the runner goes, even by SIGKILL.
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Radio:
    """One selkin-radio-sim serving a pseudo-terminal for one guest port."""

    def __init__(self, sim, args, log_path):
        self.log_path = log_path
        self.log = open(log_path, "wb")
        self.proc = subprocess.Popen([sim] + args, stdout=subprocess.PIPE, stderr=self.log,
                                     stdin=subprocess.DEVNULL, preexec_fn=_die_with_parent)
        self.device = self._first_line(10)

    def _first_line(self, seconds):
        fd = self.proc.stdout.fileno()
        os.set_blocking(fd, False)
        got = b""
        give_up = time.monotonic() + seconds
        while b"\n" not in got:
            if time.monotonic() > give_up or self.proc.poll() is not None:
                raise RuntimeError("selkin-radio-sim did not name its device; see " +
                                   self.log_path)
            try:
                chunk = os.read(fd, 256)
                got += chunk or b""
            except BlockingIOError:
                time.sleep(0.02)
        return got.split(b"\n", 1)[0].decode()

    def summary_now(self, seconds=5):
        """The radio's account of the session in progress (SIGUSR1)."""
        with open(self.log_path, errors="replace") as f:
            seen = len(f.read())
        self.proc.send_signal(signal.SIGUSR1)
        give_up = time.monotonic() + seconds
        while time.monotonic() < give_up:
            self.log.flush()
            with open(self.log_path, errors="replace") as f:
                fresh = f.read()[seen:]
            for line in fresh.splitlines():
                if line.startswith("selkin-radio-sim: now: "):
                    return line
            time.sleep(0.05)
        return "Error: the radio gave no account of its session"

    def stop(self):
        """Ends the radio (its session summaries go to its log) and returns the log."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()
        with open(self.log_path, errors="replace") as f:
            return f.read()


class Monitor:
    """The guest machine's human monitor on a Unix socket."""

    def __init__(self, path):
        self.path = path

    def command(self, line, seconds=10):
        give_up = time.monotonic() + seconds
        while True:
            try:
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.settimeout(seconds)
                s.connect(self.path)
                break
            except OSError:
                s.close()
                if time.monotonic() > give_up:
                    raise
                time.sleep(0.1)
        with s:
            reply = b""
            s.sendall(line.encode() + b"\n")
            # The prompt comes back after the command's own output.
            while reply.count(b"(qemu)") < 2 and time.monotonic() < give_up:
                try:
                    chunk = s.recv(4096)
                except socket.timeout:
                    break
                if not chunk:
                    break
                reply += chunk
        text = re.sub(r"\x1b\[[0-9;]*[A-Za-z]", "", reply.decode(errors="replace"))
        return text.replace("\r", "")


def qemu_command(kernel, initrd, run_dir, share, monitor_path, ports, null_uarts, memory):
    cmd = [
        "qemu-system-x86_64", "-accel", "tcg", "-m", str(memory), "-smp", "1",
        "-nic", "none", "-display", "none", "-vga", "none", "-no-reboot", "-nodefaults",
        "-kernel", kernel, "-initrd", initrd,
        "-append", "console=ttyS0 panic=-1 loglevel=5",
        "-chardev", f"file,id=console,path={os.path.join(run_dir, 'console.log')}",
        "-device", "isa-serial,chardev=console,index=0",
        "-monitor", f"unix:{monitor_path},server=on,wait=off",
        "-fsdev", "local,id=hostroot,path=/,readonly=on,security_model=none,multidevs=remap",
        "-device", "virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot",
        "-fsdev", f"local,id=results,path={share},security_model=none",
        "-device", "virtio-9p-pci,fsdev=results,mount_tag=results",
    ]
    if "ttyS1" in ports:
        cmd += ["-chardev", f"serial,id=uart1,path={ports['ttyS1']}",
                "-device", "isa-serial,chardev=uart1,index=1"]
    for index in null_uarts:
        cmd += ["-chardev", f"null,id=uart{index}",
                "-device", f"isa-serial,chardev=uart{index},index={index}"]
    if "ttyUSB0" in ports:
        cmd += ["-device", "qemu-xhci,id=xhci",
                "-chardev", f"serial,id=ftdi1,path={ports['ttyUSB0']}",
                "-device", "usb-serial,id=ftdi,bus=xhci.0,chardev=ftdi1"]
    return cmd


# What the guest writes while it is being written, then renames to request-N.
_REQUEST_NAME = re.compile(r"request-([0-9]+)")

# A request line that starts with this expects the monitor to refuse the
# command; any other request whose reply is an error fails the case.
EXPECT_ERROR = "expect-error "


def monitor_error(reply):
    """The line of a monitor reply that says the command failed, or None."""
    for line in reply.splitlines():
        line = line.strip()
        if line.startswith("Error:") or line.startswith("unknown command"):
            return line
    return None


def serve_guest_requests(share, handle, handled, log, failures):
    """Answers what the guest asked for (request-N files): see `handle`.

    Each request runs once: only the name the guest renames a request to
    counts, never the file it writes first. A reply that is an error the
    request did not expect is added to `failures`, for the case to fail with.
    """
    names = [n for n in os.listdir(share) if _REQUEST_NAME.fullmatch(n) and n not in handled]
    for name in sorted(names, key=lambda n: int(_REQUEST_NAME.fullmatch(n).group(1))):
        path = os.path.join(share, name)
        with open(path) as f:
            line = f.read().strip()
        if not line:
            continue  # renamed before its line reached the share: read again next time
        handled.add(name)
        expect_error = line.startswith(EXPECT_ERROR)
        command = line[len(EXPECT_ERROR):] if expect_error else line
        reply = handle(command)
        error = monitor_error(reply)
        log.write(f"request: {line}\n{reply}\n")
        if error and not expect_error:
            why = f"the host's answer to the guest's '{command}' is an error: {error}"
            log.write(f"UNEXPECTED: {why}\n")
            failures.append(why)
        elif expect_error and not error:
            why = f"the guest's '{command}' was to fail, and did not: {reply.strip()!r}"
            log.write(f"UNEXPECTED: {why}\n")
            failures.append(why)
        log.flush()
        with open(path + ".reply", "w") as f:
            f.write(reply)
        os.rename(path + ".reply", path + ".done")


def tail(path, lines):
    try:
        with open(path, errors="replace") as f:
            return "".join(f.readlines()[-lines:])
    except OSError:
        return "(none)\n"


def run(args):
    scenario = {**scenarios.SCENARIOS, **scenarios.BENCHES}[args.scenario]
    build = os.path.abspath(args.build_dir)
    sim = os.path.join(build, "sim", "selkin-radio-sim")

    if shutil.which("qemu-system-x86_64") is None:
        return "qemu-system-x86_64 is missing: install qemu-system-x86 (scripts/install-deps.sh)"
    image = subprocess.run([sys.executable, os.path.join(HERE, "guest_image.py"),
                            args.guest_dir, os.path.join(HERE, "guest", "init.sh")],
                           capture_output=True, text=True)
    if image.returncode != 0:
        print(image.stderr, end="")
        return "the guest's kernel or initramfs could not be made"
    kernel, initrd = image.stdout.split()

    run_dir = args.run_dir or os.path.join(build, "tests", "realport", "runs", args.scenario)
    shutil.rmtree(run_dir, ignore_errors=True)
    share = os.path.join(run_dir, "share")
    os.makedirs(share)
    with open(os.path.join(share, "run.sh"), "w") as f:
        f.write(f"REALPORT_BUILD='{build}'\nREALPORT_SOURCE='{HERE}'\n"
                f"REALPORT_SCENARIO='{args.scenario}'\n"
                f". '{HERE}/guest/lib.sh'\n. '{HERE}/guest/{scenario.script}'\nfinish\n")

    # A short path: a Unix socket's name may not be long.
    sock_dir = tempfile.mkdtemp(prefix="realport-")
    monitor = Monitor(os.path.join(sock_dir, "monitor"))
    radios = {}
    qemu = None
    runner_log = open(os.path.join(run_dir, "runner.log"), "w")
    failure = None
    host_logs = {}
    try:
        for port, sim_args in scenario.radios.items():
            radios[port] = Radio(sim, sim_args, os.path.join(run_dir, f"radio-{port}.log"))
        cmd = qemu_command(kernel, initrd, run_dir, share, monitor.path,
                           {p: r.device for p, r in radios.items()}, scenario.null_uarts,
                           scenario.memory)

        def handle(line):
            # "radio PORT": the account of that radio's session so far; any
            # other line is a command for QEMU's monitor.
            words = line.split()
            if len(words) == 2 and words[0] == "radio" and words[1] in radios:
                return radios[words[1]].summary_now()
            if words and words[0] == "radio":
                return f"Error: no radio is behind '{' '.join(words[1:])}'"
            return monitor.command(line)

        runner_log.write(" ".join(cmd) + "\n")
        runner_log.flush()
        started = time.monotonic()
        qemu = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=runner_log,
                                stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        handled = set()
        request_failures = []
        while qemu.poll() is None:
            if time.monotonic() - started > args.bound:
                failure = (f"the guest was still running after {args.bound} s and was "
                           "killed: a program in it hangs")
                qemu.kill()
                break
            serve_guest_requests(share, handle, handled, runner_log, request_failures)
            time.sleep(0.1)
        qemu.wait()
        if request_failures and failure is None:
            failure = "; ".join(request_failures)
        runner_log.write(f"guest ran {time.monotonic() - started:.1f} s\n")
    except (RuntimeError, OSError) as e:
        failure = str(e)
    finally:
        if qemu is not None and qemu.poll() is None:
            qemu.kill()
            qemu.wait()
        for port, radio in radios.items():
            host_logs[port] = radio.stop()
        shutil.rmtree(sock_dir, ignore_errors=True)
        runner_log.close()

    status_file = os.path.join(share, "run.status")
    if failure is None:
        if not os.path.exists(status_file):
            failure = "the guest ended before its scenario did (see its console log)"
        elif open(status_file).read().strip() != "0":
            failure = "the scenario's checks in the guest failed"
    if failure is None:
        for check in scenario.host_checks:
            why = check(host_logs, share)
            if why:
                failure = why
                break

    print(f"--- the guest's scenario output ({os.path.join(share, 'run.out')}):")
    print(tail(os.path.join(share, "run.out"), 200), end="")
    for port, text in host_logs.items():
        print(f"--- the radio on {port}:")
        print(text, end="")
    if failure:
        print(f"--- the guest's console (last lines of {os.path.join(run_dir, 'console.log')}):")
        print(tail(os.path.join(run_dir, "console.log"), 60), end="")
        print(f"--- the runner ({os.path.join(run_dir, 'runner.log')}):")
        print(tail(os.path.join(run_dir, "runner.log"), 30), end="")
    return failure


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--guest-dir", required=True)
    parser.add_argument("--bound", type=float, default=240,
                        help="seconds after which a guest still running is killed")
    parser.add_argument("--run-dir",
                        help="where the run's files go (default: the build tree's runs/SCENARIO), "
                             "so that one scenario can run several times at once")
    parser.add_argument("scenario", choices=sorted({**scenarios.SCENARIOS, **scenarios.BENCHES}))
    args = parser.parse_args()
    failure = run(args)
    if failure:
        print(f"realport {args.scenario}: FAILED: {failure}")
        return 1
    print(f"realport {args.scenario}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
