#!/bin/sh
# Checks the compiled help file: an HTML Help file, holding the help page
# unchanged as its default topic, with a table of contents that leads to every
# section of the page, and present beside each program of the build.
# Usage: help-file.sh CHM PAGE PROGRAM-FOLDER...
set -eu
chm=$1
page=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "help-file: $*" >&2
  exit 1
}

[ "$(head -c 4 "$chm")" = ITSF ] || fail "$chm does not start with the HTML Help header ITSF"

chmls extract "$chm" /index.html "$work/index.html" >/dev/null || fail "no /index.html in $chm"
cmp -s "$work/index.html" "$page" || fail "/index.html in $chm differs from $page"

# The viewer opens the default topic named in #SYSTEM, along with the title.
chmls extract "$chm" /#SYSTEM "$work/system" >/dev/null || fail "no /#SYSTEM in $chm"
strings "$work/system" | grep -qx index.html || fail "#SYSTEM names no default topic index.html"
title=$(sed -n 's:.*<title>\(.*\)</title>.*:\1:p' "$page")
strings "$work/system" | grep -qxF "$title" || fail "#SYSTEM lacks the title \"$title\""

chmls extracttoc "$chm" "$work/toc" >/dev/null || fail "no table of contents in $chm"
sections=$(sed -n 's:.*<h2><a name="\([^"]*\)"></a>.*:\1:p' "$page")
[ -n "$sections" ] || fail "no sections found in $page"
for anchor in $sections; do
  grep -qF "value=\"index.html#$anchor\"" "$work/toc" || fail "the contents lack section #$anchor"
done

for folder in "$@"; do
  cmp -s "$folder/Selkin_e.chm" "$chm" || fail "no current Selkin_e.chm in $folder"
done
echo "help-file: $chm holds $page and its $(echo "$sections" | wc -l) sections"
