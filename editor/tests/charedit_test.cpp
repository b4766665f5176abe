// Operations on one char: whole-char operations, pixel painting in the zoom
// grid, clipboard, info bits, and what the zoom grid draws.
#include "modetest.h"

#include <array>

namespace {

using bytes8 = std::array<unsigned char, 8>;

void setchar(int n, bytes8 b, int colour, int info = 0)
{
    for (int i = 0; i < 8; i++) chardata[n * 8 + i] = b[i];
    charcolor[n] = static_cast<unsigned char>(colour);
    charinfo[n] = static_cast<unsigned char>(info);
}

bytes8 getchar(int n)
{
    bytes8 b;
    for (int i = 0; i < 8; i++) b[i] = chardata[n * 8 + i];
    return b;
}

class CharEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        starteditor();
        resetall();
        charnum = 7;
        blocknum = 3;
        blockdata[3 * 16 + 5] = 7;  // the current block shows the current char
        renderall();
    }
};

// ---------------------------------------------------------------------------
// Whole-char operations: line 0 before and after, one table for all of them.
struct opcase {
    const char *name;
    void (*op)();
    int colour;
    unsigned char before, after;
};

void swap0110() { swappairs(1, 2); }
void swap0111() { swappairs(1, 3); }
void swap1011() { swappairs(2, 3); }

const opcase opcases[] = {
    {"shiftleft single", shiftleft, 1, 0x81, 0x03},
    {"shiftleft multi", shiftleft, 9, 0xC0, 0x03},
    {"shiftright single", shiftright, 1, 0x03, 0x81},
    {"shiftright multi", shiftright, 9, 0x03, 0xC0},
    // Colour bytes 7 and 8 lie on either side of the multicolour line.
    {"shiftleft colour 7", shiftleft, 7, 0x81, 0x03},
    {"shiftleft colour 8", shiftleft, 8, 0xC0, 0x03},
    {"shiftright colour 7", shiftright, 7, 0x03, 0x81},
    {"shiftright colour 8", shiftright, 8, 0x03, 0xC0},
    {"invert", invertchar, 1, 0x5A, 0xA5},
    {"swap 01 10", swap0110, 9, 0x1B, 0x27},
    {"swap 01 11", swap0111, 9, 0x1B, 0x39},
    {"swap 10 11", swap1011, 9, 0x1B, 0x1E},
    {"swap on single-colour char", swap0110, 1, 0x40, 0x80},
};

TEST_F(CharEdit, WholeCharOperationsOnLineZero)
{
    for (const opcase &c : opcases) {
        SCOPED_TRACE(c.name);
        setchar(7, {c.before, 0x11, 0, 0, 0, 0, 0, 0}, c.colour, 0x42);
        c.op();
        EXPECT_EQ(chardata[7 * 8], c.after);
        EXPECT_EQ(charcolor[7], c.colour) << "colour byte kept";
        EXPECT_EQ(charinfo[7], 0x42) << "info byte kept";
    }
}

TEST_F(CharEdit, OperationsRenderTheCurrentBlock)
{
    setchar(7, {0x80, 0, 0, 0, 0, 0, 0, 0}, 1);
    renderall();
    // Cell 5 of block 3 is row 1, column 1: pixel (8, 8) is char 7's pixel (0, 0).
    EXPECT_EQ(blockpixel(3, 8, 8), 1);
    invertchar();
    EXPECT_EQ(blockpixel(3, 8, 8), zonebg[0]);
    EXPECT_EQ(blockpixel(3, 9, 8), 1);
    EXPECT_EQ(sheetpixel(7 * 8 + 1, 0), 1) << "the char sheet follows too";
}

