#!/usr/bin/python3
"""No colour is fixed in either window or the help page: they draw with the
system's colours, so a high-contrast scheme or a dark desktop reaches every
control and every line of help. A colour written into the sources (a CSS
colour, a QColor, a style sheet, an RGB value, a brush) would keep its value
whatever the user chose.

Usage: fixed_colours_test.py SOURCE-DIR
"""

import os
import re
import sys

FOLDERS = ("qtui", "winui", "dialog", "assets/help")
EXTENSIONS = (".cpp", ".h", ".rc", ".in", ".html", ".css", ".qrc")
FIXED = re.compile(
    r"(?<![-\w])(color|background|background-color|border-color)\s*:"  # CSS
    r"|\b(bg)?color\s*=|<font\b"  # HTML
    r"|\bQColor\b|\bQPalette\b|setStyleSheet|\bQt::(white|black|red|darkRed|green|darkGreen|blue"
    r"|darkBlue|cyan|darkCyan|magenta|darkMagenta|yellow|darkYellow|gray|darkGray|lightGray)\b"
    r"|\bRGB\s*\(|CreateSolidBrush|SetTextColor|SetBkColor|WM_CTLCOLOR",
    re.IGNORECASE)


def main(source):
    found = []
    for folder in FOLDERS:
        for root, _, files in os.walk(os.path.join(source, folder)):
            for name in files:
                if not name.endswith(EXTENSIONS):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        if FIXED.search(line):
                            found.append("%s:%d: %s" % (os.path.relpath(path, source), number,
                                                        line.strip()))
    for line in found:
        print("a fixed colour:", line)
    return 1 if found else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
