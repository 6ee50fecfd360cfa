"""The realport scenarios: what each guest has on its ports, which guest script
runs, and what the host checks afterwards in the radios' own accounts.

radios: guest port ("ttyS1", the 16550; "ttyUSB0", the FTDI adapter) to the
selkin-radio-sim arguments of the radio (or looped cable) behind it.
null_uarts: further 16550s (ttyS2, ttyS3) with nothing behind them.
host_checks: functions of (radio logs by port, the run's shared folder) that
return why the case fails, or None.
"""

import os
import re
import sys
from dataclasses import dataclass, field

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "records"))
from kept_records import keep_record  # noqa: E402


@dataclass
class Scenario:
    script: str
    radios: dict
    null_uarts: list = field(default_factory=list)
    host_checks: list = field(default_factory=list)
    memory: int = 512


def ended_sessions(log):
    return [line for line in log.splitlines()
            if re.match(r"selkin-radio-sim: (radio \d+ )?session \d+:", line)]


def verified_update(port):
    """The radio behind `port` went through a whole update and saw no fault."""

    def check(logs, _share):
        sessions = ended_sessions(logs.get(port, ""))
        if not sessions:
            return f"the radio on {port} was never updated"
        last = sessions[-1]
        if " 0 violations" not in last or "ended in verify" not in last:
            return f"the radio on {port} did not see a clean update: {last}"
        return None

    return check


def radio_traffic(port, want_bytes):
    """The radio behind `port` received bytes (want_bytes) or none at all."""

    def check(logs, _share):
        sessions = ended_sessions(logs.get(port, ""))
        if want_bytes and not sessions:
            return f"the radio on {port} received nothing"
        if not want_bytes and sessions:
            return f"the radio on {port} received bytes: {sessions[0]}"
        return None

    return check


def keeps_records(*names):
    """The --json records the guest left in the shared folder (NAME.jsonl)
    go to the suite's schema check (tests/records)."""

    def check(_logs, share):
        for name in names:
            path = os.path.join(share, name + ".jsonl")
            if not os.path.exists(path):
                return f"the guest left no record {name}.jsonl"
            with open(path, "rb") as f:
                keep_record("realport-" + name, f.read())
        return None

    return check


SCENARIOS = {
    # A whole update through each driver at Auto, and both at once.
    "update_8250": Scenario("update.sh", {"ttyS1": []}, host_checks=[verified_update("ttyS1")]),
    "update_ftdi": Scenario("update.sh", {"ttyUSB0": []},
                            host_checks=[verified_update("ttyUSB0")]),
    "two_radios": Scenario("two_radios.sh", {"ttyS1": [], "ttyUSB0": []},
                           host_checks=[verified_update("ttyS1"), verified_update("ttyUSB0")]),
    # Every kind of open, and what each leaves of the port; the console too.
    "port_state": Scenario("port_state.sh", {"ttyS1": [], "ttyUSB0": ["--loopback"]},
                           host_checks=[verified_update("ttyS1")]),
    # Paced, so that the update is still running when the adapter goes.
    "adapter_pull": Scenario("adapter_pull.sh", {"ttyUSB0": ["--pace"]}),
    # The radio answers the device selection with error 0x42: an update that
    # ran ends there with status 66, quickly.
    "busy_port": Scenario("busy_port.sh", {"ttyS1": ["--error=device:42"]},
                          host_checks=[radio_traffic("ttyS1", True)]),
    "cable_check": Scenario("cable_check.sh", {"ttyS1": ["--loopback"], "ttyUSB0": ["--loopback"]},
                            host_checks=[radio_traffic("ttyS1", True),
                                         radio_traffic("ttyUSB0", True),
                                         keeps_records("record-cable-user")]),
    "dialout_user": Scenario("dialout_user.sh", {"ttyS1": []},
                             host_checks=[verified_update("ttyS1")]),
    "standin_refusal": Scenario("standin_refusal.sh", {"ttyS1": [], "ttyUSB0": []},
                                host_checks=[radio_traffic("ttyS1", False),
                                             radio_traffic("ttyUSB0", False)]),
    "listing_states": Scenario("listing_states.sh", {"ttyUSB0": []}, null_uarts=[1, 2, 3],
                               host_checks=[keeps_records("record-list-root",
                                                          "record-list-user")]),
}

# Paced updates for bench/realport_bench.sh, not test cases: the radio gives
# every byte its time on the line, as a real line would.
BENCHES = {
    "bench_8250": Scenario("bench.sh", {"ttyS1": ["--pace"]}, host_checks=[verified_update("ttyS1")]),
    "bench_8250_fifo8": Scenario("bench.sh", {"ttyS1": ["--pace"]},
                                 host_checks=[verified_update("ttyS1")]),
    "bench_ftdi": Scenario("bench.sh", {"ttyUSB0": ["--pace"]},
                           host_checks=[verified_update("ttyUSB0")]),
    # The cable check's prediction for the same paths, against a looped cable.
    "bench_check_8250": Scenario("bench_check.sh", {"ttyS1": ["--loopback"]}),
    "bench_check_8250_fifo8": Scenario("bench_check.sh", {"ttyS1": ["--loopback"]}),
    "bench_check_ftdi": Scenario("bench_check.sh", {"ttyUSB0": ["--loopback"]}),
}
