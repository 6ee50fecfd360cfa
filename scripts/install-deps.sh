#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

# dpkg-dev and file: the .deb's runtime dependencies are read from the programs.
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev qt6-base-dev libgl-dev
  dpkg-dev file
  # An update keeps the system awake with a logind inhibitor lock, asked for
  # through sd-bus; its tests run a private bus with a stand-in logind.
  libsystemd-dev dbus-daemon
  # The Windows programs: the MinGW-w64 cross compiler, and Wine to run their
  # tests (GoogleTest is built for them from libgtest-dev's sources); chmcmd
  # for their help file and makensis for their setup program.
  g++-mingw-w64-x86-64-posix wine wine64 fp-utils-3.2.2 nsis
  # Wine's own fonts: without them the window scenario's screenshots show the
  # caption buttons as letters.
  fonts-wine
  # The Windows window: its dialog tests run on a virtual X display (xvfb-run);
  # ImageMagick remakes its icon (scripts/make-windows-icon.sh).
  xvfb xauth imagemagick
  # The window scenario presses the keys of the Windows window with xdotool.
  xdotool
  # The Linux window's desktop tests (tests/a11y): a window manager, a D-Bus
  # session with the accessibility bus, AT-SPI for Python, and xprop and
  # xwininfo to find a window's title bar.
  openbox dbus at-spi2-core python3-pyatspi x11-utils
  # The fuzzers (scripts/run-fuzz.sh): clang and its libFuzzer and sanitizer runtimes.
  clang libclang-rt-dev
  # The tests that read selkin-flash's --json records, and their check against
  # the record's JSON Schema.
  python3 python3-jsonschema
  # The manual pages are rendered and checked against --help (man, groff).
  man-db groff-base

  # The realport tier (tests/realport): QEMU guests, software-emulated, with a
  # busybox initramfs; the kernel package they boot is fetched by the tier
  # itself (apt-get download, unpacked into the build tree, never installed).
  # Its runner and checks are Python programs.
  qemu-system-x86 busybox-static)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo=(sudo); else
    echo "error: not root and no sudo; install these packages first: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
