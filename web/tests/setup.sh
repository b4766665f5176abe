#!/bin/sh
# Installs the browser automation library exactly as package-lock.json pins
# it (again only when the lockfile changed). It drives the system's Chromium;
# no browser is downloaded.
set -eu
cd "$(dirname "$0")"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
