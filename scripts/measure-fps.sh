#!/bin/sh
# Runs the engine's measurefps program in a private Xvfb X server (no GPU)
# and reports frames per second and CPU per frame, for an unchanging and a
# changing screen. With --compare it also runs the window system's default
# render path (OpenGL in software) for comparison.
#
#   scripts/measure-fps.sh [--compare] [build directory]    (default: build)
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
compare=0
if [ "$1" = "--compare" ]; then compare=1; shift; fi
build=${1:-$top/build}
seconds=${MEASURE_SECONDS:-10}

command -v Xvfb >/dev/null || { echo "Xvfb is missing: run scripts/install-deps.sh"; exit 1; }
if [ ! -x "$build/engine/measurefps" ]; then
    cmake -S "$top" -B "$build" >/dev/null
    cmake --build "$build" --target measurefps -j 3 >/dev/null
fi

# A display number nobody uses.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
trap 'kill "$xpid" 2>/dev/null' EXIT INT TERM
tries=0
until [ -e "/tmp/.X11-unix/X$n" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$xpid" 2>/dev/null; then echo "Xvfb did not start"; exit 1; fi
    sleep 0.1
done

# CPU seconds the X server used so far (user + system clock ticks).
xcpu() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.3f", ($14 + $15) / hz }' "/proc/$xpid/stat"; }

run() {   # label, mode, then environment settings
    label=$1 mode=$2
    shift 2
    before=$(xcpu)
    line=$(env -u SDL_VIDEODRIVER DISPLAY=":$n" "$@" "$build/engine/measurefps" "$seconds" "$mode")
    after=$(xcpu)
    frames=$(echo "$line" | awk '{ print $2 }')
    xms=$(awk -v a="$before" -v b="$after" -v f="$frames" 'BEGIN { if (f > 0) printf "%.3f", (b - a) * 1000 / f; else print "-" }')
    echo "$line" | awk -v l="$label" -v x="$xms" \
        '{ printf "%-34s %6.1f fps  %7.3f ms CPU/frame (%5.1f%% of a core)  X server %s ms/frame\n", l, $6, $8, $10, x }'
}

echo "measurefps in Xvfb :$n, $seconds s each, 320x200 doubled to 640x400, target 70 fps"
run "engine default, unchanging screen" still
run "engine default, changing screen" moving
if [ $compare -eq 1 ]; then
    run "OpenGL path, unchanging screen" still SDL_RENDER_DRIVER=opengl SDL_FRAMEBUFFER_ACCELERATION=1
    run "OpenGL path, changing screen" moving SDL_RENDER_DRIVER=opengl SDL_FRAMEBUFFER_ACCELERATION=1
fi
