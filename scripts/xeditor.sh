# Sourced by everything that runs levelsmith in a private X server: the
# end-to-end tests (tests/e2e), screenshots.sh and measure-editor.sh.
# Starts Xvfb and the editor in a fresh level folder, waits for its window
# and defines key and mouse helpers that act as a person would.
#
# Needs: top (repository root); editor (the program; default $LEVELSMITH,
# else build/editor/levelsmith); a function xeditor_level that fills the
# level folder it is given (default: a copy of sample/).
# Sets: work, wid, editorpid, xvfbpid, DISPLAY; the current folder is the
# level folder. The editor's standard output goes to $work/editor.out, its
# errors to $work/editor.log.

editor=${editor:-${LEVELSMITH:-$top/build/editor/levelsmith}}
[ -x "$editor" ] || { echo "levelsmith is not built ($editor); run scripts/run.sh or cmake first"; exit 1; }
for tool in Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "$tool is missing; scripts/install-deps.sh installs it"; exit 1; }
done
command -v xeditor_level >/dev/null || xeditor_level() { cp "$top"/sample/* "$1/"; }

work=$(mktemp -d)
xvfbpid=""
editorpid=""
xeditor_cleanup() {
    [ -n "$editorpid" ] && kill "$editorpid" 2>/dev/null || true
    [ -n "$xvfbpid" ] && kill "$xvfbpid" 2>/dev/null || true
    rm -rf "$work"
}
trap xeditor_cleanup EXIT INT TERM

. "$top/scripts/xvfb.sh"

# The editor runs in the level folder, where it reads names.txt and saves.
mkdir "$work/level"
xeditor_level "$work/level"
cd "$work/level"
# A sanitized build reports leaks at exit; those of the system libraries
# below SDL are not the editor's.
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$top/tests/e2e/lsan.supp"
export LSAN_OPTIONS
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$editor" >"$work/editor.out" 2>"$work/editor.log" &
editorpid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name "Quorl Background Editor" | head -n 1)
[ -n "$wid" ] || { echo "the editor window did not appear"; cat "$work/editor.log"; exit 1; }
xdotool windowfocus "$wid" 2>/dev/null || true
sleep 1   # the window is mapped before the editor's first frame

# Every press is held for a few frames: a key pressed and released within one
# frame would never be seen as a key code.
pause() { sleep 0.2; }
key() {
    for k in "$@"; do
        xdotool keydown "$k"; pause; xdotool keyup "$k"; pause
    done
}
typetext() {
    for c in $(printf '%s' "$1" | sed 's/./& /g'); do key "$c"; done
}
# Mouse position in virtual-screen pixels; the window shows them doubled.
moveto() { xdotool mousemove --window "$wid" $(($1 * 2 + 1)) $(($2 * 2 + 1)); pause; }
click() {  # x y button
    moveto "$1" "$2"
    xdotool mousedown "$3"; pause; xdotool mouseup "$3"; pause
}
# The keys pressed in turn with Ctrl held.
ctrlkey() { xdotool keydown ctrl; pause; key "$@"; xdotool keyup ctrl; pause; }
shiftdrag() {  # x1 y1 x2 y2: Shift held, the left button from one point to the other
    xdotool keydown shift; pause
    moveto "$1" "$2"
    xdotool mousedown 1; pause
    moveto "$3" "$4"
    xdotool mouseup 1; pause
    xdotool keyup shift; pause
}

# Waits for the editor to end and fails, showing its errors, unless it
# ended with exit code 0. The argument says after what, for the message.
xeditor_endsok() {
    xeditor_status=0
    wait "$editorpid" || xeditor_status=$?
    editorpid=""
    [ "$xeditor_status" -eq 0 ] || {
        echo "levelsmith ended with exit code $xeditor_status $1"; cat "$work/editor.log"; exit 1; }
}
