"""Keeps a selkin-flash --json record for the suite's schema check
(tests/records/validate_records.py): the folder is in SELKIN_TEST_RECORDS."""
import os
import re


def keep_record(name, record):
    """Writes `record` (the program's standard output, bytes) as NAME.jsonl."""
    folder = os.environ.get("SELKIN_TEST_RECORDS")
    if not folder:
        return
    os.makedirs(folder, exist_ok=True)
    safe = re.sub(r"[^A-Za-z0-9_.-]", "_", name)
    with open(os.path.join(folder, safe + ".jsonl"), "wb") as f:
        f.write(record)
