#!/bin/sh
# Builds the web page and tests it in headless Chromium (web/tests): the
# editor on the page, the page's storage with two pages open at once, and
# the page itself (compressed files, offline start, keyboard, small
# windows, key p's picture against levelport's) and the editor's level keys
# on the page (level list, quick save, New level and Tile set buttons).
# usage: run.sh <build folder of the page> <levelport program>
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
levelport=$2

"$top/scripts/install-deps.sh" --webtest
WEB_BUILD="$build" "$top/scripts/web.sh" --build-only

sh "$top/web/tests/setup.sh"
cd "$top/web/tests"
node browser_test.mjs "$build/web" "$build/editordata/EDITOR.PAL" \
    "$top/editor/tests/golden/startup.pgm" "$top/tests/e2e"
node storage_test.mjs "$build/web"
node page_test.mjs "$build/web" "$levelport"
node workshop_test.mjs "$build/web"
