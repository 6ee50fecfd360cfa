#!/usr/bin/env python3
"""A program's --help against its manual page and cli/README.md: the same
options in the same order, the same ways to run it, the same exit statuses;
and the page renders without a warning.

Usage: help_and_manual.py [--flash CMD --flash-page PAGE [--readme README]]
                          [--sim CMD --sim-page PAGE]
CMD may be several words (a program run through Wine).
"""
import argparse
import gzip
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

failures = []
temporary = []


def fail(message):
    failures.append(message)


def run_help(command):
    run = subprocess.run(shlex.split(command) + ["--help"], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, timeout=120)
    if run.returncode != 0:
        fail("%s --help ended with %d: %s" % (command, run.returncode, run.stderr.decode()))
    # Wine's console hands on \r\n.
    return run.stdout.decode().replace("\r\n", "\n")


def help_options(text):
    """The spellings --help lists: (alias or None, name), in order."""
    found = []
    for line in text.splitlines():
        m = re.match(r"^  (?:(-\w), )?(--[a-z][a-z-]*)(?=[ =]|$)", line)
        if m:
            found.append((m.group(1), m.group(2)))
    return found


def roff_sections(page):
    """Each .SH section's source lines, by title."""
    sections, title = {}, None
    for line in page.splitlines():
        if line.startswith(".SH "):
            title = line[4:].strip().strip('"')
            sections[title] = []
        elif title is not None:
            sections[title].append(line)
    return sections


def unescape(roff):
    return roff.replace("\\-", "-").replace("\\e", "\\")


def page_options(page):
    """The tags of the OPTIONS section's paragraphs: (alias or None, name)."""
    lines = roff_sections(page).get("OPTIONS", [])
    found = []
    for i, line in enumerate(lines):
        if line != ".TP" or i + 1 >= len(lines):
            continue
        words = re.findall(r"(?<![\w\\])\\-(?:\\-[a-z][a-z\\-]*|\w)", lines[i + 1])
        names = [unescape(w) for w in words]
        long_names = [n for n in names if n.startswith("--")]
        short = [n for n in names if not n.startswith("--")]
        if len(long_names) != 1:
            fail("an OPTIONS tag that names no one option: %r" % lines[i + 1])
            continue
        found.append((short[0] if short else None, long_names[0]))
    return found


def help_forms(text, program):
    """The usage lines of --help, each form on one line."""
    forms = []
    for line in text.split("\n\n", 1)[0].splitlines():
        if line.startswith("Usage: " + program) or line.startswith("       " + program + " "):
            forms.append(line.split(None, 1)[1] if line.startswith("Usage:") else line.strip())
        elif forms:
            forms[-1] += " " + line.strip()
    return [" ".join(f.split()) for f in forms]


def rendered(page_path):
    """The page as man shows it, without line breaks inside a paragraph."""
    env = dict(os.environ, MANWIDTH="400", LC_ALL="C.UTF-8")
    run = subprocess.run(["man", "--no-hyphenation", "--no-justification", "-l", page_path],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=60)
    if run.returncode != 0 or run.stderr:
        fail("man -l %s: %s" % (page_path, run.stderr.decode()))
    text = run.stdout.decode()
    # Whatever a terminal would be told about bold and minus signs.
    text = re.sub(r".\x08", "", text)
    return text.replace("\u2212", "-").replace("\u2010", "-")


def page_forms(page_path, program):
    text = rendered(page_path)
    section = text.split("SYNOPSIS", 1)[-1].split("DESCRIPTION", 1)[0]
    return [" ".join(line.split()) for line in section.splitlines() if line.strip()]


def help_statuses(text, heading):
    """The terms of an exit status list of --help."""
    terms = []
    if heading + "\n" not in text:
        fail("--help has no list under %r" % heading)
        return terms
    for line in text.split(heading + "\n", 1)[1].splitlines():
        m = re.match(r"^  (\S+(?: \(0x[0-9A-F]+\))?)", line)
        if not m:
            if line.startswith("  "):
                continue  # a continuation
            break
        terms.append(m.group(1).split()[0])
    return terms


