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
static void drawoutsidecell(int x0, int y0)
{
    if (!gfx_vbuffer) return;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            gfx_vbuffer[(y0 + y) * gfx_virtualxsize + x0 + x] = ((x + y) & 7) ? BGCOLOR : OUTSIDECOLOR;
}

static void drawmapview()
{
    for (int row = 0; row < VIEWBLOCKSY; row++)
        for (int col = 0; col < VIEWBLOCKSX; col++) {
            if (scrollx + col >= mapsizex || scrolly + row >= mapsizey)
                drawoutsidecell(32 * col, 32 * row);
            else
                drawblockimage(32 * col, 32 * row, mapblock(scrollx + col, scrolly + row));
        }
}

static void printline(int x, int y) { printtext(textbuffer, x, y, 0); }

// Map cell under the mouse, also when the mouse is below the view.
static void printmousecell()
{
    formattext("XPOS %03d", scrollx + mousex / 32);
    printline(0, 165);
    formattext("YPOS %03d", scrolly + mousey / 32);
    printline(0, 175);
}

// ---------------------------------------------------------------------------
// Mode 2
// ---------------------------------------------------------------------------
void drawmappanel()
{
    printmousecell();
    formattext("XSIZE %03d", mapsizex);
    printline(80, 165);
    formattext("YSIZE %03d", mapsizey);
    printline(80, 175);
    formattext("BLOCK %03d", blocknum);
    printline(200, 175);
    printtext(modeof(MODE_MAP).name, 0, 185, 0);
    printtext("H: HELP", 80, 185, 0);
    drawblockimage(screenregions[RGN_PANELBLOCK].x, screenregions[RGN_PANELBLOCK].y, blocknum);
    drawmapselection();
}

// ---------------------------------------------------------------------------
// Mode 4
// ---------------------------------------------------------------------------
static int inview(int dx, int dy) { return dx >= 0 && dx < VIEWBLOCKSX && dy >= 0 && dy < VIEWBLOCKSY; }

void drawzonepanel()
{
    int z = zonenum;
    int dx = zonex1[z] - scrollx, dy = zoney1[z] - scrolly;
    if (inview(dx, dy)) {
        int x = 32 * dx, y = 32 * dy;
        gfx_line(x, y, x + 31, y, 1);
        gfx_line(x, y + 1, x + 31, y + 1, 1);
        gfx_line(x, y, x, y + 31, 1);
        gfx_line(x + 1, y, x + 1, y + 31, 1);
    }
    dx = zonex2[z] - 1 - scrollx;
    dy = zoney2[z] - 1 - scrolly;
    if (inview(dx, dy)) {
        int x = 32 * dx, y = 32 * dy;
        gfx_line(x + 30, y, x + 30, y + 31, 1);
        gfx_line(x + 31, y, x + 31, y + 31, 1);
        gfx_line(x, y + 30, x + 31, y + 30, 1);
        gfx_line(x, y + 31, x + 31, y + 31, 1);
    }
    printmousecell();
    formattext("ZONE %03d (%02d,%02d)-(%02d,%02d)", z, zonex1[z], zoney1[z], zonex2[z] - 1, zoney2[z] - 1);
    printline(80, 165);
    formattext("COLORS %01X %01X %01X", zonebg[z], zonemc1[z], zonemc2[z]);
    printline(80, 175);
    formattext("MUSIC %02d-%01d", zonemusic[z] >> 3, zonemusic[z] & 7);
    printline(80, 185);
    printtext(modeof(MODE_ZONES).name, 0, 185, 0);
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
        printcut(actornames[placetype], 0, 165, COLUMN_COUNTERS);
        return;
    }
    if (acttype[s] == 1) {
        printcut(actornames[1], 0, 165, COLUMN_COUNTERS);
        printcut(weaponnames[actweapon[s]], 0, 175, COLUMN_COUNTERS);
        if (actparam[s] == 0)
            formattext("PICKUP AMOUNT: DEFAULT");
        else
            formattext("PICKUP AMOUNT: %d", actparam[s]);
        printline(0, 185);
        return;
    }
    // Attributes are 0-127; a loaded byte above that names attribute & 127.
    int attr = actattr[s] & 127;
    if (attr)
        formattext("%s (%s)", actornames[acttype[s]], attrnames[attr]);
    else
        formattext("%s", actornames[acttype[s]]);
    printcut(textbuffer, 0, 165, COLUMN_COUNTERS);
    if (actparam[s] == 255)
        formattext("HP: DEF");
    else
        formattext("HP: %d", actparam[s]);
    printline(0, 175);
    printtext(levelfile::facingleft(actflags[s]) ? "LEFT" : "RIGHT", COLUMN_DIRECTION, 175, 0);
    printcut(midfieldnames[levelfile::midfield(actflags[s])], COLUMN_MIDFIELD, 175, COLUMN_LOWFIELD);
    printcut(lowfieldnames[levelfile::lowfield(actflags[s])], COLUMN_LOWFIELD, 175, COLUMN_COUNTERS);
    formattext("WEAP: %s", weaponnames[actweapon[s]]);
    printcut(textbuffer, 0, 185, COLUMN_COUNTERS);
}

void drawactorpanel()
{
    int actors = 0, doors = 0;
    for (int i = 0; i < NUMACTORS; i++) {
        if (!acttype[i]) continue;
        actors++;
        int dx = actx[i] - scrollx, dy = acty[i] - scrolly;
        if (!inview(dx, dy)) continue;
        int px = 32 * dx + levelfile::finestep * levelfile::finex(actfine[i]);
        int py = 32 * dy + levelfile::finestep * levelfile::finey(actfine[i]);
        if (blinkcounter <= 15) gfx_drawsprite(px - 4, py, SPR_FRAME);
        formattext("A%03d", acttype[i]);
        printline(px - 20, py + 12);
        formattext("P%03d", actparam[i]);
        printline(px - 20, py + 22);
    }
    for (int i = 0; i < NUMDOORS; i++) {
        if (doordest[i] == DOORFREE) continue;
        doors++;
        int dx = doorx[i] - scrollx, dy = doory[i] - scrolly;
        if (!inview(dx, dy)) continue;
        int x = 32 * dx, y = 32 * dy;
        printtext("DOOR", x, y, 0);
        formattext("%03d", i);
        printline(x, y + 8);
        printtext("DEST", x, y + 16, 0);
        formattext("%03d", doordest[i]);
        printline(x, y + 24);
    }
    formattext("ACTOR  %d", placetype);
    printline(240, 165);
    formattext("ACTORS %d", actors);
    printline(240, 175);
    formattext("DOORS  %d", doors);
    printline(240, 185);
    // A selected actor's lines take the whole row; the mode's name shows
    // when none is selected.
    int s = selactor;
    if (!selactorvalid || s < 0 || s >= NUMACTORS || !acttype[s]) printtext(modeof(MODE_ACTORS).name, 120, 185, 0);
    drawselectedactor();
}

// ---------------------------------------------------------------------------
void drawinfo()
{
    drawmapview();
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
