"""A private desktop for the real window: a virtual X display (Xvfb) with a
window manager (openbox), a D-Bus session bus of its own on which the
accessibility bus (AT-SPI) starts, and selkin-update-demo on it with the
simulated radio as COM1.

Everything started here runs in process groups of its own and is ended by
them when the desktop closes; nothing of the user's session is touched.

Waits are on conditions with generous deadlines, never fixed pauses: a
loaded two-core machine may take many seconds to draw a window.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# What a wait allows before it counts as not come to pass; far more than an
# unloaded machine needs.
UI_DEADLINE = 60.0


class TestFailure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise TestFailure(what)


class Desktop:
    def __init__(self, demo):
        self.demo = demo
        self.work = tempfile.mkdtemp(prefix="selkin-a11y-")
        os.chmod(self.work, 0o700)
        self.groups = []  # process group ids, last started first ended
        self.processes = []
        self.demo_process = None
        self.env = dict(os.environ)
        # The window under test draws on this desktop only.
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
                     "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER", "QT_SCALE_FACTOR"):
            self.env.pop(name, None)
        runtime = os.path.join(self.work, "runtime")
        os.mkdir(runtime, 0o700)
        # The window's update logs go here, and the folder it opens in the file
        # manager goes to a stand-in for xdg-open that notes what it was given.
        self.state = os.path.join(self.work, "state")
        self.opened = os.path.join(self.work, "xdg-open.args")
        tools = os.path.join(self.work, "bin")
        os.mkdir(tools)
        stand_in = os.path.join(tools, "xdg-open")
        with open(stand_in, "w") as script:
            script.write('#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' % self.opened)
        os.chmod(stand_in, 0o755)
        self.env.update({"HOME": self.work, "XDG_RUNTIME_DIR": runtime,
                         "XDG_CONFIG_HOME": os.path.join(self.work, "config"),
                         "XDG_CACHE_HOME": os.path.join(self.work, "cache"),
                         "XDG_STATE_HOME": self.state,
                         "PATH": tools + os.pathsep + self.env.get("PATH", "/usr/bin:/bin")})

    # -- starting and stopping -------------------------------------------------

    def _start(self, argv, **kwargs):
        process = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL,
                                   start_new_session=True, **kwargs)
        self.groups.append(process.pid)
        self.processes.append(process)
        return process

    def _start_reporting(self, argv, what):
        """Starts argv, where "{fd}" stands for the write end of a pipe on which
        it reports one line (its display, its address); returns that line."""
        reader, writer = os.pipe()
        try:
            self._start([arg.replace("{fd}", str(writer)) for arg in argv], pass_fds=(writer,),
                        stdout=subprocess.DEVNULL,
                        stderr=open(os.path.join(self.work, what + ".log"), "wb"))
        finally:
            os.close(writer)
        with os.fdopen(reader, "rb") as pipe:
            line = pipe.readline().decode().strip()
        check(line, "%s did not start (see %s.log)" % (what, what))
        return line

    def start(self):
        display = self._start_reporting(
            ["Xvfb", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-displayfd", "{fd}"],
            "xvfb")
        self.env["DISPLAY"] = ":" + display
        # Its services (the accessibility bus and its registry) start on
        # demand, as children of the bus in its process group.
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._start_reporting(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"],
            "dbus")

        ready = os.path.join(self.work, "openbox-ready")
        self._start(["openbox", "--sm-disable", "--startup", "touch " + ready],
                    stdout=subprocess.DEVNULL,
                    stderr=open(os.path.join(self.work, "openbox.log"), "wb"))
        wait_for(lambda: os.path.exists(ready), "the window manager to start")

        # This process reads the accessibility tree from the same session.
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME"):
            os.environ[name] = self.env[name]
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)

    def start_window(self):
        """Starts the window; Qt reaches the accessibility bus from the start."""
        env = dict(self.env)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"
        self.demo_log = os.path.join(self.work, "demo.log")
        self.demo_process = subprocess.Popen(
            [self.demo], env=env, stdin=subprocess.DEVNULL, start_new_session=True,
            stdout=open(self.demo_log, "wb"), stderr=subprocess.STDOUT)
        self.groups.append(self.demo_process.pid)
        return self.demo_process

    def log_folder(self):
        """Where the window writes its update logs."""
        return os.path.join(self.state, "selkin-update", "logs")

    def folders_opened(self):
        """The folders the window handed to xdg-open, in order."""
        try:
            with open(self.opened) as args:
                return args.read().splitlines()
        except OSError:
            return []

    def window_log(self):
        try:
            with open(self.demo_log, errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    def close(self):
        for group in reversed(self.groups):
            try:
                os.killpg(group, signal.SIGTERM)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 10
        for group in reversed(self.groups):
            while time.monotonic() < deadline:
                try:
                    os.killpg(group, 0)
                except ProcessLookupError:
                    break
                time.sleep(0.05)
            else:
                try:
                    os.killpg(group, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        for process in self.processes + [self.demo_process]:
            if process is not None:
                process.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    # -- the X side: windows by title, keys and clicks ------------------------

    def xdotool(self, *args):
        result = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                                capture_output=True, text=True, timeout=UI_DEADLINE)
        return result.stdout.strip() if result.returncode == 0 else None

    def windows_titled(self, title, shown_only=True):
        """The X windows titled title: those shown, or all that exist."""
        shown = ["--onlyvisible"] if shown_only else []
        found = self.xdotool("search", *shown, "--name", "^%s$" % title)
        return found.split() if found else []

    def active_window(self):
        return self.xdotool("getactivewindow")

    def key(self, *keys):
        check(self.xdotool("key", "--clearmodifiers", *keys) is not None,
              "xdotool could not press %s" % " ".join(keys))

    def click(self, x, y):
        check(self.xdotool("mousemove", "--sync", int(x), int(y), "click", "1") is not None,
              "xdotool could not click at %d,%d" % (x, y))

    def frame_extents(self, window):
        """(left, right, top, bottom) of the frame the window manager draws."""
        out = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=self.env,
                             capture_output=True, text=True, timeout=UI_DEADLINE).stdout
        if "=" not in out:
            return None
        return tuple(int(part) for part in out.split("=", 1)[1].split(","))

    def client_geometry(self, window):
        """(x, y, width, height) of the window's own area on the screen."""
        out = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True,
                             text=True, timeout=UI_DEADLINE).stdout
        values = {}
        for line in out.splitlines():
            if ":" in line:
                name, value = line.split(":", 1)
                values[name.strip()] = value.strip()
        return tuple(int(values[name]) for name in
                     ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def wait_for(condition, what, deadline=UI_DEADLINE, pump=None):
    """Waits until condition() is true; fails, naming what, after deadline s."""
    end = time.monotonic() + deadline
    while True:
        if pump is not None:
            pump()
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise TestFailure("waited %d s for %s" % (deadline, what))
        time.sleep(0.05)


def run(test, demo):
    """Runs test(desktop) on a fresh desktop; the exit status of the process."""
    desktop = Desktop(demo)
    try:
        desktop.start()
        test(desktop)
    except TestFailure as failure:
        print("FAIL:", failure)
        log = desktop.window_log()
        if log:
            print("--- the window's output\n" + log)
        return 1
    finally:
        desktop.close()
    return 0


if __name__ == "__main__":
    sys.exit("desktop.py is a module of the window's accessibility tests")
