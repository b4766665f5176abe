# Sourced by the scripts that run levelsmith under Xvfb (screenshots.sh,
# measure-editor.sh): a private X server, the editor in a scratch copy of the
# sample level, and key and mouse helpers that act as a person would.
# Needs: top (repository root). Sets: work, wid, editorpid, DISPLAY.

editor=${LEVELSMITH:-$top/build/editor/levelsmith}
[ -x "$editor" ] || { echo "levelsmith is not built ($editor); run scripts/run.sh or cmake first"; exit 1; }
for tool in Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "$tool is missing; scripts/install-deps.sh installs it"; exit 1; }
done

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

# The editor works on a copy of the sample folder (names.txt and the demo level).
mkdir "$work/level"
cp "$top"/sample/* "$work/level/"
(cd "$work/level" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$editor") >"$work/editor.log" 2>&1 &
editorpid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name "Quorl Background Editor" | head -n 1)
[ -n "$wid" ] || { echo "the editor window did not appear"; exit 1; }

# A press held for a few frames, so that the editor sees it as a key code.
pause() { sleep 0.15; }
key() {
    for k in "$@"; do
        xdotool keydown "$k"; pause; xdotool keyup "$k"; pause
    done
}
typetext() {
    for c in $(printf '%s' "$1" | sed 's/./& /g'); do key "$c"; done
}
# Positions in virtual-screen pixels; the window shows them doubled.
moveto() { xdotool mousemove --window "$wid" $(($1 * 2 + 1)) $(($2 * 2 + 1)); pause; }
click() {
    moveto "$1" "$2"
    xdotool mousedown "$3"; pause; xdotool mouseup "$3"; pause
}

moveto 160 100   # the pointer over the window gives it the keyboard
