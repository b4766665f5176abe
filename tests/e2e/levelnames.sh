#!/bin/sh
# End-to-end test of the level name in levelsmith, in a private Xvfb server
# driven by xdotool, in a folder holding the demo level: empty and blank
# names are refused by F10 and F9 (nothing written); a name typed in other
# case ("Demo") loads the one level it means; Ctrl+Z past that load gives
# back the name from before it, so F10 and Return save the undone level
# under its own name and leave the loaded level's files alone; Ctrl+Y gives
# the loaded name back; a save writes the name as typed ("Copy").
#
# usage: levelnames.sh <levelsmith binary> <list of the level file extensions (the build's levelfiles.txt)>
set -eu
editor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
extensions=$(cat "$2")
[ -n "$extensions" ] || { echo "e2e: no level file extensions in $2"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)

xeditor_level() {
    printf 'NOTHING\nPICKUP\nend\nend\nend\nend\nA\nB\nC\nD\n' >"$1/names.txt"
    for ext in $extensions; do cp "$top/sample/demo.$ext" "$1/"; done
}
. "$top/scripts/xeditor.sh"

fail() { echo "e2e: $1"; cat "$work/editor.log"; exit 1; }
waitfor() {
    for i in $(seq 1 100); do
        [ -f "$1" ] && return 0
        sleep 0.1
    done
    fail "$1 was not written"
}
rubout() { for i in 1 2 3 4 5 6 7 8; do key BackSpace; done; }
# The demo level's files are as they came.
demointact() {
    for ext in $extensions; do
        cmp -s "demo.$ext" "$top/sample/demo.$ext" || fail "demo.$ext changed $1"
    done
}

moveto 160 100
before=$(ls -A)

# Empty and blank names: refused, nothing written.
key F10 Return
key F10 space space space Return
key F9 Return
key F9 space Return
sleep 0.5
[ "$(ls -A)" = "$before" ] || { ls -A; fail "an empty or blank name wrote files"; }

# The new level saved as "first".
key F10
typetext first
key Return
waitfor first.map
cp first.map "$work/new.map"

# "Demo" loads the demo level, and Ctrl+Z takes the load back: F10 and
# Return save the new level as "first" again, not over the demo level.
key F9
rubout
typetext Demo
key Return
ctrlkey z
rm -f first.*
key F10 Return
waitfor first.map
cmp -s first.map "$work/new.map" || fail "first.map is not the new level after undoing the load"
demointact "after undoing its load and F10"
[ ! -e Demo.map ] || fail "the load of Demo wrote Demo files"

# Ctrl+Y loads it again, with its name: F10 and Return write demo.* as they
# were (a loaded level saves to the same bytes).
ctrlkey y
rm -f demo.*
key F10 Return
waitfor demo.map
sleep 0.3
demointact "after redoing its load and F10"

# Saved as typed.
key F10
rubout
typetext Copy
key Return
waitfor Copy.map
[ ! -e copy.map ] || fail "Copy was saved as copy"
for ext in $extensions; do
    cmp -s "Copy.$ext" "$top/sample/demo.$ext" || fail "Copy.$ext is not the demo level"
done

# Nothing is unsaved: Escape quits at once.
key Escape
xeditor_endsok "after Escape"
echo "e2e: blank names refused, Demo loaded demo, undo and redo of the load gave its names back, Copy saved as typed"
