#!/bin/sh
# Installs every Debian package the project needs to build, run and test.
# Safe to run again: apt-get skips what is already there.
#   --web   only what the web build and its browser tests need
set -e
. "$(dirname "$0")/toolchain.sh"
BUILD="build-essential cmake pkg-config"
WEB="emscripten chromium nodejs python3"
PACKAGES="$BUILD libsdl1.2-compat-dev googletest libgtest-dev libgmock-dev \
libbenchmark-dev dasm cc65 cc1541 cbmconvert netpbm time xvfb xdotool x11-utils x11-apps libx11-dev clang-$LLVM_VERSION libclang-rt-$LLVM_VERSION-dev \
libpng-dev libpugixml-dev zlib1g-dev nlohmann-json3-dev libzstd-dev zstd tiled acme 64tass $WEB"
[ "${1:-}" = "--web" ] && PACKAGES="$BUILD $WEB"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# npm may come with nodejs itself (not as a package of its own).
command -v npm >/dev/null 2>&1 || missing="$missing npm"
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