def page_statuses(page):
    """The two lists of the EXIT STATUS section: an update's and the cable check's."""
    lists, current = [[]], 0
    lines = roff_sections(page).get("EXIT STATUS", [])
    for i, line in enumerate(lines):
        if "check\\-cable" in line:
            lists.append([])
            current = 1
        if line == ".TP" and i + 1 < len(lines) and lines[i + 1].startswith(".B "):
            lists[current].append(unescape(lines[i + 1][3:]).split()[0])
    return lists + [[]] * (2 - len(lists))


def readme_statuses(readme, heading_pattern):
    """The first column of the status table after the heading."""
    m = re.search(heading_pattern, readme, re.M)
    if not m:
        fail("cli/README.md has no %r" % heading_pattern)
        return []
    terms = []
    for line in readme[m.end():].splitlines():
        row = re.match(r"^\| ([^|]+?) \|", line)
        if row:
            if row.group(1) not in ("status",) and not set(row.group(1)) <= set("-"):
                terms.append(row.group(1).split()[0])
        elif terms:
            break
    return terms


def check_page(command, page_path, program):
    text = run_help(command)
    if page_path.endswith(".gz"):
        # An installed page may be compressed; the tools below read it plain.
        with gzip.open(page_path, "rt", encoding="utf-8") as f:
            page = f.read()
        plain = tempfile.NamedTemporaryFile("w", suffix=".1", delete=False, encoding="utf-8")
        plain.write(page)
        plain.close()
        page_path = plain.name
        temporary.append(plain.name)
    else:
        with open(page_path, encoding="utf-8") as f:
            page = f.read()
    if help_options(text) != page_options(page):
        fail("%s: --help lists %s\nbut the manual page %s" %
             (program, help_options(text), page_options(page)))
    if not help_options(text):
        fail("%s: no options found in --help:\n%s" % (program, text))
    if help_forms(text, program) != page_forms(page_path, program):
        fail("%s: --help's usage\n  %s\nbut the manual page's synopsis\n  %s" %
             (program, "\n  ".join(help_forms(text, program)),
              "\n  ".join(page_forms(page_path, program))))
    checked = subprocess.run(["groff", "-ww", "-z", "-man", page_path], stderr=subprocess.PIPE)
    if checked.returncode != 0 or checked.stderr:
        fail("groff -ww -z %s: %s" % (page_path, checked.stderr.decode()))
    if shutil.which("lexgrog"):
        named = subprocess.run(["lexgrog", page_path], stdout=subprocess.PIPE)
        if named.returncode != 0 or (program + " - ") not in named.stdout.decode():
            fail("lexgrog %s: %s" % (page_path, named.stdout.decode()))
    return text, page


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--flash")
    parser.add_argument("--flash-page")
    parser.add_argument("--readme")
    parser.add_argument("--sim")
    parser.add_argument("--sim-page")
    args = parser.parse_args()

    if args.flash:
        text, page = check_page(args.flash, args.flash_page, "selkin-flash")
        update, cable = page_statuses(page)
        help_update = help_statuses(text, "Exit status:")
        help_cable = help_statuses(text, "Exit status with --check-cable:")
        if help_update != update or help_cable != cable:
            fail("exit statuses: --help %s and %s, the manual page %s and %s" %
                 (help_update, help_cable, update, cable))
        if args.readme:
            with open(args.readme, encoding="utf-8") as f:
                readme = f.read()
            # The README's block is --help up to the end of the option list.
            block = readme.split("```\n", 2)[1]
            shown = text.split("\n\nCtrl-C cancels", 1)[0] + "\n"
            if block != shown:
                fail("cli/README.md's usage block is not --help's:\n--- README\n%s--- --help\n%s" %
                     (block, shown))
            readme_update = readme_statuses(readme, r"^## Exit status$")
            readme_cable = readme_statuses(readme, r"^\| status \| meaning, with `--check-cable` \|$")
            if sorted(readme_update) != sorted(help_update):
                fail("exit statuses: cli/README.md %s, --help %s" % (readme_update, help_update))
            if sorted(readme_cable) != sorted(help_cable):
                fail("cable check statuses: cli/README.md %s, --help %s" %
                     (readme_cable, help_cable))
    if args.sim:
        check_page(args.sim, args.sim_page, "selkin-radio-sim")

    for path in temporary:
        os.unlink(path)
    for message in failures:
        print("FAIL: " + message, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("ok")


main()
