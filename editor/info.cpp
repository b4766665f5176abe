// levelsmith - the level information panel of modes 2-4: the 10 x 5-block map
// view, the overlays of the current mode and the status lines beneath.
#include "level.h"
#include "modes.h"

#include "rux.h"

#include <string>

// ---------------------------------------------------------------------------
// Map view
// ---------------------------------------------------------------------------
// A view cell beyond the map's edge: the screen background crossed by grey
// diagonals, unlike any block.
static void drawoutsidecell(int x0, int y0, int side)
{
    if (!gfx_vbuffer) return;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            gfx_vbuffer[(y0 + y) * gfx_virtualxsize + x0 + x] = ((x + y) & 7) ? BGCOLOR : OUTSIDECOLOR;
}

static void drawmapview()
{
    int zoom = viewzoom(), side = viewcellpixels();
    for (int r = scrolly; r < scrolly + viewblocksy(); r++)
        for (int c = scrollx; c < scrollx + viewblocksx(); c++) {
            if (c >= mapsizex || r >= mapsizey)
                drawoutsidecell(viewcellx(c), viewcelly(r), side);
            else
                drawblockzoomed(viewcellx(c), viewcelly(r), mapblock(c, r), zoom);
        }
}

static void printline(int x, int y) { printtext(textbuffer, x, y, 0); }

// Map cell under the mouse, also when the mouse is below the view.
static void printmousecell()
{
    formattext("XPOS %03d", mousecolumn());
    printline(0, panelrow(0));
    formattext("YPOS %03d", mouserow());
    printline(0, panelrow(1));
}

// ---------------------------------------------------------------------------
// Mode 2
// ---------------------------------------------------------------------------
void drawmappanel()
{
    printmousecell();
    formattext("XSIZE %03d", mapsizex);
    printline(80, panelrow(0));
    formattext("YSIZE %03d", mapsizey);
    printline(80, panelrow(1));
    formattext("BLOCK %03d", blocknum);
    printline(200, panelrow(1));
    printtext(modeof(MODE_MAP).name, 0, panelrow(2), 0);
    printtext("H: HELP", 80, panelrow(2), 0);
    drawblockimage(screenregions[RGN_PANELBLOCK].x, screenregions[RGN_PANELBLOCK].y, blocknum);
    if (maplayers & LAYER_ZONES)
        for (int z = 0; z < NUMZONES; z++) drawzonecorners(z);
    if (maplayers & LAYER_ACTORS) {
        int actors, doors;
        drawactorsanddoors(&actors, &doors, 0);
    }
    drawmapselection();
}

// ---------------------------------------------------------------------------
// Mode 4
// ---------------------------------------------------------------------------
static int inview(int dx, int dy) { return dx >= 0 && dx < viewblocksx() && dy >= 0 && dy < viewblocksy(); }

void drawzonecorners(int z)
{
    // Two-pixel corners: top and left of the top left cell, bottom and
    // right of the bottom right one.
    const int last = viewcellpixels() - 1;
    if (inview(zonex1[z] - scrollx, zoney1[z] - scrolly)) {
        int x = viewcellx(zonex1[z]), y = viewcelly(zoney1[z]);
        gfx_line(x, y, x + last, y, 1);
        gfx_line(x, y + 1, x + last, y + 1, 1);
        gfx_line(x, y, x, y + last, 1);
        gfx_line(x + 1, y, x + 1, y + last, 1);
    }
    if (inview(zonex2[z] - 1 - scrollx, zoney2[z] - 1 - scrolly)) {
        int x = viewcellx(zonex2[z] - 1), y = viewcelly(zoney2[z] - 1);
        gfx_line(x + last - 1, y, x + last - 1, y + last, 1);
        gfx_line(x + last, y, x + last, y + last, 1);
        gfx_line(x, y + last - 1, x + last, y + last - 1, 1);
        gfx_line(x, y + last, x + last, y + last, 1);
    }
}

void drawzonepanel()
{
    int z = zonenum;
    drawzonecorners(z);
    printmousecell();
    formattext("ZONE %03d (%02d,%02d)-(%02d,%02d)", z, zonex1[z], zoney1[z], zonex2[z] - 1, zoney2[z] - 1);
    printline(80, panelrow(0));
    formattext("COLORS %01X %01X %01X", zonebg[z], zonemc1[z], zonemc2[z]);
    printline(80, panelrow(1));
    formattext("MUSIC %02d-%01d", zonemusic[z] >> 3, zonemusic[z] & 7);
    printline(80, panelrow(2));
    printtext(modeof(MODE_ZONES).name, 0, panelrow(2), 0);
}

// ---------------------------------------------------------------------------
// Mode 3
// ---------------------------------------------------------------------------
// Panel columns of the actor lines: a text ends before the next column.
enum { COLUMN_DIRECTION = 64, COLUMN_MIDFIELD = 112, COLUMN_LOWFIELD = 160, COLUMN_COUNTERS = 240 };

// Prints as much of the text as fits between x and the column at right.
static void printcut(const char *text, int x, int y, int right)
{
    char cut[TEXTBYTES];
    int n = 0, width = 0;
    for (; text[n] && n < TEXTBYTES - 1; n++) {
        const char one[2] = {text[n], 0};
        width += textwidth(one);
        if (x + width > right) break;
        cut[n] = text[n];
    }
    cut[n] = 0;
    printtext(cut, x, y, 0);
}

