#!/bin/sh
# End-to-end test of the level workshop keys of levelsmith in a private Xvfb
# server, driven by xdotool as a person would: a level saved with F10 as
# "alpha", Ctrl+N N for a new empty level, Ctrl+S without a name (F10's
# prompt) saving it as "beta", Ctrl+O with Up and Return loading alpha back
# from the level list, one more block painted and Ctrl+S saving alpha under
# its name at once. The level is then saved, so one Escape ends the editor
# with exit code 0. Both maps must equal the expected ones byte for byte and
# alpha's other seven files must be exactly those of its first save.
#
# usage: workshop.sh <levelsmith binary> <directory of the expected files>
set -eu
editor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
expected=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

. "$here/editorsession.sh"

# Waits until the whole-level save of $1 is complete: eight files, no journal.
waitsaved() {
    for i in $(seq 1 100); do
        [ "$(ls "$1".* 2>/dev/null | grep -vc lvjournal)" -eq 8 ] && [ ! -e "$1.lvjournal" ] && return 0
        sleep 0.1
    done
    echo "e2e: the level $1 was not saved"; cat "$work/editor.log"; exit 1
}
# Map cell (c, r) of the map view, painted with the current block.
paint() { click $(($1 * 32 + 16)) $(($2 * 32 + 16)) 1; }

key F5
key x                   # block 1 in cell (0,0)
paint 0 0
key F10
typetext alpha
key Return
waitsaved alpha
mkdir "$work/first"
cp alpha.* "$work/first/"

ctrlkey n
key n                   # everything as at start-up
key x                   # block 2 in cell (1,0)
paint 1 0
ctrlkey s                  # no name yet: F10's prompt
typetext beta
key Return
waitsaved beta
cp beta.* "$work/first/"

ctrlkey o                  # the list starts on beta, the level's name
key Up
key Return              # alpha, loaded as F9 loads it
key x                   # block 3 in cell (2,0)
paint 2 0
ctrlkey s                  # saved under alpha at once

key Escape
xeditor_endsok "after Ctrl+S and Escape"
[ -n "${E2E_KEEP:-}" ] && cp alpha.* beta.* "$E2E_KEEP"/
status=0
for f in "$work"/first/alpha.* "$work"/first/beta.*; do
    name=$(basename "$f")
    case "$name" in
        *.map) cmp "$name" "$expected/$name" || { echo "e2e: $name differs from the expected map"; status=1; } ;;
        *) cmp "$name" "$f" || { echo "e2e: $name differs from its first save"; status=1; } ;;
    esac
done
[ "$status" -eq 0 ] || exit 1
echo "e2e: Ctrl+N, Ctrl+S, Ctrl+O and Return, Ctrl+S again saved the expected files, exit code 0"
