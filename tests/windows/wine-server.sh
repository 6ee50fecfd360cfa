#!/bin/sh
# Starts or stops the Wine server that the Windows tests share.
# Usage: wine-server.sh start|stop PREFIX COM1-LINK
#   start: makes PREFIX if needed, maps COM1 to COM1-LINK (a symbolic link the
#          serial tests point at their simulated radio) and COM2 to /dev/null
#          (a port that is no serial device), starts the server.
#   stop:  stops the server and removes PREFIX and the link.
set -eu
action=$1
export WINEPREFIX=$2
link=$3
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY

case "$action" in
  start)
    mkdir -p "$(dirname "$WINEPREFIX")"
    # Through the registry, not a dosdevices link: Wine remakes those links
    # at each server start and may point com1 at the machine's own ttyS0.
    wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$link" /f </dev/null >/dev/null 2>&1
    wine reg add 'HKLM\Software\Wine\Ports' /v COM2 /t REG_SZ /d /dev/null /f </dev/null >/dev/null 2>&1
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX" "$link"
    rmdir "$(dirname "$WINEPREFIX")" 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 start|stop PREFIX COM1-LINK" >&2
    exit 2
    ;;
esac
