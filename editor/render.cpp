// levelsmith - decoded char sheet and block images.
//
// Chars are decoded only when they change (by the levelfile library, which
// levelport draws its pictures with too); frames copy rectangles out of the
// caches.
#include "level.h"
#include "modes.h"

#include "rux.h"

#include <cstring>

static levelfile::zonecolours currentcolours()
{
    return levelfile::coloursofzone(editorarrays(), zonenum);
}

// Scaled copies of the block images for the zoomed map view: every second
// (half) or fourth (quarter) pixel of every second or fourth line, so that
// a frame copies them as it copies the full-size ones.
constexpr int HALFPIXELS = BLOCKPIXELS / 2, QUARTERPIXELS = BLOCKPIXELS / 4;
static unsigned char blockhalfimage[NUMBLOCKS * HALFPIXELS * HALFPIXELS];
static unsigned char blockquarterimage[NUMBLOCKS * QUARTERPIXELS * QUARTERPIXELS];

static void scaleblock(int b, unsigned char *to, int side)
{
    const unsigned char *src = blockimage + b * BLOCKIMAGESIZE;
    int step = BLOCKPIXELS / side;
    to += b * side * side;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) to[y * side + x] = src[y * step * BLOCKPIXELS + x * step];
}

static void decodeblock(int b, levelfile::zonecolours zc)
{
    levelfile::decodeblock(editorarrays(), b, zc, blockimage + b * BLOCKIMAGESIZE, BLOCKPIXELS);
    scaleblock(b, blockhalfimage, HALFPIXELS);
    scaleblock(b, blockquarterimage, QUARTERPIXELS);
}

// ---------------------------------------------------------------------------
// Rendering
// ---------------------------------------------------------------------------
void renderchar(int n)
{
    n &= 255;
    levelfile::decodechar(chardata + n * 8, charcolor[n], currentcolours(),
                          charsheet + (n / SHEETCOLUMNS) * CHARPIXELS * SHEETWIDTH + (n % SHEETCOLUMNS) * CHARPIXELS,
                          SHEETWIDTH);
}

void renderallchars()
{
    for (int n = 0; n < NUMCHARS; n++) renderchar(n);
}

void renderblock(int b)
{
    countblocks();
    decodeblock(b & 255, currentcolours());
}

void renderallblocks()
{
    // Every renderblock would begin with countblocks; counting once at the
    // end gives the same result.
    levelfile::zonecolours zc = currentcolours();
    for (int b = 0; b < NUMBLOCKS; b++) decodeblock(b, zc);
    countblocks();
    markcharsinuse();
}

void renderall()
{
    renderallchars();
    renderallblocks();
}

void countblocks()
{
    blocksinuse = levelfile::countblocks(blockdata);
}

void markcharsinuse()
{
    std::memset(charinuse, 0, sizeof charinuse);
    int n = blocksinuse * 16;
    if (n > BLOCKBYTES) n = BLOCKBYTES;
    for (int i = 0; i < n; i++) charinuse[blockdata[i]] = 1;
}

// ---------------------------------------------------------------------------
// Copies into the virtual screen
// ---------------------------------------------------------------------------
// Rows and columns outside the virtual screen are left out.
static void copyrect(const unsigned char *src, int srcstride, int w, int h, int x, int y)
{
    if (!gfx_vbuffer) return;
    int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    int x1 = x + w > gfx_virtualxsize ? gfx_virtualxsize : x + w;
    int y1 = y + h > gfx_virtualysize ? gfx_virtualysize : y + h;
    if (x0 >= x1 || y0 >= y1) return;
    for (int row = y0; row < y1; row++)
        std::memcpy(gfx_vbuffer + row * gfx_virtualxsize + x0,
                    src + (row - y) * srcstride + (x0 - x), x1 - x0);
}

void drawcharsheet()
{
    const screenregion &sheet = screenregions[RGN_CHARSHEET];
    copyrect(charsheet, SHEETWIDTH, SHEETWIDTH, SHEETHEIGHT, sheet.x, sheet.y);
}

void drawblockimage(int x, int y, int b)
{
    copyrect(blockimage + (b & 255) * BLOCKIMAGESIZE, BLOCKPIXELS, BLOCKPIXELS, BLOCKPIXELS, x, y);
}

void drawblockzoomed(int x, int y, int b, int zoom)
{
    b &= 255;
    if (zoom == ZOOM_HALF)
        copyrect(blockhalfimage + b * HALFPIXELS * HALFPIXELS, HALFPIXELS, HALFPIXELS, HALFPIXELS, x, y);
    else if (zoom == ZOOM_QUARTER)
        copyrect(blockquarterimage + b * QUARTERPIXELS * QUARTERPIXELS, QUARTERPIXELS, QUARTERPIXELS, QUARTERPIXELS, x, y);
    else
        drawblockimage(x, y, b);
}

void drawblockhalf(int x, int y, int b)
{
    if (!gfx_vbuffer) return;
    const unsigned char *src = blockimage + (b & 255) * BLOCKIMAGESIZE;
    for (int row = 0; row < BLOCKPIXELS / 2; row++) {
        int sy = y + row;
        if (sy < 0 || sy >= gfx_virtualysize) continue;
        unsigned char *dst = gfx_vbuffer + sy * gfx_virtualxsize;
        const unsigned char *line = src + row * 2 * BLOCKPIXELS;
        for (int col = 0; col < BLOCKPIXELS / 2; col++) {
            int sx = x + col;
            if (sx >= 0 && sx < gfx_virtualxsize) dst[sx] = line[col * 2];
        }
    }
}
