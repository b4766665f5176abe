#!/bin/sh
# Installs what is missing, builds, and starts levelsmith in the sample folder.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$top/build" -j "$(nproc 2>/dev/null || echo 2)" --target levelsmith
if [ -z "$DISPLAY" ] && [ -z "$SDL_VIDEODRIVER" ]; then
    echo "There is no display (DISPLAY is not set): levelsmith needs a graphical desktop or an X server."
    exit 1
fi
cd "$top/sample"
exec "$top/build/editor/levelsmith"