static void drawselectedactor()
{
    int s = selactor;
    if (!selactorvalid || s < 0 || s >= NUMACTORS || !acttype[s]) {
        printcut(actornames[placetype], 0, panelrow(0), COLUMN_COUNTERS);
        return;
    }
    if (acttype[s] == 1) {
        printcut(actornames[1], 0, panelrow(0), COLUMN_COUNTERS);
        printcut(weaponnames[actweapon[s]], 0, panelrow(1), COLUMN_COUNTERS);
        if (actparam[s] == 0)
            formattext("PICKUP AMOUNT: DEFAULT");
        else
            formattext("PICKUP AMOUNT: %d", actparam[s]);
        printline(0, panelrow(2));
        return;
    }
    // Attributes are 0-127; a loaded byte above that names attribute & 127.
    int attr = actattr[s] & 127;
    if (attr)
        formattext("%s (%s)", actornames[acttype[s]], attrnames[attr]);
    else
        formattext("%s", actornames[acttype[s]]);
    printcut(textbuffer, 0, panelrow(0), COLUMN_COUNTERS);
    if (actparam[s] == 255)
        formattext("HP: DEF");
    else
        formattext("HP: %d", actparam[s]);
    printline(0, panelrow(1));
    printtext(levelfile::facingleft(actflags[s]) ? "LEFT" : "RIGHT", COLUMN_DIRECTION, panelrow(1), 0);
    printcut(midfieldnames[levelfile::midfield(actflags[s])], COLUMN_MIDFIELD, panelrow(1), COLUMN_LOWFIELD);
    printcut(lowfieldnames[levelfile::lowfield(actflags[s])], COLUMN_LOWFIELD, panelrow(1), COLUMN_COUNTERS);
    formattext("WEAP: %s", weaponnames[actweapon[s]]);
    printcut(textbuffer, 0, panelrow(2), COLUMN_COUNTERS);
}

// Each actor's marker where its fine position puts it, with its type and
// parameter under it, and each door's number and destination; counts the
// slots in use. With blink set the markers blink. A zoomed view has no room
// for the texts: markers alone, and a white outline for each door.
void drawactorsanddoors(int *actors, int *doors, int blink)
{
    const int zoom = viewzoom(), side = viewcellpixels();
    *actors = *doors = 0;
    for (int i = 0; i < NUMACTORS; i++) {
        if (!acttype[i]) continue;
        ++*actors;
        int dx = actx[i] - scrollx, dy = acty[i] - scrolly;
        if (!inview(dx, dy)) continue;
        int px = viewcellx(actx[i]) + ((levelfile::finestep * levelfile::finex(actfine[i])) >> zoom);
        int py = viewcelly(acty[i]) + ((levelfile::finestep * levelfile::finey(actfine[i])) >> zoom);
        if (!blink || blinkcounter <= 15) gfx_drawsprite(px - (4 >> zoom), py, SPR_FRAME);
        if (zoom != ZOOM_FULL) continue;
        formattext("A%03d", acttype[i]);
        printline(px - 20, py + 12);
        formattext("P%03d", actparam[i]);
        printline(px - 20, py + 22);
    }
    for (int i = 0; i < NUMDOORS; i++) {
        if (doordest[i] == DOORFREE) continue;
        ++*doors;
        int dx = doorx[i] - scrollx, dy = doory[i] - scrolly;
        if (!inview(dx, dy)) continue;
        int x = viewcellx(doorx[i]), y = viewcelly(doory[i]);
        if (zoom != ZOOM_FULL) {
            outline(x, y, side, side, 1);
            continue;
        }
        printtext("DOOR", x, y, 0);
        formattext("%03d", i);
        printline(x, y + 8);
        printtext("DEST", x, y + 16, 0);
        formattext("%03d", doordest[i]);
        printline(x, y + 24);
    }
}

void drawactorpanel()
{
    int actors, doors;
    drawactorsanddoors(&actors, &doors, 1);
    formattext("ACTOR  %d", placetype);
    printline(COLUMN_COUNTERS, panelrow(0));
    formattext("ACTORS %d", actors);
    printline(COLUMN_COUNTERS, panelrow(1));
    formattext("DOORS  %d", doors);
    printline(COLUMN_COUNTERS, panelrow(2));
    // A selected actor's lines take the whole row; the mode's name shows
    // when none is selected.
    int s = selactor;
    if (!selactorvalid || s < 0 || s >= NUMACTORS || !acttype[s]) printtext(modeof(MODE_ACTORS).name, 120, panelrow(2), 0);
    drawselectedactor();
}

// ---------------------------------------------------------------------------
void drawinfo()
{
    drawmapview();
    if (showgrid) drawmapgrid();
    if (modeof(editmode).panel) modeof(editmode).panel();
}

// ---------------------------------------------------------------------------
// Level name and unsaved mark
// ---------------------------------------------------------------------------
static void drawlevelname(int x, int y, int maxchars)
{
    std::string text = levelname[0] ? levelname : "NEW LEVEL";
    bool unsaved = levelunsaved();
    if (maxchars < 2) maxchars = 2;
    size_t room = static_cast<size_t>(maxchars - (unsaved ? 1 : 0));
    if (text.size() > room) text = text.substr(text.size() - room);  // the end names the file
    if (unsaved) text += "*";
    printtext(text.c_str(), x, y, 0);
}

void drawlevelstatus()
{
    const modeinfo &mode = modeof(editmode);
    if (mode.namechars)
        drawlevelname(mode.namex, mode.namey, mode.namechars);
    else if (levelunsaved())
        printtext("*", mode.namex, mode.namey, 0);
}
