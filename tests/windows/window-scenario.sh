#!/bin/bash
# selkin-update.exe tried as a user would: on a Wine virtual desktop on a
# virtual X display, with the Linux simulated radio behind COM1. Keys come from
# xdotool; the probe (winui_window_probe.exe) reads what the window shows and
# waits, with a deadline, for what each step expects. Screenshots are left in
# the --shots folder.
#
# Usage: window-scenario.sh --prefix WINEPREFIX --radio selkin-radio-sim
#          --link COM1-LINK --program selkin-update.exe --probe winui_window_probe.exe
#          --help-file Selkin_e.chm --help-title TITLE --shots FOLDER
#
# The program runs from a folder of its own, at first without its help file.
# The run: the keyboard's way through the window (Alt with a label's mnemonic
# to its list, Tab in template order); the stand-in box answered with Enter
# (No: nothing starts), then an update answered Yes and OK (F1 in the
# confirmation box adds nothing), a second copy started mid-update (it must end at once, unseen), a screenshot
# mid-update; F1 mid-update says the help file is missing, in one box however
# often it is pressed, and the update ends behind that box: its outcome boxes
# come once the box has gone, then Idle again; the update's log in the
# prefix's %LOCALAPPDATA%\Selkin Update\logs, and that folder shown by Wine's
# explorer from the system menu's last item; Enter starts the next update; an
# update cancelled mid-way and its failure box, its log folder made unwritable
# first: the log item then says so once, and each time that the folder cannot
# be made; the about box from the window menu (F1 in it adds nothing); with
# the help file now beside the program, Help from F1; Exit. Started again,
# an update that the session's end (a log-off) meets: the window holds the
# session, then, told it ends, stops the update and goes, its log written.
set -u
. "$(dirname "$0")/sim-on-com1.sh"

prefix= radio= link= program= probe= help_file= help_title= shots=
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix=$2; shift 2 ;;
    --radio) radio=$2; shift 2 ;;
    --link) link=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --probe) probe=$2; shift 2 ;;
    --help-file) help_file=$2; shift 2 ;;
    --help-title) help_title=$2; shift 2 ;;
    --shots) shots=$2; shift 2 ;;
    *) echo "window-scenario: unknown option $1" >&2; exit 2 ;;
  esac
done

# A process group of its own, so that the end of the run ends everything it
# started (Wine starts the program and the desktop as processes of the group).
if [ -z "${SELKIN_WINDOW_SCENARIO_GROUP:-}" ]; then
  export SELKIN_WINDOW_SCENARIO_GROUP=1
  exec setsid -w "$0" --prefix "$prefix" --radio "$radio" --link "$link" --program "$program" \
    --probe "$probe" --help-file "$help_file" --help-title "$help_title" --shots "$shots"
fi

export WINEPREFIX=$prefix WINEDEBUG=-all
unset WAYLAND_DISPLAY
desktop=selkin-scenario
work=$(mktemp -d)
rm -rf "$shots"
mkdir -p "$shots"
step="start"
start_ns=$(date +%s%N)

# The live processes of the group other than this shell, in $others. pgrep
# runs as a command of this shell, not in a subshell, which would itself be one
# of them; an ended process that no one reaps is no longer running.
find_others() {
  others=()
  local pid state
  pgrep -g $$ >"$work/group"
  while read -r pid; do
    [ "$pid" = $$ ] && continue
    read -r _ _ state _ <"/proc/$pid/stat" 2>/dev/null || continue
    [ "$state" != Z ] && others+=("$pid")
  done <"$work/group"
}

