#!/bin/sh
# Runs levelsmith under Xvfb on the demo level of sample/ and writes a
# picture of each of the four modes to docs/ (mode1.png ... mode4.png), of
# the block chooser (chooser.png), of the map mode's help page (help.png)
# and of the level list (levels.png).
# LEVELSMITH=<binary> picks another build than build/editor/levelsmith.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
command -v xwd >/dev/null || { echo "xwd is missing; scripts/install-deps.sh installs it (x11-apps)"; exit 1; }
command -v pnmtopng >/dev/null || { echo "pnmtopng is missing; scripts/install-deps.sh installs it (netpbm)"; exit 1; }
. "$top/scripts/xeditor.sh"
moveto 160 100   # the pointer over the window gives it the keyboard

mkdir -p "$top/docs"
shot() {  # name: the window as the designer sees it, 640 x 400
    sleep 0.3
    # The root window, cut to the editor's window: a window's own picture
    # can come in a visual that the converter misreads.
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    xwd -silent -root | xwdtopnm 2>/dev/null | pnmcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT" |
        pnmtopng >"$top/docs/$1.png" 2>/dev/null
    echo "docs/$1.png"
}

# Load the demo level ("LOAD ALL LEVELDATA:"), then visit each mode.
key F9
typetext demo
key Return

moveto 90 20
click 40 140 1       # pick a char from the sheet
click 180 84 1       # paint register MC 2
key x x x
moveto 250 150
shot mode1

key F5
key Down Down Down Down Down Down Right   # the ground, a door and an actor in view
moveto 150 70
shot mode2

key b                # the block chooser, the pointer over a block
moveto 105 20
shot chooser
key Escape

key h                # the map mode's help page
shot help
key h

key F6
moveto 48 112        # over the actor: its properties in the panel
shot mode3

key F7
moveto 200 90
shot mode4

# Two more levels beside the demo for the level list (Ctrl+O), the demo
# highlighted with its picture.
for name in castle caves; do
    key F10
    for i in 1 2 3 4 5 6; do key BackSpace; done
    typetext "$name"
    key Return
done
xdotool keydown ctrl; pause; key o; xdotool keyup ctrl; pause
key Down
moveto 300 190
shot levels
key Escape

key Escape
wait "$editorpid" || true
editorpid=""
