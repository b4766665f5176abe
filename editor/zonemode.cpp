// levelsmith - mode 4, zones: choosing the current zone (whose colours every
// char and block image is drawn in), its music and its two corners.
#include "level.h"
#include "modes.h"

#include "rux.h"

// Keys 1/z and 2/x step the current zone, wrapping through & 15 (0 minus 1 gives 15), and redraw
// everything; n/m step zone z's music by one, v/b by eight, cast back to a byte so 3 minus 8 gives
// 251.
static void zonekeys(int z)
{
    switch (keycode) {
    case '1': case 'z': zonenum = (zonenum - 1) & 15; renderall(); break;
    case '2': case 'x': zonenum = (zonenum + 1) & 15; renderall(); break;
    case 'n': zonemusic[z]--; break;
    case 'm': zonemusic[z]++; break;
    case 'v': zonemusic[z] = static_cast<unsigned char>(zonemusic[z] - 8); break;
    case 'b': zonemusic[z] = static_cast<unsigned char>(zonemusic[z] + 8); break;
    default: break;
    }
}

void zonemode()
{
    renderallblocks();
    for (;;) {
        frameinput(1);
        // A mode switch returns at once, before this frame's other keys act.
        if (modeswitchkeys()) return;
        scrollkeys();
        viewaidkeys();
        zonekeys(zonenum);
        mapfilekeys();
        if (mouseovermap()) {
            int z = zonenum;
            int bx = mousecolumn(), by = mouserow();
            if (mousebuttons == MOUSE_LEFT || keycode == 'k') {
                zonex1[z] = static_cast<unsigned char>(bx);
                zoney1[z] = static_cast<unsigned char>(by);
            }
            if (mousebuttons == MOUSE_RIGHT || keycode == 'l') {
                // The second corner is stored one past the cell under the pointer: column 3, row 4
                // stores 4 and 5.
                zonex2[z] = static_cast<unsigned char>(bx + 1);
                zoney2[z] = static_cast<unsigned char>(by + 1);
            }
        }
        drawmapframe();
        idleafterframe(1);
    }
}
