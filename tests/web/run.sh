#!/bin/sh
# Builds the web page and tests it in headless Chromium (web/tests): the
# editor on the page, then the page's storage with two pages open at once.
# usage: run.sh <build folder of the page>
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$1

WEB_BUILD="$build" "$top/scripts/web.sh" --build-only

sh "$top/web/tests/setup.sh"
cd "$top/web/tests"
node browser_test.mjs "$build/web" "$build/editordata/EDITOR.PAL" \
    "$top/editor/tests/golden/startup.pgm" "$top/tests/e2e"
node storage_test.mjs "$build/web"
