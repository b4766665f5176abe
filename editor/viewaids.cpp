// levelsmith - viewing aids: the grid (Ctrl+G) between the map view's
// cells, the block view's chars and the char zoom's pixels, the read-out of
// what lies under the pointer on the foot line, and the key of the map
// layers that mode 2 shows over its blocks.
#include "level.h"
#include "modes.h"

#include "rux.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

int showgrid = 0;
int maplayers = 0;

void viewaidkeys()
{
    if (ctrlkey == 'g') showgrid = !showgrid;
}

// ---------------------------------------------------------------------------
// Grid
// ---------------------------------------------------------------------------
// Black and white in turn: one of the two differs from any colour under it.
void dottedline(int x, int y, int w, int h)
{
    if (!gfx_vbuffer) return;
    for (int dy = 0; dy < h; dy++)
        for (int dx = 0; dx < w; dx++) {
            int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= gfx_virtualxsize || py >= gfx_virtualysize) continue;
            gfx_vbuffer[py * gfx_virtualxsize + px] = static_cast<unsigned char>((px + py) & 1);
        }
}

// Lines between the cells of a w x h area at (x, y) whose cells are
// stepx x stepy: on the first column and row of each cell but the first,
// or, with gap set, on the column and row before it (the gap that the
// char zoom leaves between its squares).
static void gridlines(int x, int y, int w, int h, int stepx, int stepy, int gap)
{
    for (int gx = stepx; gx < w; gx += stepx) dottedline(x + gx - gap, y, 1, h);
    for (int gy = stepy; gy < h; gy += stepy) dottedline(x, y + gy - gap, w, 1);
}

void drawmapgrid()
{
    const screenregion &v = screenregions[RGN_MAPVIEW];
    int side = viewcellpixels();
    gridlines(v.x, v.y, v.w, v.h, side, side, 0);
}

// The zoom grid of char n at (x, y): between pixels, between pixel pairs
// of a multicolour char.
static void zoomgrid(int n, int x, int y)
{
    int pixel = 5, wide = levelfile::ismulticolour(charcolor[n]) ? 2 * pixel : pixel;
    gridlines(x, y, 8 * pixel, 8 * pixel, wide, pixel, 1);
}

void drawblockgrid()
{
    const screenregion &view = screenregions[RGN_BLOCKVIEW];
    gridlines(view.x, view.y, view.w, view.h, CHARPIXELS, CHARPIXELS, 0);
    const screenregion &zoom = screenregions[privateedit ? RGN_PRIVATEZOOM : RGN_ZOOM];
    if (!privateedit) {
        zoomgrid(charnum, zoom.x, zoom.y);
        return;
    }
    for (int k = 0; k < 16; k++) zoomgrid(PRIVATEFIRST + k, zoom.x + 40 * (k % 4), zoom.y + 40 * (k / 4));
}

// ---------------------------------------------------------------------------
// Read-out on the foot line
// ---------------------------------------------------------------------------
// A line of text is a blank row and 7 rows of glyphs. The status lines of
// modes 2-4 end on row 192 and mode 1's char sheet on row 191: the foot's
// last 7 rows take the read-out's glyphs without covering either.
enum { FOOTTOP = 193, FOOTTEXT = FOOTTOP - 1 };

// The read-out has a buffer of its own: textbuffer keeps what the panel
// printed last.
static char readout[TEXTBYTES];

// Appends to the read-out, cut to its buffer.
static void append(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void append(const char *format, ...)
{
    size_t used = std::strlen(readout);
    va_list args;
    va_start(args, format);
    std::vsnprintf(readout + used, sizeof readout - used, format, args);
    va_end(args);
}

// What modes 3 and 4 have on map cell (c, r): the first actor and door
// there, the first zone that holds it.
static void appendcelltext(int c, int r)
{
    if (editmode == MODE_ACTORS) {
        for (int i = 0; i < NUMACTORS; i++)
            if (acttype[i] && actx[i] == c && acty[i] == r) {
                append("  ACTOR %d: %s", i, actornames[acttype[i]]);
                break;
            }
        for (int i = 0; i < NUMDOORS; i++)
            if (doordest[i] != DOORFREE && doorx[i] == c && doory[i] == r) {
                append("  DOOR %03d>%03d", i, doordest[i]);
                break;
            }
    }
    if (editmode == MODE_ZONES)
        for (int z = 0; z < NUMZONES; z++)
            if (c >= zonex1[z] && c < zonex2[z] && r >= zoney1[z] && r < zoney2[z]) {
                append("  ZONE %d", z);
                break;
            }
}

// What lies under the pointer into readout; 0 when nothing.
static int readouttext()
{
    readout[0] = 0;
    if (editmode == MODE_BLOCKS) {
        const screenregion &sheet = screenregions[RGN_CHARSHEET], &view = screenregions[RGN_BLOCKVIEW];
        int n;
        if (!privateedit && inregion(RGN_CHARSHEET, mousex, mousey))
            n = ((mousey - sheet.y) / CHARPIXELS) * SHEETCOLUMNS + (mousex - sheet.x) / CHARPIXELS;
        else if (inregion(RGN_BLOCKVIEW, mousex, mousey))
            n = blockdata[blocknum * 16 + ((mousey - view.y) / CHARPIXELS) * BLOCKSIDE + (mousex - view.x) / CHARPIXELS];
        else
            return 0;
        append("CHAR %03d  COLOR $%02X", n & 255, charcolor[n & 255]);
        return 1;
    }
    if (editmode < MODE_MAP || editmode > MODE_ZONES || !mouseovermap()) return 0;
    int c = mousecolumn(), r = mouserow();
    append("CELL %03d,%03d  BLOCK %03d", c, r, mapblock(c, r));
    appendcelltext(c, r);
    return 1;
}

// The message line's place: a black band across the foot of the screen,
// in modes 2-4 left of the panel's block.
void drawreadout()
{
    if (messagetext[0] || !gfx_vbuffer || !readouttext()) return;
    int right = editmode == MODE_BLOCKS ? gfx_virtualxsize : screenregions[RGN_PANELBLOCK].x;
    // A long name is cut to the line.
    for (size_t n = std::strlen(readout); n > 0 && textwidth(readout) > right - 4; n--) readout[n - 1] = 0;
    for (int y = FOOTTOP; y < gfx_virtualysize; y++)
        for (int x = 0; x < right; x++) gfx_vbuffer[y * gfx_virtualxsize + x] = 0;
    printtext(readout, (right - textwidth(readout)) / 2, FOOTTEXT, 0);
}
