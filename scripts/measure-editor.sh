#!/bin/sh
# Runs the real levelsmith under Xvfb on the demo level of sample/ and lets
# it stand idle for 10 seconds in each of its four modes (the pointer resting
# over the screen, no keys), reporting for each mode the frames per second
# its frame loop ran and the CPU time it used, as a share of one core.
#
# Given a second levelsmith binary (another build, say of an older commit),
# both run at the same time, each in its own X server, through the same
# steps, so that the machine's load falls on both alike; the table then
# shows them side by side with the first build's CPU time as a share of the
# other's.
#
# Frames are counted as calls of the engine's win_waitframe, one per frame
# the mode's loop ran (an idle editor sleeps through frames without running
# them), through a perf uprobe on the editor binary (root and debug symbols
# needed; the probe is removed again). Without perf the frame rate is not
# shown. CPU time is the sum over the editor's threads, in nanoseconds where
# the kernel reports it (/proc/PID/task/*/schedstat), else in clock ticks.
#
#   scripts/measure-editor.sh [OTHER_LEVELSMITH]
#       MEASURE_SECONDS=10, LEVELSMITH=binary (default build/editor/levelsmith)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${MEASURE_SECONDS:-10}
this=${LEVELSMITH:-$top/build/editor/levelsmith}
other=${1:-}
[ -z "$other" ] || [ -x "$other" ] || { echo "$other is not a program"; exit 1; }

# CPU time of a process and all its threads, in nanoseconds.
cpunanos() {
    if [ -r "/proc/$1/schedstat" ]; then
        cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%.0f\n", n }'
    else
        awk -v hz="$(getconf CLK_TCK)" '{ printf "%.0f\n", ($14 + $15) * 1e9 / hz }' "/proc/$1/stat"
    fi
}

# One build through the four modes in its own X server; writes one line per
# mode to the file: label|frames per second or -|editor %|X server %.
# Runs in a subshell: xeditor.sh sets its own traps and globals.
measurebuild() (  # binary probename resultfile
    LEVELSMITH=$1
    probename=$2
    result=$3
    . "$top/scripts/xeditor.sh"
    moveto 160 100   # the pointer over the window gives it the keyboard

    probe=""
    if command -v perf >/dev/null && perf probe -q -x "$editor" -a "$probename=win_waitframe" >/dev/null 2>&1; then
        # The event's group is named after the binary.
        probe=$(perf probe -l 2>/dev/null | awk -v n="$probename" '$1 ~ (":" n "$") { print $1; exit }')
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
        c0=$(cpunanos "$editorpid")
        x0=$(cpunanos "$xvfbpid")
        frames=$(countframes "$seconds")
        c1=$(cpunanos "$editorpid")
        x1=$(cpunanos "$xvfbpid")
        awk -v l="$1" -v f="$frames" -v s="$seconds" -v c="$c0" -v C="$c1" -v x="$x0" -v X="$x1" 'BEGIN {
            fps = (f == "-") ? "-" : sprintf("%.1f", f / s)
            printf "%s|%s|%.3f|%.3f\n", l, fps, (C - c) / 1e7 / s, (X - x) / 1e7 / s
        }' >>"$result"
    }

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
)

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT INT TERM
: >"$out/this"
: >"$out/other"
how="frames counted by a uprobe on win_waitframe"
command -v perf >/dev/null && [ "$(id -u)" = 0 ] || how="frames not counted (needs perf as root)"

if [ -z "$other" ]; then
    echo "levelsmith idle in Xvfb, $seconds s per mode, $how"
    measurebuild "$this" lsmframe "$out/this"
    awk -F'|' '{
        fps = ($2 == "-") ? "   -" : sprintf("%5.1f", $2)
        printf "%-22s %s fps   editor %6.3f%% of a core   X server %6.3f%%\n", $1, fps, $3, $4
    }' "$out/this"
    exit 0
fi

echo "levelsmith idle in Xvfb, $seconds s per mode, both builds at once, each in its own X server;"
echo "$how"
echo "  this:  $this"
echo "  other: $other"
measurebuild "$this" lsmframethis "$out/this" &
thispid=$!
measurebuild "$other" lsmframeother "$out/other" &
otherpid=$!
failed=0
wait "$thispid" || failed=1
wait "$otherpid" || failed=1
[ "$failed" = 0 ] || { echo "a measurement failed"; exit 1; }
printf '%-22s %21s %21s %8s\n' "" "this: fps, editor %" "other: fps, editor %" "this/other"
awk -F'|' 'NR == FNR { fps[$1] = $2; cpu[$1] = $3; next }
    {
        ratio = ($3 > 0) ? sprintf("%7.0f%%", cpu[$1] * 100 / $3) : "      -"
        printf "%-22s %6s fps %7.3f%% %6s fps %7.3f%% %s\n", $1, fps[$1], cpu[$1], $2, $3, ratio
    }' "$out/this" "$out/other"
