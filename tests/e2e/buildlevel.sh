#!/bin/sh
# End-to-end test of the map-building tools of levelsmith: starts the built
# editor in a private Xvfb server and builds a map as a person would with
# xdotool: blocks picked with the block chooser (b, and Space held), painted,
# a Shift+drag selection copied with Ctrl+C and placed as a Ctrl+V stamp,
# another selection filled with f and partly cleared with Delete, the rest
# of the map flood-filled with l; Escape drops the stamp and leaves the
# chooser without quitting. The map saved with F2 must equal the expected
# one byte for byte and the exit code must be 0. The web page's browser test
# (web/tests/browser_test.mjs, buildlevel) plays the same steps against the
# same expected map: change both together.
#
# usage: buildlevel.sh <levelsmith binary> <directory of the expected files>
set -eu
editor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
expected=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

. "$here/editorsession.sh"

# The editor must still run (Escape of a stamp or the chooser never quits).
running() { kill -0 "$editorpid" 2>/dev/null || { echo "e2e: levelsmith ended after $1"; cat "$work/editor.log"; exit 1; }; }

moveto 160 100

# Mode 1: blocks 1, 2 and 3 get char 1 in their top left cell, so that the
# chooser shows blocks 0 to 4 (full size, 32 pixels a block).
click 42 130 1
for b in 1 2 3; do
    key x
    click 172 2 1
done

# Mode 2. Block 2 from the chooser: cells (0,0), (1,0) and (1,1).
key F5
key b
click 80 16 1
click 16 16 1
click 48 16 1
click 48 48 1
# Block 3 while Space is held: cell (0,1).
xdotool keydown space; pause; pause
click 112 16 1
xdotool keyup space; pause
click 16 48 1
# The chooser opened and left with Escape changes nothing.
key b
key Escape
running "Escape in the chooser"

# Cells (0,0)-(1,1) copied and stamped with the corner on (4,2); Escape
# drops the stamp.
shiftdrag 16 16 48 48
ctrlkey c
ctrlkey v
click 144 80 1
key Escape
running "Escape on a stamp"

# Cells (0,3)-(2,4) filled with block 3, then (2,4) cleared with Delete.
shiftdrag 16 112 80 144
key f
shiftdrag 80 144 80 144
key Delete

# Block 1 from the chooser, flood fill from cell (7,1): every 0 cell joined
# to it, that is all the rest of the 100 x 20 map.
key b
click 48 16 1
moveto 240 48
key l

key F2
for c in b u i l d period m a p; do key "$c"; done
key Return
for i in $(seq 1 100); do
    [ -f build.map ] && [ "$(wc -c <build.map)" -ge 2000 ] && break
    sleep 0.1
done
# Only the map file was saved, so the level counts as unsaved: Escape asks
# and a second Escape quits without saving.
key Escape
key Escape

xeditor_endsok "after the second Escape"
[ -n "${E2E_KEEP:-}" ] && cp build.map "$E2E_KEEP"/
if ! cmp build.map "$expected/build.map"; then
    echo "e2e: build.map differs from the expected map"
    exit 1
fi
echo "e2e: the map built with the chooser, a stamp, fill and flood fill as expected, exit code 0"