cleanup() {
  trap '' TERM
  # The shell's word about each ended process is no news.
  exec 2>/dev/null
  kill -TERM -- -$$
  for _ in $(seq 50); do
    find_others
    [ ${#others[@]} -eq 0 ] && break
    sleep 0.1
  done
  [ ${#others[@]} -gt 0 ] && kill -KILL "${others[@]}"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL at step '$step': $*"
  [ -n "${DISPLAY:-}" ] && timeout 10 import -display "$DISPLAY" -window root "$shots/failed.png" 2>/dev/null &&
    echo "screenshot of the failure: $shots/failed.png"
  echo "--- radio"; cat "$work/radio.err" 2>/dev/null
  exit 1
}

# Runs the probe on the scenario's desktop: look ARGUMENT... SECONDS.
look() {
  local seconds=${*: -1}
  # Wine ends console lines with CR LF.
  timeout -s KILL $((${seconds%.*} + 15)) wine "$probe" "$desktop" "$@" </dev/null 2>/dev/null | tr -d "\r"
  return "${PIPESTATUS[0]}"
}

expect() {
  local said
  said=$(look "$@") || fail "$said"
}

keys() {
  timeout 10 xdotool key --clearmodifiers "$@" || fail "xdotool could not press $*"
}

shot() {
  timeout 10 import -window root "$shots/$1.png" || fail "no screenshot $1"
}

elapsed() {
  local ms=$((($(date +%s%N) - start_ns) / 1000000))
  echo "$((ms / 1000)).$(printf %03d $((ms % 1000)))"
}

# Waits, up to ${3:-5} seconds, until the radio has ended its session number $1
# and says $2 about it.
radio_says() {
  for _ in $(seq $((${3:-5} * 20))); do
    grep -q "session $1:" "$work/radio.err" && break
    sleep 0.05
  done
  grep "session $1:" "$work/radio.err" | grep -qF -- "$2" || fail "the radio's session $1 did not end: '$2'"
}

step="the simulated radio on COM1"
sim_on_com1_start "$radio" "$link" "$work" || fail "the simulated radio did not start"

step="the virtual X display"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

# Debian's Wine does not find the font of the caption buttons where fonts-wine puts it.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
[ -f /usr/share/wine/fonts/marlett.ttf ] && [ ! -f "$fonts/marlett.ttf" ] &&
  cp /usr/share/wine/fonts/marlett.ttf "$fonts/"

step="the program, alone in a folder"
folder="$work/program"
mkdir -p "$folder" && cp "$program" "$folder/" || fail "could not copy $program"
program="$folder/$(basename "$program")"

step="the program opens, Idle"
wine explorer "/desktop=$desktop,800x600" "$program" </dev/null >"$work/program.log" 2>&1 &
expect state idle 30
expect focus update 5
shot 1-idle

step="Alt with a label's mnemonic reaches its list; Tab goes on in template order"
keys alt+b
expect focus rate-list 5
keys alt+p
expect focus port-list 5
keys Tab
expect focus rate-list 5
# Past Update, Cancel is disabled: Help.
keys Tab Tab
expect focus help 5
keys shift+Tab shift+Tab
expect focus rate-list 5
keys Tab
expect focus update 5

# The port is COM1, a real-looking port: this build's stand-in data is warned about first.
step="Update, and Enter in the stand-in box means No"
keys alt+u
expect box standin 10
shot 2-standin-box
keys Return
expect state idle 10

step="Update, Yes, OK: the update runs"
keys alt+u
expect box standin 10
keys y
expect box confirm 10
shot 3-confirm-box
# The box asks its owner for help: the help is missing, and a second box must
# not stack over this one.
keys F1 Return
expect state updating 15

step="a second copy ends silently while the first runs"
exe=$(winepath -w "$program" 2>/dev/null </dev/null)
expect second-copy "$exe" 10
expect state updating 5

step="mid-update"
expect phase transfer 40 60
shot 4-mid-update
where=$(look where 5) || fail "$where"
timeout 10 convert "$shots/4-mid-update.png" -crop "$where" +repage "$shots/mid-update-window.png" ||
  fail "could not cut the window out of the screenshot"

step="F1 mid-update, no help file: one box, however often it is pressed"
keys F1
expect only-box help-missing 10
shot 5-help-missing-box
# The box asks its owner for help at each press.
keys F1 F1 F1

step="the update completes behind the help box"
radio_says 1 "0 violations, ended in verify" 90
expect only-box help-missing 5
keys Return
expect only-box completed 10
shot 6-completed-box
keys Return
expect only-box normal-mode 10
shot 7-normal-mode-box
keys Return
expect state idle 10

step="the update's log, in %LOCALAPPDATA%"
appdata=$(wine cmd /c echo %LOCALAPPDATA% </dev/null 2>/dev/null | tr -d "\r")
appdata=$(winepath -u "$appdata" 2>/dev/null </dev/null)
[ -d "$appdata" ] || fail "no %LOCALAPPDATA% in the prefix: '$appdata'"
logs="$appdata/Selkin Update/logs"
for _ in $(seq 100); do
  ls "$logs"/*.log >/dev/null 2>&1 && break
  sleep 0.05
done
log=$(ls "$logs"/*.log 2>/dev/null | head -n1)
[ -n "$log" ] || fail "no log in $logs"
for line in "Tool: *selkin-update " "Port: *COM1" "Outcome: *succeeded" "Rate used: *[0-9]* bit/s"; do
  grep -q "^$line" "$log" || fail "the log says no '$line': $(cat "$log")"
done

step="the log folder from the system menu"
# The menu's last item, after the about item.
keys alt+space
sleep 0.3
keys Up Return
# Wine's explorer shows the folder, under the folder's name.
expect window logs 20
shot 8-log-folder
keys alt+F4
expect gone logs 10
# The explorer gone, no window has the focus: a click on the caption gives it back.
place=$(look where 5) || fail "$place"
IFS='x+' read -r _ _ left top <<<"$place"
timeout 10 xdotool mousemove $((left + 60)) $((top + 8)) click 1 || fail "xdotool could not click"
expect state idle 10

step="Enter, now that the boxes have gone, starts an update"
keys Return
expect box standin 10
keys Return
expect state idle 10

step="an update cancelled mid-way fails, its log not written"
# "Selkin Update" a plain file: the log cannot be written, and nothing else changes.
mv "$appdata/Selkin Update" "$work/kept-logs" || fail "could not move the log folder away"
: >"$appdata/Selkin Update"
keys alt+u
expect box standin 10
keys y
expect box confirm 10
keys Return
expect state updating 15
expect phase transfer 0 30
keys alt+c
expect box cancelled 30
shot 9-cancelled-box
keys Return
expect state idle 10
radio_says 2 "ended in"

step="the log item says once that the log could not be written"
keys alt+space
sleep 0.3
keys Up Return
expect only-box log-not-written 10
shot 10-log-not-written-box
keys Return
expect only-box log-folder-not-made 10
keys Return
expect state idle 10
keys alt+space
sleep 0.3
keys Up Return
expect only-box log-folder-not-made 10
keys Return
expect state idle 10
rm -f "$appdata/Selkin Update" && mv "$work/kept-logs" "$appdata/Selkin Update" ||
  fail "could not put the log folder back"

step="the about box from the window menu"
# The about item comes before the log item, last (Wine's own "About Wine"
# takes the A).
keys alt+space
sleep 0.3
keys Up Up Return
expect about 10
shot 11-about-box
# Here too F1 reaches the main window: still no help file, and no box over this one.
keys F1 Return
expect state idle 10

step="Help from F1, the help file now beside the program"
cp "$help_file" "$folder/" || fail "could not copy $help_file"
keys F1
expect window "$help_title" 20
# The help window draws its parts a moment after it appears.
sleep 1
shot 12-help
keys alt+F4
expect gone "$help_title" 10

step="Exit"
# Closing the help window leaves the focus with no window: a click on the
# main window's caption gives it back, as a user would.
place=$(look where 5) || fail "$place"
IFS='x+' read -r _ _ left top <<<"$place"
timeout 10 xdotool mousemove $((left + 60)) $((top + 8)) click 1 || fail "xdotool could not click"
expect state idle 10
keys alt+e
expect closed 10

step="the session ends mid-update: held, then waited for"
wine explorer "/desktop=$desktop,800x600" "$program" </dev/null >>"$work/program.log" 2>&1 &
expect state idle 30
keys alt+u
expect box standin 10
keys y
expect box confirm 10
keys Return
expect state updating 15
expect phase transfer 0 30
expect end-session 30
radio_says 3 "ended in"
log=$(ls -t "$logs"/*.log 2>/dev/null | head -n1)
grep -q "^Outcome: *cancelled" "$log" && grep -qF "the update was cancelled: the session is ending." "$log" ||
  fail "the last log does not say the session's end cancelled it: $log"

echo "ok: the window scenario took $(elapsed) s; screenshots in $shots"
