#!/bin/sh
# Makes assets/icons/selkin.ico, the Windows program's icon, from the window's PNG
# icons (assets/icons/selkin-*.png; DrawIcon.cpp draws those). Run it after the PNGs
# change and commit the result; the build only reads the .ico. Needs
# ImageMagick's convert (scripts/install-deps.sh installs it).
set -eu
cd "$(dirname "$0")/.."
icons=assets/icons
convert "$icons/selkin-16.png" "$icons/selkin-24.png" "$icons/selkin-32.png" \
  "$icons/selkin-48.png" "$icons/selkin-64.png" "$icons/selkin-128.png" "$icons/selkin.ico"
