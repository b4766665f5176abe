// levelsmith - operations on one char: the zoom grid, pixel painting,
// whole-char operations, the char clipboard and the info bits.
#include "level.h"
#include "modes.h"

#include "rux.h"

#include <utility>

unsigned char charclip[8];
unsigned char charclipcolor;

static unsigned char *charbytes(int n) { return chardata + (n & 255) * 8; }

// After a change of the current char's bytes or colour byte.
static void refreshchar()
{
    renderchar(charnum);
    renderblock(blocknum);
}

// ---------------------------------------------------------------------------
// Zoom grid
// ---------------------------------------------------------------------------
static void drawzoomchar(int n, int x0, int y0)
{
    const unsigned char *bytes = charbytes(n);
    int v = charcolor[n];
    int bg = zonebg[zonenum], mc1 = zonemc1[zonenum], mc2 = zonemc2[zonenum];
    if (!levelfile::ismulticolour(v)) {
        for (int line = 0; line < 8; line++)
            for (int col = 0; col < 8; col++) {
                int c = (bytes[line] >> (7 - col)) & 1 ? v : bg;
                gfx_drawsprite(x0 + 5 * col, y0 + 5 * line, SPR_SQUARE + c);
            }
        return;
    }
    const int pair[4] = {bg, mc1, mc2, static_cast<int>(levelfile::owncolour(v))};
    for (int line = 0; line < 8; line++)
        for (int p = 0; p < 4; p++) {
            int c = pair[(bytes[line] >> (6 - 2 * p)) & 3];
            gfx_drawsprite(x0 + 10 * p, y0 + 5 * line, SPR_BAR + c);
        }
}

void drawzoom()
{
    const screenregion &zoom = screenregions[privateedit ? RGN_PRIVATEZOOM : RGN_ZOOM];
    if (privateedit) {
        for (int k = 0; k < 16; k++) {
            int x0 = zoom.x + 40 * (k % 4), y0 = zoom.y + 40 * (k / 4);
            drawzoomchar(PRIVATEFIRST + k, x0, y0);
            if (charnum == PRIVATEFIRST + k && blinkcounter <= 15) {
                gfx_line(x0 - 1, y0 - 1, x0 + 39, y0 - 1, 1);
                gfx_line(x0 + 39, y0 - 1, x0 + 39, y0 + 39, 1);
                gfx_line(x0 + 39, y0 + 39, x0 - 1, y0 + 39, 1);
                gfx_line(x0 - 1, y0 + 39, x0 - 1, y0 - 1, 1);
            }
        }
    } else {
        drawzoomchar(charnum, zoom.x, zoom.y);
    }
    int y = zoom.y + zoom.h + 1;  // the info-bit row just under the grid
    for (int bit = 7; bit >= 0; bit--) {
        int set = (charinfo[charnum] >> bit) & 1;
        gfx_drawsprite(zoom.x + (7 - bit) * 4, y, set ? SPR_BITONE : SPR_BITZERO);
    }
}

void paintpixel()
{
    if (!mousebuttons) return;
    const screenregion &zoom = screenregions[privateedit ? RGN_PRIVATEZOOM : RGN_ZOOM];
    if (!inregion(privateedit ? RGN_PRIVATEZOOM : RGN_ZOOM, mousex, mousey)) return;
    int x = mousex - zoom.x, y = mousey - zoom.y, col, line;
    if (privateedit) {
        charnum = static_cast<unsigned char>(PRIVATEFIRST + (y / 40) * 4 + x / 40);
        col = (x % 40) / 5;
        line = (y % 40) / 5;
    } else {
        col = x / 5;
        line = y / 5;
    }
    unsigned char &b = charbytes(charnum)[line];
    if (!levelfile::ismulticolour(charcolor[charnum])) {
        unsigned char bit = static_cast<unsigned char>(0x80 >> col);
        if (mousebuttons & MOUSE_LEFT) b |= bit;
        if (mousebuttons & MOUSE_RIGHT) b &= static_cast<unsigned char>(~bit);
    } else {
        int s = (7 - col) & ~1;
        unsigned char mask = static_cast<unsigned char>(3 << s);
        if (mousebuttons & MOUSE_LEFT) b = static_cast<unsigned char>((b & ~mask) | ((paintcolor & 3) << s));
        if (mousebuttons & MOUSE_RIGHT) b &= static_cast<unsigned char>(~mask);
    }
    refreshchar();
}

// ---------------------------------------------------------------------------
// Whole-char operations
// ---------------------------------------------------------------------------
void shiftleft()
{
    int n = levelfile::pixelwidth(charcolor[charnum]);
    unsigned char *bytes = charbytes(charnum);
    for (int i = 0; i < 8; i++) bytes[i] = static_cast<unsigned char>((bytes[i] << n) | (bytes[i] >> (8 - n)));
    refreshchar();
}

