#!/bin/sh
# Installs every Debian package the project needs to build, run and test.
# Safe to run again: apt-get skips what is already there.
#   --web       only what building and serving the web page need
#   --webtest   that and what its browser tests need (Chromium, npm)
set -e
. "$(dirname "$0")/toolchain.sh"
BUILD="build-essential cmake pkg-config"
WEB="emscripten nodejs"
WEBTEST="$WEB chromium python3"
PACKAGES="$BUILD libsdl1.2-compat-dev googletest libgtest-dev libgmock-dev \
libbenchmark-dev dasm cc65 cc1541 cbmconvert netpbm time xvfb xdotool x11-utils x11-apps libx11-dev clang-$LLVM_VERSION libclang-rt-$LLVM_VERSION-dev \
libpng-dev libpugixml-dev zlib1g-dev nlohmann-json3-dev libzstd-dev zstd tiled acme 64tass $WEBTEST"
needsnpm=1
case "${1:-}" in
--web) PACKAGES="$BUILD $WEB"; needsnpm=0 ;;
--webtest) PACKAGES="$BUILD $WEBTEST" ;;
esac
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# npm may come with nodejs itself (not as a package of its own).
[ "$needsnpm" -eq 1 ] && ! command -v npm >/dev/null 2>&1 && missing="$missing npm"
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
