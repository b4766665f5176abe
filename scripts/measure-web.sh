#!/bin/sh
# Builds the web page and measures it in headless Chromium: bytes
# downloaded, time to the editor's first frame, frames a second and the
# main thread's busy share while the editor is idle, and again while the
# pointer moves all the time (every frame drawn anew).
#
#   scripts/measure-web.sh [seconds of each phase]    (default 10)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --webtest
"$top/scripts/web.sh" --build-only >/dev/null
sh "$top/web/tests/setup.sh"
build="${WEB_BUILD:-$top/build-web}"
node "$top/web/tests/measure.mjs" "$build/web" "${1:-10}"
