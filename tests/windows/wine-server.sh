#!/bin/sh
# Starts or stops the Wine server that the Windows tests share.
# Usage: wine-server.sh start|stop PREFIX COM1-LINK
#   start: makes PREFIX if needed, maps COM1 to COM1-LINK (a symbolic link the
#          serial tests point at their simulated radio) and COM2 to COM4 to
#          links beside it that lead to /dev/null (a port that is no serial
#          device) until the bench scenario points them at radios; starts the
#          server.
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
    # COM2 to COM4 lead through links beside COM1's, to /dev/null until the
    # bench scenario points them at radios of its own.
    for n in 2 3 4; do
      ln -sfn /dev/null "$(dirname "$link")/com$n"
      wine reg add 'HKLM\Software\Wine\Ports' /v COM$n /t REG_SZ /d "$(dirname "$link")/com$n" /f </dev/null >/dev/null 2>&1
    done
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX" "$link" "$(dirname "$link")"/com[234]
    rmdir "$(dirname "$WINEPREFIX")" 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 start|stop PREFIX COM1-LINK" >&2
    exit 2
    ;;
esac
