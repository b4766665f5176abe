// Char and block images: C64 decoding, cache layout, blocks and chars in use,
// copies into the virtual screen.
#include "editortest.h"
#include "modes.h"

#include "rux.h"

#include <array>
#include <cstring>

namespace {

// Zone 0 gets distinct colours so every pixel tells where it came from.
void zonecolours(int bg, int mc1, int mc2)
{
    zonebg[zonenum] = static_cast<unsigned char>(bg);
    zonemc1[zonenum] = static_cast<unsigned char>(mc1);
    zonemc2[zonenum] = static_cast<unsigned char>(mc2);
}

struct decodecase {
    unsigned char colour, byte;
    std::array<int, 8> pixels;  // with bg 6, mc1 11, mc2 12
};

} // namespace

TEST(Decode, OneLineOfEveryKind)
{
    const decodecase cases[] = {
        // single colour: set bits in the char colour, clear bits background
        {7, 0x80, {7, 6, 6, 6, 6, 6, 6, 6}},
        {7, 0x01, {6, 6, 6, 6, 6, 6, 6, 7}},
        {0, 0xa5, {0, 6, 0, 6, 6, 0, 6, 0}},
        {3, 0xff, {3, 3, 3, 3, 3, 3, 3, 3}},
        // multicolour: pairs 00 bg, 01 mc1, 10 mc2, 11 own colour, two pixels each
        {8, 0x1b, {6, 6, 11, 11, 12, 12, 0, 0}},
        {15, 0x1b, {6, 6, 11, 11, 12, 12, 7, 7}},
        {9, 0xe4, {1, 1, 12, 12, 11, 11, 6, 6}},
        {8, 0x00, {6, 6, 6, 6, 6, 6, 6, 6}},
        // any colour byte above 7 is multicolour, own colour byte - 8
        {200, 0xc0, {192, 192, 6, 6, 6, 6, 6, 6}},
    };
    newlevel();
    zonecolours(6, 11, 12);
    for (const decodecase &c : cases) {
        chardata[5 * 8 + 3] = c.byte;
        charcolor[5] = c.colour;
        renderchar(5);
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(sheetpixel(5 * 8 + x, 3), c.pixels[x])
                << "colour " << int(c.colour) << " byte " << int(c.byte) << " pixel " << x;
    }
}

TEST(Decode, SheetCellsOfChars)
{
    newlevel();
    zonecolours(6, 11, 12);
    const int chars[][3] = {{0, 0, 0}, {33, 8, 8}, {31, 248, 0}, {255, 248, 56}, {100, 32, 24}};
    for (auto &c : chars) {
        renderall();  // all background
        int n = c[0];
        charcolor[n] = 2;
        for (int y = 0; y < 8; y++) chardata[n * 8 + y] = 0xff;
        renderchar(n);
        int count = 0;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 256; x++)
                if (sheetpixel(x, y) == 2) {
                    count++;
                    EXPECT_TRUE(x >= c[1] && x < c[1] + 8 && y >= c[2] && y < c[2] + 8)
                        << "char " << n << " at " << x << "," << y;
                }
        EXPECT_EQ(count, 64) << "char " << n;
        for (int y = 0; y < 8; y++) chardata[n * 8 + y] = 0;
        charcolor[n] = 9;
    }
}

TEST(Decode, BlockImageHoldsItsSixteenChars)
{
    newlevel();
    zonecolours(6, 11, 12);
    for (int n = 1; n <= 16; n++) {
        charcolor[n] = static_cast<unsigned char>(n % 16);
        for (int y = 0; y < 8; y++) chardata[n * 8 + y] = static_cast<unsigned char>(n * 37 + y * 11);
    }
    for (int i = 0; i < 16; i++) blockdata[40 * 16 + i] = static_cast<unsigned char>(16 - i);
    renderall();
    for (int r = 0; r < 4; r++)
        for (int k = 0; k < 4; k++) {
            int n = blockdata[40 * 16 + r * 4 + k];
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++)
                    ASSERT_EQ(blockpixel(40, k * 8 + x, r * 8 + y),
                              sheetpixel((n % 32) * 8 + x, (n / 32) * 8 + y))
                        << "row " << r << " col " << k;
        }
}

