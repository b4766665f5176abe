#!/bin/sh
# Three level-building tasks played on levelsmith in a private Xvfb server
# with xdotool, the quickest way the editor allows, one after the other in
# one session that starts in a copy of sample/ (the demo level and its
# names.txt), counting the actions of each:
#
#   room     a new level with the demo's tile set: a 40 x 12-block room of
#            brick walls on a row of ground, a doorway in the left wall with
#            a door on it, saved as "room"
#   guards   three guards (type 3 of names.txt) with 10 hit points each,
#            standing on the room's floor, saved
#   new      a new empty level that keeps the demo's chars and blocks, saved
#            as "cave"
#
# Every key press (a Ctrl or Shift combination as one), click and drag is
# one action; moving the pointer alone is none; a typed level name counts
# one action a character. The files each task saved must equal the
# expected ones byte for byte, and the tile files must be the demo's own.
#
# usage: tasks.sh <levelsmith binary> <directory of the expected files>
set -eu
editor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
expected=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
sample=$top/sample

# The editor opens on a copy of sample/ (xeditor.sh's default level folder).
. "$top/scripts/xeditor.sh"
# Each press held a little over 7 frames (70 a second) is still seen as a
# key code; the tasks take half the time of the default pace.
pause() { sleep 0.1; }

# ---------------------------------------------------------------------------
# Counted input
# ---------------------------------------------------------------------------
actions=0       # actions of the task under way
namekeys=0      # of them, keys of a typed level name
act() { actions=$((actions + 1)); }
press() { act; key "$1"; }
ctrl() { act; ctrlkey "$1"; }
leftclick() { act; click "$1" "$2" 1; }
# Shift+drag from (x1, y1) to (x2, y2): a selection of map cells.
selectcells() { act; shiftdrag "$@"; }
typename() {
    for c in $(printf '%s' "$1" | sed 's/./& /g'); do
        press "$c"
        namekeys=$((namekeys + 1))
    done
}
# "NAME N actions (M with the name as one)" for the task just played.
counted() {
    if [ "$namekeys" -gt 0 ]; then
        printf '%s %d actions (%d with the name as one)' "$1" "$actions" $((actions - namekeys + 1))
    else
        printf '%s %d actions' "$1" "$actions"
    fi
}
nexttask() { actions=0; namekeys=0; }

# ---------------------------------------------------------------------------
# Results
# ---------------------------------------------------------------------------
fail() { echo "tasks: $1"; cat "$work/editor.log"; exit 1; }
# Waits until the whole-level save of $1 is complete: eight files, no journal.
waitsaved() {
    for i in $(seq 1 100); do
        [ "$(ls "$1".* 2>/dev/null | grep -vc lvjournal)" -eq 8 ] && [ ! -e "$1.lvjournal" ] && return 0
        sleep 0.1
    done
    fail "the level $1 was not saved"
}
# Waits until file $1 differs from file $2 and no save is under way.
waitchanged() {
    for i in $(seq 1 100); do
        ! cmp -s "$1" "$2" && [ ! -e "${1%.*}.lvjournal" ] && return 0
        sleep 0.1
    done
    fail "$1 was not saved again"
}
status=0
same() {  # file expected-file what
    cmp "$1" "$2" || { echo "tasks: $3: $(basename "$1") differs from $2"; status=1; }
}
# The level's tile files are the demo's: chars, char info, char colours, blocks.
demotiles() {
    for ext in chr chi chc blk; do same "$1.$ext" "$sample/demo.$ext" "$2"; done
}
mkdir "$work/saved"

moveto 160 100  # the pointer over the window gives it the keyboard

# ---------------------------------------------------------------------------
# Room. At a quarter of full size the map view shows 40 x 20 blocks of 8
# pixels, so cell (c, r) lies at pixel (8c + 4, 8r + 4); a drag scrolls the
# view only within 2 pixels of its edge, so the ends at x 4 and 316 hold.
# ---------------------------------------------------------------------------
ctrl o                  # the level list, on demo
ctrl t                  # the demo's chars and blocks; the map stays empty
press F5                # the map
moveto 4 4              # zooming keeps the cell under the pointer: column 0
ctrl Next               # half size
ctrl Next               # quarter size
press b                 # the block chooser (full size, 32 pixels a block)
leftclick 112 16        # block 3, brick
selectcells 4 4 316 92  # cells (0,0)-(39,11)
ctrl f                  # their border: walls, ceiling and floor row
press b
leftclick 48 16         # block 1, ground
selectcells 4 92 316 92 # the floor row, (0,11)-(39,11)
press f
selectcells 4 84 4 84  # the doorway, (0,10)
press Delete
press F6                # actors and doors, at full size, the doorway kept
                        # under the pointer: rows 8-12, the doorway at y 64-95
press e                 # a door on it
ctrl s                  # the level has no name: F10's prompt
typename room
press Return
waitsaved room
cp room.* "$work/saved/"
room=$(counted room)
nexttask

# ---------------------------------------------------------------------------
# Guards, on cells (3,10), (5,10) and (7,10) of the room's floor; the view
# shows rows 8-12, 32 pixels a block.
# ---------------------------------------------------------------------------
press x
press x                 # type 3, the guard
leftclick 112 88        # the first guard on (3,10)
press Return            # its value panel
press Down
press Down              # hit points
press 1
press 0
press Return            # kept
ctrl c
moveto 176 88
ctrl v                  # a copy on (5,10)
moveto 240 88
ctrl v                  # and on (7,10)
ctrl s                  # saved under its name at once
waitchanged room.lva "$work/saved/room.lva"
guards=$(counted guards)
nexttask

# ---------------------------------------------------------------------------
# New level
# ---------------------------------------------------------------------------
ctrl n
press y                 # keeps chars and blocks
ctrl s                  # no name yet: F10's prompt
typename cave
press Return
waitsaved cave
new=$(counted "new level")

key Escape              # everything is saved: the editor ends at once
xeditor_endsok "after the last save and Escape"
if [ -n "${E2E_KEEP:-}" ]; then
    cp "$work"/saved/room.* cave.* "$E2E_KEEP"/
    cp room.lva "$E2E_KEEP"/guards.lva
fi

for ext in lvz lva lvd map; do same "$work/saved/room.$ext" "$expected/room.$ext" room; done
demotiles "$work/saved/room" room
same room.lva "$expected/guards.lva" guards
for ext in lvz lvd chr chi chc blk map; do same "room.$ext" "$work/saved/room.$ext" "guards (only the actors change)"; done
for ext in lvz lva lvd map; do same "cave.$ext" "$expected/cave.$ext" "new level"; done
demotiles cave "new level"
[ "$status" -eq 0 ] || exit 1
echo "tasks: $room, $guards, $new"
