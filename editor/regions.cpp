// levelsmith - the screen regions: one table of where each part of a screen
// is drawn, read by the drawing code and by the mouse hit-tests alike, so
// that what the designer sees is always what a click reaches.
#include "modes.h"

#include "rux.h"

const screenregion screenregions[RGN_COUNT] = {
    {0, 0, 320, 160},     // RGN_MAPVIEW: 10 x 5 blocks of 32 x 32 (modes 2-4)
    {0, 0, 40, 40},       // RGN_ZOOM: the current char, 8 x 8 squares of 5 (mode 1)
    {0, 0, 160, 160},     // RGN_PRIVATEZOOM: the 16 private chars (mode 1)
    {170, 0, 32, 32},     // RGN_BLOCKVIEW: the current block (mode 1)
    {170, 50, 65, 60},    // RGN_COLORPANEL: four rows of 15 lines (mode 1)
    {32, 128, 256, 64},   // RGN_CHARSHEET: 32 x 8 chars of 8 x 8 (mode 1)
    {288, 160, 32, 32},   // RGN_PANELBLOCK: the current block in the map panel
    {0, 0, 320, 160},     // RGN_CHOOSER: the block chooser's grid
    {0, 0, 320, 160},     // RGN_OVERVIEW: room for the whole map, scaled down
};

int inregion(int region, int x, int y)
{
    const screenregion &r = screenregions[region];
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

void outline(int x, int y, int w, int h, int colour)
{
    gfx_line(x, y, x + w - 1, y, colour);
    gfx_line(x + w - 1, y, x + w - 1, y + h - 1, colour);
    gfx_line(x + w - 1, y + h - 1, x, y + h - 1, colour);
    gfx_line(x, y + h - 1, x, y, colour);
}
