# Sourced by the end-to-end scripts: starts the editor at $editor in a
# private Xvfb server, in a fresh level folder under $work with a small
# names.txt, waits for its window ($wid) and defines the input helpers.
# The editor's standard output goes to $work/editor.out, its errors to
# $work/editor.log. Needs $editor and $here (the e2e folder).
work=$(mktemp -d)
xvfbpid=""
editorpid=""
cleanup() {
    [ -n "$editorpid" ] && kill "$editorpid" 2>/dev/null || true
    [ -n "$xvfbpid" ] && kill "$xvfbpid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A private X server on the first free display number.
. "$here/../../scripts/xvfb.sh"

# The editor runs in its own directory, where it reads names.txt and saves.
mkdir "$work/level"
cd "$work/level"
printf 'NOTHING\nPICKUP\nend\nend\nend\nend\nA\nB\nC\nD\n' >names.txt
# A sanitized build reports leaks at exit; those of the system libraries
# below SDL are not the editor's.
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
export LSAN_OPTIONS
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$editor" >"$work/editor.out" 2>"$work/editor.log" &
editorpid=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --name "Quorl Background Editor" | head -n 1)
[ -n "$wid" ] || { echo "e2e: the editor window did not appear"; exit 1; }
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
# Mouse position in virtual-screen pixels; the window shows them doubled.
moveto() { xdotool mousemove --window "$wid" $(($1 * 2 + 1)) $(($2 * 2 + 1)); pause; }
click() {  # x y button
    moveto "$1" "$2"
    xdotool mousedown "$3"; pause; xdotool mouseup "$3"; pause
}