TEST(Decode, ZoneChangeRecoloursAllButOwnColour)
{
    newlevel();
    // char 1: multicolour, all four pairs; char 2: single colour half set
    chardata[8] = 0x1b;
    charcolor[1] = 13;
    chardata[16] = 0xf0;
    charcolor[2] = 4;
    blockdata[3 * 16] = 1;
    blockdata[3 * 16 + 1] = 2;
    zonenum = 0;
    zonecolours(6, 11, 12);
    zonenum = 5;
    zonecolours(2, 3, 14);
    zonenum = 0;
    renderall();
    const int before[] = {6, 6, 11, 11, 12, 12, 5, 5, 4, 4, 4, 4, 6, 6, 6, 6};
    for (int x = 0; x < 16; x++) EXPECT_EQ(blockpixel(3, x, 0), before[x]) << x;
    zonenum = 5;
    renderall();
    const int after[] = {2, 2, 3, 3, 14, 14, 5, 5, 4, 4, 4, 4, 2, 2, 2, 2};
    for (int x = 0; x < 16; x++) EXPECT_EQ(blockpixel(3, x, 0), after[x]) << x;
    EXPECT_EQ(sheetpixel(8 + 6, 0), 5);
    EXPECT_EQ(sheetpixel(8 + 2, 0), 3);
    zonenum = 0;
}

struct countcase {
    int block, offset, value, blocksinuse;
};

TEST(BlocksInUse, HighestNonEmptyBlockCounts)
{
    const countcase cases[] = {
        {0, 0, 0, 1},     // all zero
        {255, 15, 1, 256},
        {0, 7, 3, 1},     // block 0 alone always counts as one
        {7, 0, 200, 8},
        {1, 15, 255, 2},
    };
    for (const countcase &c : cases) {
        newlevel();
        blockdata[c.block * 16 + c.offset] = static_cast<unsigned char>(c.value);
        countblocks();
        EXPECT_EQ(blocksinuse, c.blocksinuse) << "block " << c.block;
    }
}

TEST(BlocksInUse, RenderBlockCountsFirst)
{
    newlevel();
    blockdata[10 * 16 + 4] = 9;
    renderblock(3);
    EXPECT_EQ(blocksinuse, 11);
    blockdata[10 * 16 + 4] = 0;
    renderblock(3);
    EXPECT_EQ(blocksinuse, 1);
}

TEST(CharsInUse, OnlyBlocksInUseCount)
{
    newlevel();
    blockdata[0] = 5;           // block 0: chars 5 and 0
    blockdata[2 * 16 + 3] = 77; // block 2: chars 77 and 0
    renderallblocks();
    EXPECT_EQ(blocksinuse, 3);
    for (int c = 0; c < NUMCHARS; c++)
        EXPECT_EQ(charinuse[c], c == 0 || c == 5 || c == 77 ? 1 : 0) << c;

    // A block above blocksinuse is never looked at, even with a stale count.
    blocksinuse = 1;
    markcharsinuse();
    EXPECT_EQ(charinuse[77], 0);
    EXPECT_EQ(charinuse[5], 1);
}

class ScreenCopy : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(win_openwindow("levelsmith test", nullptr), 1);
        ASSERT_EQ(gfx_init(320, 200, 70, GFX_SCALE2), 1);
    }
};

TEST_F(ScreenCopy, SheetGoesTo32And128)
{
    newlevel();
    zonecolours(6, 11, 12);
    charcolor[255] = 3;
    chardata[255 * 8 + 7] = 0x01;  // bottom right pixel of the sheet
    charcolor[0] = 4;
    chardata[0] = 0x80;            // top left pixel
    renderall();
    gfx_fillscreen(BGCOLOR);
    drawcharsheet();
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            int p = gfx_vbuffer[y * 320 + x];
            bool inside = x >= 32 && x < 288 && y >= 128 && y < 192;
            if (!inside) ASSERT_EQ(p, 17) << x << "," << y;
            else ASSERT_EQ(p, sheetpixel(x - 32, y - 128)) << x << "," << y;
        }
    EXPECT_EQ(gfx_vbuffer[128 * 320 + 32], 4);
    EXPECT_EQ(gfx_vbuffer[191 * 320 + 287], 3);
}

TEST_F(ScreenCopy, BlockImageGoesWhereAsked)
{
    newlevel();
    zonecolours(6, 11, 12);
    charcolor[1] = 5;
    for (int y = 0; y < 8; y++) chardata[8 + y] = static_cast<unsigned char>(0x81 >> (y & 1));
    for (int i = 0; i < 16; i++) blockdata[9 * 16 + i] = 1;
    renderall();
    const int places[][2] = {{170, 0}, {0, 0}, {288, 128}, {96, 64}};
    for (auto &p : places) {
        gfx_fillscreen(BGCOLOR);
        drawblockimage(p[0], p[1], 9);
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                bool inside = x >= p[0] && x < p[0] + 32 && y >= p[1] && y < p[1] + 32;
                int want = inside ? blockpixel(9, x - p[0], y - p[1]) : 17;
                ASSERT_EQ(gfx_vbuffer[y * 320 + x], want) << x << "," << y;
            }
    }
}
