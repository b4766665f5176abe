# Sourced by the scripts that run levelsmith in a private X server: starts
# Xvfb on the first free display number. Needs: work (a scratch folder).
# Sets: xvfbpid, DISPLAY (exported). The caller kills xvfbpid when done.
# xvfb_screen, when set, is the screen's width x height x depth.
Xvfb -displayfd 3 -screen 0 "${xvfb_screen:-800x600x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfbpid=$!
for i in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
DISPLAY=:$(cat "$work/display")
export DISPLAY
