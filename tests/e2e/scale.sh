#!/bin/sh
# End-to-end test of the window scale and full screen of levelsmith in a
# private Xvfb server without a window manager (1400x900), driven by
# xdotool as a person would. Ctrl+= and Ctrl+- (and the keypad's + and -)
# step the window between 1x and 4x of the 320x200 screen, stopping at both
# ends; at each scale a click paints one pixel of char 1 in the char zoom.
# Alt+Return then shows the whole picture enlarged 4x and centred with black
# borders (the screenshot is checked), a click there paints through the
# border offset, and Alt+Return again brings back the window at its scale
# and place with the mouse free to leave it. The level saved with F10 must
# hold exactly the five painted pixels in char 1.
#
# usage: scale.sh <levelsmith binary>
set -eu
editor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
xvfb_screen=1400x900x24
. "$here/editorsession.sh"

fail() { echo "e2e scale: $1"; cat "$work/editor.log"; exit 1; }

# The editor's window (a new one after each change of size) once it has the
# given size: sets wid.
windowofsize() {  # width height
    for i in $(seq 1 50); do
        wid=$(xdotool search --onlyvisible --name "Quorl Background Editor" | head -n 1)
        [ -n "$wid" ] && xdotool getwindowgeometry "$wid" 2>/dev/null | grep -q "Geometry: $1x$2\$" && return 0
        sleep 0.1
    done
    xdotool getwindowgeometry "$wid" || true
    fail "the window did not become $1x$2"
}
position() { xdotool getwindowgeometry "$wid" | sed -n 's/.*Position: \([0-9]*,[0-9]*\).*/\1/p'; }
# Virtual-screen pixel (x, y) of the window at the given scale.
at() { xdotool mousemove --window "$wid" $(($2 * $1 + $1 / 2)) $(($3 * $1 + $1 / 2)); pause; }
press() { xdotool mousedown 1; pause; xdotool mouseup 1; pause; }
altreturn() { xdotool keydown alt; pause; key Return; xdotool keyup alt; pause; }
# Pixel (px, py) of the char zoom lies at virtual (2 + 5 px, 2 + 5 py).
paint() {  # scale px py
    at "$1" $((2 + 5 * $2)) $((2 + 5 * $3))
    press
}

windowofsize 640 400
at 2 42 130; press             # char 1 from the char sheet
key m                          # single colour: one bit a pixel

ctrlkey equal
windowofsize 960 600
paint 3 3 1
ctrlkey equal equal            # 4x, then nothing more
windowofsize 1280 800
paint 4 5 2
ctrlkey minus KP_Subtract minus KP_Subtract
windowofsize 320 200
paint 1 1 6
ctrlkey KP_Add
windowofsize 640 400
place=$(position)

# Full screen: the whole display, the picture 4x (1280x800) at (60, 50).
altreturn
windowofsize 1400 900
brightest() { pamcut "$@" "$work/full.ppm" | pamsumm -max -brief; }
# The first full frame may take a moment: look again until the picture's
# edges show (then check the borders), for at most 5 seconds.
edgesshow() {
    for edge in "60 50 1280 1" "60 849 1280 1" "60 50 1 800" "1339 50 1 800"; do
        set -- $edge
        [ "$(brightest -left $1 -top $2 -width $3 -height $4)" -gt 0 ] || { missing=$edge; return 1; }
    done
}
for i in $(seq 1 50); do
    xwd -root -silent | xwdtopnm >"$work/full.ppm" 2>/dev/null
    edgesshow && break
    [ "$i" -eq 50 ] && fail "the picture's edge $missing is missing"
    sleep 0.1
done
for strip in "0 0 1400 50" "0 850 1400 50" "0 50 60 800" "1340 50 60 800"; do
    set -- $strip
    [ "$(brightest -left $1 -top $2 -width $3 -height $4)" -eq 0 ] || fail "the border $strip is not black"
done
xdotool mousemove $((60 + 4 * (2 + 5 * 7) + 2)) $((50 + 4 * (2 + 5 * 3) + 2)); pause
press                          # pixel (7, 3) through the border

altreturn
windowofsize 640 400
[ "$(position)" = "$place" ] || fail "the window did not come back to $place: $(xdotool getwindowgeometry "$wid")"
paint 2 2 7
# The mouse is not held in the window any more.
xdotool mousemove 1390 890; pause
[ "$(xdotool getmouselocation | cut -d' ' -f1-2)" = "x:1390 y:890" ] ||
    fail "the mouse cannot leave the window: $(xdotool getmouselocation)"

at 2 160 100
key F10                        # a new level offers no name
typetext scale
key Return
for i in $(seq 1 100); do
    [ -f scale.map ] && break
    sleep 0.1
done
[ -f scale.chr ] || fail "the level was not saved"
key Escape
xeditor_endsok "after Escape"

# Char 1 (bytes 8-15), bit 7 the leftmost pixel: (3,1), (5,2), (7,3), (1,6), (2,7).
char1=$(od -An -tx1 -j8 -N8 scale.chr | tr -d ' \n')
[ "$char1" = 0010040100004020 ] || fail "char 1 is $char1, not 0010040100004020"
echo "e2e scale: 640x400 -> 960x600 -> 1280x800 (stays) -> 320x200 (stays) -> 640x400, full screen 4x centred, window back; clicks land on the right pixel at every scale"
