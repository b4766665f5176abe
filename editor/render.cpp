// levelsmith - decoded char sheet and block images.
//
// Chars are decoded only when they change; frames copy rectangles out of the
// caches. A char row is decoded eight pixels at a time: a byte of char data
// is expanded into 8-byte masks, one per colour source, and the colours are
// merged through them.
#include "level.h"
#include "modes.h"

#include "rux.h"

#include <cstdint>
#include <cstring>

// ---------------------------------------------------------------------------
// Row masks
// ---------------------------------------------------------------------------
// hiresmask[b]: 0xff in byte x when bit (7 - x) of b is set.
// pairmask[p][b]: 0xff in bytes x when the bit pair of pixel x holds p.
// The masks are stored in memory order, so byte x of the uint64 is pixel x.
static uint64_t hiresmask[256];
static uint64_t pairmask[4][256];
static bool maskready = false;

static void makemasks()
{
    for (int b = 0; b < 256; b++) {
        unsigned char px[8];
        for (int x = 0; x < 8; x++) px[x] = (b >> (7 - x)) & 1 ? 0xff : 0;
        std::memcpy(&hiresmask[b], px, 8);
        for (int p = 0; p < 4; p++) {
            for (int x = 0; x < 8; x++) px[x] = ((b >> (6 - (x & 6))) & 3) == p ? 0xff : 0;
            std::memcpy(&pairmask[p][b], px, 8);
        }
    }
    maskready = true;
}

static inline uint64_t spread(unsigned colour)
{
    return 0x0101010101010101ULL * (colour & 0xff);
}

// Decode char n into an 8x8 cell at dest with the given row stride, in the
// current zone's colours.
static void decodechar(int n, unsigned char *dest, int stride)
{
    if (!maskready) makemasks();
    const unsigned char *src = chardata + n * 8;
    unsigned v = charcolor[n];
    int z = zonenum & (NUMZONES - 1);
    uint64_t bg = spread(zonebg[z]);
    if (v <= 7) {
        uint64_t fg = spread(v);
        for (int y = 0; y < 8; y++) {
            uint64_t m = hiresmask[src[y]];
            uint64_t row = (fg & m) | (bg & ~m);
            std::memcpy(dest + y * stride, &row, 8);
        }
    } else {
        uint64_t mc1 = spread(zonemc1[z]), mc2 = spread(zonemc2[z]), own = spread(v - 8);
        for (int y = 0; y < 8; y++) {
            unsigned b = src[y];
            uint64_t row = (bg & pairmask[0][b]) | (mc1 & pairmask[1][b]) |
                           (mc2 & pairmask[2][b]) | (own & pairmask[3][b]);
            std::memcpy(dest + y * stride, &row, 8);
        }
    }
}

static void decodeblock(int b)
{
    const unsigned char *chars = blockdata + b * 16;
    unsigned char *image = blockimage + b * 1024;
    for (int r = 0; r < 4; r++)
        for (int k = 0; k < 4; k++)
            decodechar(chars[r * 4 + k], image + r * 8 * 32 + k * 8, 32);
}

// ---------------------------------------------------------------------------
// Rendering
// ---------------------------------------------------------------------------
void renderchar(int n)
{
    n &= 255;
    decodechar(n, charsheet + (n / 32) * 8 * 256 + (n % 32) * 8, 256);
}

void renderallchars()
{
    for (int n = 0; n < NUMCHARS; n++) renderchar(n);
}

void renderblock(int b)
{
    countblocks();
    decodeblock(b & 255);
}

void renderallblocks()
{
    // Every renderblock would begin with countblocks; counting once at the
    // end gives the same result.
    for (int b = 0; b < NUMBLOCKS; b++) decodeblock(b);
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
    for (int b = NUMBLOCKS - 1; b >= 1; b--) {
        uint64_t half[2];
        std::memcpy(half, blockdata + b * 16, 16);
        if (half[0] | half[1]) {
            blocksinuse = b + 1;
            return;
        }
    }
    blocksinuse = 1;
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
    copyrect(charsheet, 256, 256, 64, sheet.x, sheet.y);
}

void drawblockimage(int x, int y, int b)
{
    copyrect(blockimage + (b & 255) * 1024, 32, 32, 32, x, y);
}

void drawblockhalf(int x, int y, int b)
{
    if (!gfx_vbuffer) return;
    const unsigned char *src = blockimage + (b & 255) * 1024;
    for (int row = 0; row < 16; row++) {
        int sy = y + row;
        if (sy < 0 || sy >= gfx_virtualysize) continue;
        unsigned char *dst = gfx_vbuffer + sy * gfx_virtualxsize;
        const unsigned char *line = src + row * 2 * 32;
        for (int col = 0; col < 16; col++) {
            int sx = x + col;
            if (sx >= 0 && sx < gfx_virtualxsize) dst[sx] = line[col * 2];
        }
    }
}
