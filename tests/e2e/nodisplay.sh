#!/bin/sh
# levelsmith started without a display (no DISPLAY, SDL asked for X11): the
# screen cannot open, so it must end with exit code 1, say why on standard
# error ("Graphics init error!" on a line of its own), print nothing on
# standard output and leave its folder as it was.
#
# usage: nodisplay.sh <levelsmith binary>
set -eu
editor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/level"
cd "$work/level"
printf 'NOTHING\nend\n' >names.txt

# A sanitized build reports leaks at exit; those of the system libraries
# below SDL are not the editor's.
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
export LSAN_OPTIONS
status=0
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    "$editor" </dev/null >"$work/out" 2>"$work/err" || status=$?

fail() { echo "nodisplay: $1"; echo "--- standard error:"; cat "$work/err"; exit 1; }
[ "$status" -eq 1 ] || fail "levelsmith ended with exit code $status, not 1"
grep -qx 'Graphics init error!' "$work/err" || fail "standard error does not name the failure"
[ ! -s "$work/out" ] || { cat "$work/out"; fail "levelsmith printed on standard output"; }
[ "$(ls -A)" = names.txt ] || { ls -A; fail "levelsmith wrote into its folder"; }
echo "nodisplay: exit code 1 with \"Graphics init error!\" on standard error"
