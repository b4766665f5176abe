#!/bin/sh
# End-to-end test of levelsmith: starts the built editor in a private Xvfb
# server and works it as a person would with xdotool (keys, typed names,
# mouse clicks at doubled window coordinates) through the steps of edit.txt:
# draws a char, builds a block, paints the map, places an actor and a door,
# sets a zone and saves the level with F10; the eight saved files must equal
# the expected ones byte for byte. Then it paints, undoes and redoes (saving
# after each), holds Escape with unsaved work (key repeat must not quit),
# asks the window to close from another X client (the editor must ask, not
# quit), and ends the editor with SIGTERM: it must write autosave-1.* with
# what was on screen, name it on standard output (as a full path) and exit
# with code 0.
#
# usage: run.sh <levelsmith binary> <directory of the expected files> <closerequest binary>
#               <list of the level file extensions (the build's levelfiles.txt)>
set -eu
editor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
expected=$(cd "$2" && pwd)
closerequest=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
extensions=$(cat "$4")
[ -n "$extensions" ] || { echo "e2e: no level file extensions in $4"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)

. "$here/editorsession.sh"

# The edit itself is shared with the web page's test.
sed 's/#.*//' "$here/edit.txt" >"$work/steps"
while read -r cmd a b c; do
    case "$cmd" in
    '') ;;
    moveto) moveto "$a" "$b" ;;
    click) click "$a" "$b" "$c" ;;
    key) key $a $b $c ;;
    type) key $(printf '%s' "$a" | sed 's/./& /g') ;;
    waitfile)
        for i in $(seq 1 100); do
            [ -f "$a" ] && [ "$(wc -c <"$a")" -eq "$b" ] && break
            sleep 0.1
        done ;;
    *) echo "e2e: unknown step $cmd in edit.txt"; exit 1 ;;
    esac
done <"$work/steps"

# The steps end with the level saved as "e2e". Later saves rub out the
# name that F10 offers first.
savelevel() {  # base name; waits for <base>.map
    key F10
    key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
    for c in $(echo "$1" | sed 's/./& /g'); do key "$c"; done
    key Return
    for i in $(seq 1 100); do
        [ -f "$2.map" ] && break
        sleep 0.1
    done
}
# The bytes in which two files differ: "offset old new" (offset from 1).
differences() { cmp -l "$1" "$2" | awk '{ print $1, $2, $3 }' | tr '\n' ' '; }
alive() {
    kill -0 "$editorpid" 2>/dev/null || { echo "e2e: levelsmith quit $1"; cat "$work/editor.log"; exit 1; }
}
[ -f e2e.map ] && [ "$(wc -c <e2e.map)" -eq 2025 ] || { echo "e2e: e2e.map was not written"; exit 1; }

failed=0
for ext in $extensions; do
    if ! cmp "e2e.$ext" "$expected/e2e.$ext"; then
        echo "e2e: e2e.$ext differs from the expected file"
        failed=1
    fi
done
# E2E_KEEP=<dir> keeps a copy of the saved files (to look at a failure).
[ -n "${E2E_KEEP:-}" ] && cp e2e.* "$E2E_KEEP"/
[ "$failed" -eq 0 ] || exit 1

# Undo and redo: block 1 painted at map cell (5, 3) of the 101-column map,
# which is byte 5 + 3 * 101 + 5 = 313 of the map file (cmp counts from 1).
key F7                          # mode 4 to mode 2
click 170 100 1
ctrlkey z
savelevel undone undone
ctrlkey y
savelevel redone redone
cmp undone.map e2e.map || { echo "e2e: the undone paint is still in the map"; exit 1; }
[ "$(differences e2e.map redone.map)" = "314 0 1 " ] || {
    echo "e2e: the redone paint is not exactly cell (5, 3)"; cmp -l e2e.map redone.map; exit 1; }

# Unsaved work: cell (6, 3). A held Escape repeats but never answers the
# question; another key goes back to editing. That key is K, which would
# widen the map if no question took it: the autosave below shows it did.
click 200 100 1
xdotool keydown Escape; sleep 1.5; xdotool keyup Escape; pause
alive "on a held Escape"
key k
alive "on the key that goes back to editing"

# The window's close button (a WM_DELETE_WINDOW message) asks the same; a
# second close request while the question shows only keeps it asking.
"$closerequest" "$wid"
sleep 0.5
alive "on a close request with unsaved work"
"$closerequest" "$wid"
sleep 0.5
alive "on a second close request while the question shows"
key k

# SIGTERM with unsaved work: autosave-1.* holds the level as shown, which is
# the redone level with cell (6, 3) painted too (map byte 315).
kill -TERM "$editorpid"
xeditor_endsok "after SIGTERM"
[ "$(cat "$work/editor.out")" = "$(pwd -P)/autosave-1" ] || {
    echo "e2e: the autosave was not named on standard output:"; cat "$work/editor.out"; exit 1; }
for ext in $extensions; do
    [ "$ext" = map ] && continue   # compared below: it differs by one cell
    cmp "autosave-1.$ext" "redone.$ext" || { echo "e2e: autosave-1.$ext differs"; exit 1; }
done
[ "$(differences redone.map autosave-1.map)" = "315 0 1 " ] || {
    echo "e2e: autosave-1.map is not the level on screen"; cmp -l redone.map autosave-1.map; exit 1; }
echo "e2e: all eight level files as expected; undo, redo, the quit guard and the autosave work"
