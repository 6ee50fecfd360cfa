#!/usr/bin/python3
"""The realport runner's side of the guest's requests (realport.py
serve_guest_requests), without a guest: the share as the guest's ask_host
leaves it at each moment (guest/lib.sh), and a stand-in for QEMU's monitor."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import realport  # noqa: E402


class Log:
    def __init__(self):
        self.text = ""

    def write(self, text):
        self.text += text

    def flush(self):
        pass


class ServeGuestRequestsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.share = self.dir.name
        self.handled = set()
        self.failures = []
        self.log = Log()
        self.ran = []
        self.replies = {}

    def tearDown(self):
        self.dir.cleanup()

    def handle(self, command):
        self.ran.append(command)
        return self.replies.get(command, f"(qemu) {command}\n(qemu) ")

    def serve(self):
        realport.serve_guest_requests(self.share, self.handle, self.handled, self.log,
                                      self.failures)

    def write(self, name, text):
        with open(os.path.join(self.share, name), "w") as f:
            f.write(text)

    def rename(self, old, new):
        os.rename(os.path.join(self.share, old), os.path.join(self.share, new))

    def test_each_request_runs_once_whichever_moment_the_host_looks(self):
        # ask_host writes request-N.tmp, then renames it to request-N; the
        # host looks at the share while either is there, and again later.
        self.write("request-1.tmp", "device_del ftdi\n")
        self.serve()
        self.assertEqual(self.ran, [])
        self.rename("request-1.tmp", "request-1")
        self.serve()
        self.serve()
        self.assertEqual(self.ran, ["device_del ftdi"])
        self.assertEqual(sorted(os.listdir(self.share)), ["request-1", "request-1.done"])

        # The next request while the answer to the first is still there.
        self.write("request-2.tmp", "radio ttyS1\n")
        self.serve()
        self.rename("request-2.tmp", "request-2")
        self.serve()
        self.assertEqual(self.ran, ["device_del ftdi", "radio ttyS1"])
        with open(os.path.join(self.share, "request-2.done")) as f:
            self.assertEqual(f.read(), "(qemu) radio ttyS1\n(qemu) ")
        self.assertEqual(self.failures, [])

    def test_requests_run_in_the_order_the_guest_made_them(self):
        for n in (10, 9, 2):
            self.write(f"request-{n}", f"command {n}\n")
        self.serve()
        self.assertEqual(self.ran, ["command 2", "command 9", "command 10"])

    def test_an_error_the_request_did_not_expect_fails_the_case(self):
        cases = [
            # what the guest asked, the monitor's reply, the failure expected
            ("device_del ftdi", "(qemu) device_del ftdi\nError: Device 'ftdi' not found\n(qemu) ",
             "Error: Device 'ftdi' not found"),
            ("info foo", "(qemu) info foo\nunknown command: 'info foo'\n(qemu) ",
             "unknown command: 'info foo'"),
            ("expect-error device_del ftdi", "(qemu) device_del ftdi\n(qemu) ", "was to fail"),
            ("expect-error device_del gone",
             "(qemu) device_del gone\nError: Device 'gone' not found\n(qemu) ", None),
            ("device_add usb-serial,id=ftdi2", "(qemu) device_add usb-serial,id=ftdi2\n(qemu) ",
             None),
        ]
        for n, (line, reply, failure) in enumerate(cases, 1):
            with self.subTest(line):
                self.failures.clear()
                command = line.removeprefix(realport.EXPECT_ERROR)
                self.replies[command] = reply
                self.write(f"request-{n}", line + "\n")
                self.serve()
                self.assertEqual(self.ran[-1], command)
                if failure is None:
                    self.assertEqual(self.failures, [])
                else:
                    self.assertEqual(len(self.failures), 1)
                    self.assertIn(failure, self.failures[0])
                    self.assertIn("UNEXPECTED", self.log.text)
                with open(os.path.join(self.share, f"request-{n}.done")) as f:
                    self.assertEqual(f.read(), reply)


if __name__ == "__main__":
    unittest.main()