void shiftright()
{
    int n = levelfile::pixelwidth(charcolor[charnum]);
    unsigned char *bytes = charbytes(charnum);
    for (int i = 0; i < 8; i++) bytes[i] = static_cast<unsigned char>((bytes[i] >> n) | (bytes[i] << (8 - n)));
    refreshchar();
}

void rollup()
{
    unsigned char *bytes = charbytes(charnum);
    unsigned char first = bytes[0];
    for (int i = 0; i < 7; i++) bytes[i] = bytes[i + 1];
    bytes[7] = first;
    refreshchar();
}

void rolldown()
{
    unsigned char *bytes = charbytes(charnum);
    unsigned char last = bytes[7];
    for (int i = 7; i > 0; i--) bytes[i] = bytes[i - 1];
    bytes[0] = last;
    refreshchar();
}

void invertchar()
{
    unsigned char *bytes = charbytes(charnum);
    for (int i = 0; i < 8; i++) bytes[i] = static_cast<unsigned char>(~bytes[i]);
    refreshchar();
}

void swappairs(int a, int b)
{
    unsigned char *bytes = charbytes(charnum);
    for (int i = 0; i < 8; i++) {
        unsigned char v = bytes[i];
        for (int s = 0; s < 8; s += 2) {
            int p = (v >> s) & 3;
            int q = p == a ? b : p == b ? a : p;
            v = static_cast<unsigned char>((v & ~(3 << s)) | ((q & 3) << s));
        }
        bytes[i] = v;
    }
    refreshchar();
}

void clearchar()
{
    unsigned char *bytes = charbytes(charnum);
    for (int i = 0; i < 8; i++) bytes[i] = 0;
    charinfo[charnum] = 0;
    refreshchar();
}

void togglemulti()
{
    charcolor[charnum] ^= 8;
    refreshchar();
}

// ---------------------------------------------------------------------------
// Flips and rotation
// ---------------------------------------------------------------------------
// Left-right: a single-colour line is mirrored pixel by pixel, a multicolour
// line pair by pair, so that each pair keeps its value.
void flipleftright()
{
    int width = levelfile::pixelwidth(charcolor[charnum]);
    int mask = (1 << width) - 1;
    unsigned char *bytes = charbytes(charnum);
    for (int i = 0; i < 8; i++) {
        int flipped = 0;
        for (int s = 0; s < 8; s += width) flipped |= ((bytes[i] >> s) & mask) << (8 - width - s);
        bytes[i] = static_cast<unsigned char>(flipped);
    }
    refreshchar();
}

void fliptopbottom()
{
    unsigned char *bytes = charbytes(charnum);
    for (int i = 0; i < 4; i++) std::swap(bytes[i], bytes[7 - i]);
    refreshchar();
}

// A quarter turn clockwise: the top line becomes the right column. A
// multicolour char is 4 pairs wide and 8 lines high, which no quarter turn
// maps onto itself, so it is refused.
int rotatechar()
{
    if (levelfile::ismulticolour(charcolor[charnum])) {
        showmessage("MULTICOLOR CHARS DO NOT ROTATE", MESSAGEFRAMES);
        return 0;
    }
    unsigned char *bytes = charbytes(charnum);
    unsigned char turned[8] = {};
    // Pixel (col, line) is bit 7 - col of line; it moves to (7 - line, col).
    for (int line = 0; line < 8; line++)
        for (int col = 0; col < 8; col++)
            if (bytes[line] & (0x80 >> col)) turned[col] |= static_cast<unsigned char>(0x80 >> (7 - line));
    for (int i = 0; i < 8; i++) bytes[i] = turned[i];
    refreshchar();
    return 1;
}

// ---------------------------------------------------------------------------
// Clipboard, info bits, char copy
// ---------------------------------------------------------------------------
void copychartoclip()
{
    const unsigned char *bytes = charbytes(charnum);
    for (int i = 0; i < 8; i++) charclip[i] = bytes[i];
    charclipcolor = charcolor[charnum];
}

void pasteclipchar()
{
    unsigned char *bytes = charbytes(charnum);
    for (int i = 0; i < 8; i++) bytes[i] = charclip[i];
    charcolor[charnum] = charclipcolor;
    refreshchar();
}

void toggleinfobit(int bit)
{
    charinfo[charnum] ^= static_cast<unsigned char>(1 << (bit & 7));
}

void copychar(int from, int to)
{
    from &= 255;
    to &= 255;
    const unsigned char *src = charbytes(from);
    unsigned char *dst = charbytes(to);
    for (int i = 0; i < 8; i++) dst[i] = src[i];
    charinfo[to] = charinfo[from];
    charcolor[to] = charcolor[from];
}
