# Sourced by the end-to-end scripts: the editor at $editor in its private
# X server (scripts/xeditor.sh), in an empty level folder holding a small
# names.txt, with the input helpers. Needs $editor and $here (the e2e folder).
top=$(cd "$here/../.." && pwd)
xeditor_level() {
    printf 'NOTHING\nPICKUP\nend\nend\nend\nend\nA\nB\nC\nD\n' >"$1/names.txt"
}
. "$top/scripts/xeditor.sh"