TEST_F(CharEdit, RollUpThenDownRestoresTheChar)
{
    bytes8 b = {1, 2, 3, 4, 5, 6, 7, 8};
    setchar(7, b, 1);
    rollup();
    EXPECT_EQ(getchar(7), (bytes8{2, 3, 4, 5, 6, 7, 8, 1}));
    rolldown();
    EXPECT_EQ(getchar(7), b);
    rolldown();
    EXPECT_EQ(getchar(7), (bytes8{8, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(CharEdit, ClearKeepsColourToggleMultiFlipsBitThree)
{
    setchar(7, {1, 2, 3, 4, 5, 6, 7, 8}, 5, 0xFF);
    clearchar();
    EXPECT_EQ(getchar(7), bytes8{});
    EXPECT_EQ(charinfo[7], 0);
    EXPECT_EQ(charcolor[7], 5);
    togglemulti();
    EXPECT_EQ(charcolor[7], 13);
    togglemulti();
    EXPECT_EQ(charcolor[7], 5);
}

TEST_F(CharEdit, ClipboardHoldsBytesAndColourButNoInfo)
{
    setchar(7, {9, 9, 9, 9, 9, 9, 9, 9}, 12, 0x33);
    pasteclipchar();  // nothing copied yet: an empty black single-colour char
    EXPECT_EQ(getchar(7), bytes8{});
    EXPECT_EQ(charcolor[7], 0);
    EXPECT_EQ(charinfo[7], 0x33);

    setchar(7, {1, 2, 3, 4, 5, 6, 7, 8}, 12, 0x33);
    copychartoclip();
    charnum = 8;
    charinfo[8] = 0x0F;
    pasteclipchar();
    EXPECT_EQ(getchar(8), (bytes8{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(charcolor[8], 12);
    EXPECT_EQ(charinfo[8], 0x0F) << "the info byte stays";
}

TEST_F(CharEdit, InfoBitsAndCharCopy)
{
    toggleinfobit(7);
    toggleinfobit(0);
    EXPECT_EQ(charinfo[7], 0x81);
    toggleinfobit(7);
    EXPECT_EQ(charinfo[7], 0x01);

    setchar(20, {1, 2, 3, 4, 5, 6, 7, 8}, 10, 0x44);
    copychar(20, 250);
    EXPECT_EQ(getchar(250), getchar(20));
    EXPECT_EQ(charcolor[250], 10);
    EXPECT_EQ(charinfo[250], 0x44);
    EXPECT_EQ(getchar(20), (bytes8{1, 2, 3, 4, 5, 6, 7, 8})) << "source unchanged";
}

// ---------------------------------------------------------------------------
// Painting: one frame of paintpixel with the mouse state given.
struct paintcase {
    const char *name;
    int colour, paint, x, y, buttons, priv;
    unsigned char before;
    int expchar, expline;
    unsigned char after;
};

const paintcase paintcases[] = {
    {"left sets a single-colour pixel", 1, 3, 0, 0, 1, 0, 0x00, 7, 0, 0x80},
    {"right clears it", 1, 3, 0, 0, 2, 0, 0x80, 7, 0, 0x00},
    {"both: the pixel ends cleared", 1, 3, 0, 0, 3, 0, 0x80, 7, 0, 0x00},
    {"middle alone paints nothing", 1, 3, 0, 0, 4, 0, 0x00, 7, 0, 0x00},
    {"last pixel of the grid", 1, 3, 39, 39, 1, 0, 0x00, 7, 7, 0x01},
    {"multicolour pair with paintcolor 2", 9, 2, 12, 3, 1, 0, 0x00, 7, 0, 0x20},
    {"multicolour right writes 00", 9, 2, 12, 3, 2, 0, 0xFF, 7, 0, 0xCF},
    {"multicolour paintcolor 3 in the last pair", 9, 3, 38, 10, 1, 0, 0x00, 7, 2, 0x03},
    {"private grid picks char 246", 1, 3, 100, 50, 1, 1, 0x00, 246, 2, 0x08},
    {"private grid corner char 255", 1, 3, 159, 159, 1, 1, 0x00, 255, 7, 0x01},
};

TEST_F(CharEdit, PaintPixel)
{
    for (const paintcase &c : paintcases) {
        SCOPED_TRACE(c.name);
        resetall();
        charnum = 7;
        privateedit = c.priv;
        paintcolor = c.paint;
        charcolor[c.expchar] = static_cast<unsigned char>(c.colour);
        chardata[c.expchar * 8 + c.expline] = c.before;
        mousex = c.x;
        mousey = c.y;
        mousebuttons = c.buttons;
        paintpixel();
        EXPECT_EQ(charnum, c.expchar);
        EXPECT_EQ(chardata[c.expchar * 8 + c.expline], c.after);
    }
}

TEST_F(CharEdit, PaintOutsideTheGridChangesNothing)
{
    const int spots[][3] = {{40, 0, 0}, {0, 40, 0}, {160, 10, 1}, {10, 160, 1}, {-1, 5, 0}};
    for (const auto &s : spots) {
        resetall();
        charnum = 7;
        privateedit = s[2];
        charcolor[7] = 1;
        mousex = s[0];
        mousey = s[1];
        mousebuttons = 1;
        paintpixel();
        EXPECT_EQ(charnum, 7);
        for (int i = 0; i < CHARBYTES; i++) ASSERT_EQ(chardata[i], 0) << s[0] << "," << s[1];
    }
}

// ---------------------------------------------------------------------------
// Zoom grid drawing
int pixel(int x, int y) { return gfx_vbuffer[y * gfx_virtualxsize + x]; }

TEST_F(CharEdit, ZoomGridSingleColourAndInfoRow)
{
    setchar(7, {0x80, 0x01, 0, 0, 0, 0, 0, 0}, 2, 0xA0);
    zonebg[0] = 6;
    gfx_fillscreen(BGCOLOR);
    drawzoom();
    EXPECT_EQ(pixel(0, 0), 2);       // col 0, line 0 set
    EXPECT_EQ(pixel(3, 3), 2);       // a 4 x 4 square
    EXPECT_EQ(pixel(4, 0), BGCOLOR); // the one-pixel gap
    EXPECT_EQ(pixel(5, 0), 6);       // col 1 clear: background
    EXPECT_EQ(pixel(35, 5), 2);      // col 7, line 1 set
    // Info row at y 41: bit 7 set (sprite 35), bit 6 clear (sprite 36) differ.
    bool differ = false;
    for (int y = 41; y < 46; y++)
        for (int x = 0; x < 4; x++) differ |= pixel(x, y) != pixel(x + 4, y);
    EXPECT_TRUE(differ);
    // Bits 7 and 5 are set: their glyphs match.
    for (int y = 41; y < 46; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(pixel(x, y), pixel(x + 8, y));
}

TEST_F(CharEdit, ZoomGridMulticolourBars)
{
    setchar(7, {0x1B, 0, 0, 0, 0, 0, 0, 0}, 8 + 5, 0);
    zonebg[0] = 6;
    zonemc1[0] = 7;
    zonemc2[0] = 8;
    gfx_fillscreen(BGCOLOR);
    drawzoom();
    const int want[4] = {6, 7, 8, 5};
    for (int p = 0; p < 4; p++) {
        EXPECT_EQ(pixel(10 * p, 0), want[p]);
        EXPECT_EQ(pixel(10 * p + 8, 3), want[p]) << "9-pixel bar";
        EXPECT_EQ(pixel(10 * p + 9, 0), BGCOLOR);
    }
}

TEST_F(CharEdit, PrivateGridShowsSixteenCharsAndBlinkingFrame)
{
    for (int k = 0; k < 16; k++) setchar(240 + k, {0x80, 0, 0, 0, 0, 0, 0, 0}, k % 8);
    privateedit = 1;
    charnum = 245;  // k = 5: corner (40, 40)
    blinkcounter = 15;
    gfx_fillscreen(BGCOLOR);
    drawzoom();
    for (int k = 0; k < 16; k++) EXPECT_EQ(pixel(40 * (k % 4), 40 * (k / 4)), k % 8);
    EXPECT_EQ(pixel(39, 39), 1) << "frame corner";
    EXPECT_EQ(pixel(79, 60), 1);
    EXPECT_EQ(pixel(60, 79), 1);
    bool inforow = false;
    for (int y = 161; y < 166; y++)
        for (int x = 0; x < 32; x++) inforow |= pixel(x, y) != BGCOLOR;
    EXPECT_TRUE(inforow) << "info row moves to y 161";
    blinkcounter = 16;
    gfx_fillscreen(BGCOLOR);
    drawzoom();
    EXPECT_EQ(pixel(79, 60), BGCOLOR) << "frame off in the second half of the period";
}

} // namespace
