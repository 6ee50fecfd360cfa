#!/bin/sh
# The setup program as an administrator would use it, silently, under Wine:
# install into a folder whose name has a space, check the files, the
# Start-menu shortcuts and the Add/Remove Programs entry, run the installed
# selkin-flash.exe, then uninstall through the command that entry registers and
# check that everything is gone again.
# Usage: setup-scenario.sh PREFIX SETUP.exe VERSION DISPLAY-VERSION FILE...
#   PREFIX           the Wine prefix of the test run (its server already runs)
#   VERSION          what selkin-flash.exe --version shows (1.07)
#   DISPLAY-VERSION  what Add/Remove Programs shows (1.07 or 1.07+standin)
#   FILE...          the built files the installed folder must hold, unchanged
set -eu
export WINEPREFIX=$1
setup=$2
version=$3
display_version=$4
shift 4
export WINEDEBUG=-all
# The shortcuts stay inside the prefix: no menu entries for the host's desktop.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

folder='C:\Selkin Setup Test'
unix_folder="$WINEPREFIX/drive_c/Selkin Setup Test"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Selkin Update"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\SelkinUpdate'

fail() {
  echo "setup-scenario: $*" >&2
  exit 1
}

# The value of one registry entry of the uninstall key, or nothing.
registry_value() {
  wine reg query "$key" /v "$1" </dev/null 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_SZ *//p"
}

# Whether a shortcut leads to TARGET: a .lnk holds its target's path in
# 8-bit and in UTF-16 characters.
leads_to() {
  { strings "$1"; strings -el "$1"; } | grep -qiF "$2"
}

rm -rf "$unix_folder"
# The setup program takes /D= as the rest of its command line, unquoted, spaces
# and all, as a command prompt passes it; wine would quote an argument with a
# space, so the line goes through the command prompt. From the setup program's
# own folder, so that no other path needs quoting there.
cd "$(dirname "$setup")"
wine cmd /c "$(basename "$setup") /S /D=$folder" </dev/null ||
  fail "the silent installation ended with status $?"

for file in "$@"; do
  name=$(basename "$file")
  cmp -s "$file" "$unix_folder/$name" || fail "$name is missing from $folder or differs from the build's"
done
[ -f "$unix_folder/uninstall.exe" ] || fail "no uninstall.exe in $folder"

[ -d "$menu" ] || fail "no Start-menu folder Selkin Update"
leads_to "$menu/Selkin Update Help.lnk" 'Selkin Setup Test\Selkin_e.chm' || fail "no help shortcut"
leads_to "$menu/Selkin Update Command Prompt.lnk" 'cmd.exe' || fail "no command-prompt shortcut"
leads_to "$menu/Uninstall Selkin Update.lnk" 'Selkin Setup Test\uninstall.exe' ||
  fail "no uninstall shortcut"
for file in "$@"; do
  if [ "$(basename "$file")" = selkin-update.exe ]; then
    leads_to "$menu/Selkin Update.lnk" 'Selkin Setup Test\selkin-update.exe' ||
      fail "no shortcut to the window"
  fi
done

[ "$(registry_value DisplayVersion)" = "$display_version" ] ||
  fail "Add/Remove Programs shows version '$(registry_value DisplayVersion)', not $display_version"
[ "$(registry_value InstallLocation)" = "$folder" ] || fail "the entry's folder is '$(registry_value InstallLocation)'"

shown=$(wine "$folder\\selkin-flash.exe" --version </dev/null | tr -d '\r') ||
  fail "the installed selkin-flash.exe --version ended with status $?"
case "$shown" in
  "selkin-flash $version ("*) ;;
  *) fail "the installed selkin-flash.exe --version says: $shown" ;;
esac

# Uninstall as Add/Remove Programs does, with the registered command:
# "C:\...\uninstall.exe" /S. The uninstaller copies itself to the temporary
# folder, starts that copy and ends; the copy removes the folder last, so
# wait for that. The bound only tells a hang: on a loaded machine the copy has
# taken more than 30 s.
quiet=$(registry_value QuietUninstallString)
uninstaller=${quiet#\"}
uninstaller=${uninstaller%%\"*}
[ "$quiet" = "\"$uninstaller\" /S" ] || fail "the entry's QuietUninstallString is '$quiet'"
wine "$uninstaller" /S </dev/null || fail "the silent uninstallation ended with status $?"
waited=0
while [ -e "$unix_folder" ] && [ $waited -lt 1200 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
[ ! -e "$unix_folder" ] || fail "$folder is still there after the uninstallation: $(ls "$unix_folder")"
[ ! -e "$menu" ] || fail "the Start-menu folder is still there after the uninstallation"
if wine reg query "$key" </dev/null >/dev/null 2>&1; then
  fail "the Add/Remove Programs entry is still there after the uninstallation"
fi
echo "setup-scenario: installed, ran selkin-flash $version and uninstalled $(basename "$setup")"
