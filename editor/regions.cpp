// levelsmith - the screen regions: one table of where each part of a screen
// is drawn, read by the drawing code and by the mouse hit-tests alike, so
// that what the designer sees is always what a click reaches.
#include "level.h"
#include "modes.h"

#include "rux.h"

const screenregion screenregions[RGN_COUNT] = {
    // RGN_MAPVIEW: 10 x 5 blocks (modes 2-4)
    {0, 0, VIEWBLOCKSX * BLOCKPIXELS, VIEWBLOCKSY * BLOCKPIXELS, 0, 0},
    // RGN_ZOOM: the current char, 8 x 8 squares of 5 (mode 1)
    {0, 0, 40, 40, 0, 0},
    // RGN_PRIVATEZOOM: the 16 private chars (mode 1)
    {0, 0, 160, 160, 0, 0},
    // RGN_BLOCKVIEW: the current block (mode 1)
    {170, 0, BLOCKPIXELS, BLOCKPIXELS, 0, 0},
    // RGN_COLORPANEL: four rows, each a label and a swatch 9 lines high (mode 1)
    {170, 50, 65, 60, 15, 9},
    // RGN_COLORSWATCH: the swatch column of the colour panel
    {220, 50, 15, 60, 15, 9},
    // RGN_STATUSLIST: five lines of mode 1
    {0, 50, 88, 69, 15, 9},
    // RGN_CHARSHEET: 32 x 8 chars (mode 1)
    {32, 128, SHEETWIDTH, SHEETHEIGHT, 0, 0},
    // RGN_PANEL: three lines of text under the map view
    {0, 165, 320, 29, 10, 9},
    // RGN_PANELBLOCK: the current block in the map panel
    {288, 160, BLOCKPIXELS, BLOCKPIXELS, 0, 0},
    // RGN_CHOOSER: the block chooser's grid
    {0, 0, 320, 160, 0, 0},
    // RGN_OVERVIEW: room for the whole map, scaled down
    {0, 0, 320, 160, 0, 0},
    // RGN_LEVELLIST: the level list's rows, a name and a map size each
    {4, 14, 164, 171, 9, 9},
    // RGN_LEVELPICTURE: room for the highlighted level's map, scaled down
    {172, 14, 144, 144, 0, 0},
};

int inregion(int region, int x, int y)
{
    const screenregion &r = screenregions[region];
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

int regionrow(int region, int n)
{
    const screenregion &r = screenregions[region];
    return r.y + n * r.rowpitch;
}

int regionrowat(int region, int y)
{
    const screenregion &r = screenregions[region];
    if (r.rowpitch <= 0 || y < r.y || y >= r.y + r.h) return -1;
    int into = y - r.y;
    return into % r.rowpitch < r.rowheight ? into / r.rowpitch : -1;
}

void outline(int x, int y, int w, int h, int colour)
{
    gfx_line(x, y, x + w - 1, y, colour);
    gfx_line(x + w - 1, y, x + w - 1, y + h - 1, colour);
    gfx_line(x + w - 1, y + h - 1, x, y + h - 1, colour);
    gfx_line(x, y + h - 1, x, y, colour);
}
