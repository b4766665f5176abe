#!/bin/sh
# Builds the web page and tests it in headless Chromium (web/tests).
# usage: run.sh <build folder of the page>
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$1

WEB_BUILD="$build" "$top/scripts/web.sh" --build-only

# The browser automation library, exactly as the lockfile pins it; it uses
# the system's Chromium and downloads no browser.
cd "$top/web/tests"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
node browser_test.mjs "$build/web" "$build/editordata/EDITOR.PAL" \
    "$top/editor/tests/golden/startup.pgm" "$top/tests/e2e"
