#!/bin/sh
# Runs the real levelsmith under Xvfb on the demo level of sample/ and lets
# it stand idle for 10 seconds in each of its four modes (the pointer resting
# over the screen, no keys), reporting for each mode the frames per second
# of its frame loop and the CPU time it used, as a share of one core.
#
# Frames are counted as calls of the engine's win_waitframe, one per frame
# of a mode's loop, through a perf uprobe on the editor binary (root and
# debug symbols needed; the probe is removed again). Without perf the frame
# rate is not shown.
#
#   scripts/measure-editor.sh            (MEASURE_SECONDS=10, LEVELSMITH=binary)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${MEASURE_SECONDS:-10}
. "$top/scripts/xeditor.sh"

hz=$(getconf CLK_TCK)
cputicks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

probe=""
if command -v perf >/dev/null && perf probe -q -x "$editor" -a lsmframe=win_waitframe >/dev/null 2>&1; then
    # The event's group is named after the binary.
    probe=$(perf probe -l 2>/dev/null | awk '$1 ~ /:lsmframe$/ { print $1; exit }')
    trap 'perf probe -q -d "$probe" >/dev/null 2>&1; xeditor_cleanup' EXIT INT TERM
fi

# Frames the editor ran during the given seconds.
countframes() {
    if [ -z "$probe" ]; then
        sleep "$1"
        echo "-"
        return
    fi
    perf stat -x, -p "$editorpid" -e "$probe" -- sleep "$1" 2>&1 | awk -F, '$1 ~ /^[0-9]+$/ { n += $1 } END { print n + 0 }'
}

measure() {  # label
    sleep 1  # let the mode settle
    c0=$(cputicks "$editorpid")
    x0=$(cputicks "$xvfbpid")
    frames=$(countframes "$seconds")
    c1=$(cputicks "$editorpid")
    x1=$(cputicks "$xvfbpid")
    awk -v l="$1" -v f="$frames" -v s="$seconds" -v c="$((c1 - c0))" -v x="$((x1 - x0))" -v hz="$hz" 'BEGIN {
        fps = (f == "-") ? "   -" : sprintf("%5.1f", f / s)
        printf "%-22s %s fps   editor %5.2f%% of a core   X server %5.2f%%\n", l, fps, c * 100 / hz / s, x * 100 / hz / s
    }'
}

how="frames counted by a uprobe on win_waitframe"
[ -n "$probe" ] || how="frames not counted (needs perf as root)"
echo "levelsmith idle in Xvfb ($DISPLAY), $seconds s per mode, $how"
key F9
typetext demo
key Return
moveto 150 100

measure "mode 1, chars/blocks"
key F5
moveto 150 100
measure "mode 2, map"
key F6
moveto 150 100
measure "mode 3, actors/doors"
key F7
moveto 150 100
measure "mode 4, zones"

key Escape
wait "$editorpid" || true
editorpid=""
