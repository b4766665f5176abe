// The editor's linked data image: its directory, and its sprites and palette
// as the engine loads and draws them.
#include "editordata.h"
#include "levelfile.h"
#include "rux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// Opening a video mode on SDL's dummy driver leaves a few bytes inside the
// SDL library that it never frees; they are not this program's to report.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libSDL2\n";
}

namespace {

const int BG = 0xee;  // screen background

unsigned getlong(const unsigned char *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24);
}

class EditorData : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(win_openwindow("editordata_test", nullptr), 1);
        ASSERT_EQ(gfx_init(320, 200, 70, GFX_SCALE1), 1);
        ASSERT_EQ(io_openlinkeddatafile(editordatafile, sizeof editordatafile), 1);
        ASSERT_EQ(gfx_loadsprites(0, "editor.spr"), 1);
        ASSERT_EQ(gfx_loadsprites(1, "editfont.spr"), 1);
    }
    void SetUp() override { gfx_fillscreen(BG); }
};

// Draws a sprite at (0, 0) on an empty screen and returns its pixels,
// row after row, over width x height (-1 where nothing was drawn).
std::vector<int> drawn(unsigned id, int width, int height, const unsigned char *table = nullptr)
{
    gfx_fillscreen(BG);
    if (table)
        gfx_drawspritex(0, 0, id, table);
    else
        gfx_drawsprite(0, 0, id);
    std::vector<int> px;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            int v = gfx_vbuffer[y * gfx_virtualxsize + x];
            px.push_back(v == BG ? -1 : v);
        }
    return px;
}

int countdrawn()
{
    int n = 0;
    for (int i = 0; i < gfx_virtualxsize * gfx_virtualysize; i++) n += gfx_vbuffer[i] != BG;
    return n;
}

//-----------------------------------------------------------------------------
// The "DAT!" file
//-----------------------------------------------------------------------------

TEST_F(EditorData, DirectoryHoldsTheThreeFilesInOrder)
{
    struct Want {
        const char *name;
        unsigned offset, length;
    };
    const Want want[] = {{"EDITOR.SPR", 71, 1797}, {"EDITFONT.SPR", 1868, 4446}, {"EDITOR.PAL", 6314, 768}};
    const unsigned char *d = editordatafile;
    ASSERT_EQ(sizeof editordatafile, 7082u);
    EXPECT_EQ(memcmp(d, "DAT!", 4), 0);
    ASSERT_EQ(getlong(d + 4), 3u);
    for (int i = 0; i < 3; i++) {
        const unsigned char *e = d + 8 + 21 * i;
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(getlong(e), want[i].offset);
        EXPECT_EQ(getlong(e + 4), want[i].length);
        char name[13] = {};
        memcpy(name, want[i].name, strlen(want[i].name));
        EXPECT_EQ(memcmp(e + 8, name, 13), 0) << "upper case, zero padded to 13 bytes";
        // The engine sees the same length, its file size.
        int h = io_open(want[i].name);
        ASSERT_GE(h, 0);
        EXPECT_EQ(io_lseek(h, 0, IO_SEEKEND), (int)want[i].length);
        io_close(h);
    }
}

TEST_F(EditorData, PaletteHoldsTheEditorColoursAndBlackElsewhere)
{
    const int colours[][4] = {
        {0, 0, 0, 0},     {1, 63, 63, 63},  {2, 34, 16, 16},  {3, 31, 47, 50},    {4, 35, 18, 44},
        {5, 26, 42, 16},  {6, 16, 12, 41},  {7, 52, 55, 28},  {8, 36, 24, 9},     {9, 23, 18, 0},
        {10, 47, 29, 27}, {11, 21, 21, 21}, {12, 32, 32, 32}, {13, 43, 59, 34},   {14, 31, 28, 54},
        {15, 42, 42, 42}, {16, 63, 63, 59}, {17, 13, 13, 26}, {254, 29, 35, 44},  {255, 44, 51, 53},
    };
    unsigned char want[768] = {};
    for (const auto &c : colours)
        for (int k = 0; k < 3; k++) want[c[0] * 3 + k] = (unsigned char)c[k + 1];
    EXPECT_EQ(memcmp(editordatafile + 6314, want, 768), 0);
    ASSERT_EQ(gfx_loadpalette("editor.pal"), 1);
    EXPECT_EQ(memcmp(gfx_palette, want, 768), 0);
}

// levelport's pictures use the C64 colours of this palette as shown.
TEST_F(EditorData, LevelPicturesUseThePaletteOfTheImage)
{
    for (int c = 0; c < 16; c++)
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(levelfile::c64rgb[c][k], levelfile::sixtoeight(editordatafile[6314 + c * 3 + k])) << c << " " << k;
}

//-----------------------------------------------------------------------------
// Icons (slot 0)
//-----------------------------------------------------------------------------

TEST_F(EditorData, IconSizesAndHotSpots)
{
    for (unsigned n = 1; n <= 37; n++) {
        SCOPED_TRACE(n);
        int w = n <= 16 ? 4 : n <= 32 ? 9 : n == 33 ? 11 : n == 34 ? 8 : n <= 36 ? 4 : 0;
        int h = n <= 16 ? 4 : n <= 32 ? 4 : n == 33 ? 16 : n == 34 ? 8 : n <= 36 ? 5 : 0;
        spr_xhotspot = spr_yhotspot = 99;
        gfx_getspriteinfo(n);
        EXPECT_EQ(spr_xsize, w);
        EXPECT_EQ(spr_ysize, h);
        EXPECT_EQ(spr_xhotspot, 0);
        EXPECT_EQ(spr_yhotspot, 0);
    }
}

TEST_F(EditorData, SquaresAndBarsAreSolidInTheirColour)
{
    for (unsigned n = 1; n <= 32; n++) {
        SCOPED_TRACE(n);
        int colour = n <= 16 ? n - 1 : n - 17;
        int w = n <= 16 ? 4 : 9;
        EXPECT_EQ(drawn(n, w, 4), std::vector<int>(w * 4, colour));
        EXPECT_EQ(countdrawn(), w * 4);
    }
}

TEST_F(EditorData, PointerIsAnOutlinedArrowWithItsTipAtTheHotSpot)
{
    std::vector<int> px = drawn(33, 11, 16);
    EXPECT_EQ(countdrawn(), std::count_if(px.begin(), px.end(), [](int v) { return v >= 0; }));
    EXPECT_EQ(px[0], 0) << "the tip is the top-left pixel, in the outline colour";
    int counts[3] = {};
    bool lastcolumn = false, lastrow = false;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 11; x++) {
            int v = px[y * 11 + x];
            if (v < 0) continue;
            ASSERT_TRUE(v == 0 || v == 1 || v == 2) << x << "," << y;
            counts[v]++;
            lastcolumn |= x == 10;
            lastrow |= y == 15;
            // Fill and lit edge never touch the empty outside: the outline
            // closes the shape.
            if (v != 0) {
                const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
                for (int k = 0; k < 4; k++) {
                    bool inside = nx[k] >= 0 && nx[k] < 11 && ny[k] >= 0 && ny[k] < 16;
                    EXPECT_TRUE(inside && px[ny[k] * 11 + nx[k]] >= 0) << "open outline next to " << x << "," << y;
                }
            }
        }
    EXPECT_TRUE(lastcolumn && lastrow) << "the arrow fills its 11x16 box";
    EXPECT_GT(counts[2], counts[1]) << "filled with colour 2";
    EXPECT_GT(counts[1], 0) << "lit edge in colour 1";
    // The left edge runs straight down from the tip: a column of outline.
    for (int y = 0; y < 12; y++) EXPECT_EQ(px[y * 11], 0) << y;
}

TEST_F(EditorData, FrameAndBitGlyphs)
{
    std::vector<int> frame = drawn(34, 8, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            bool edge = x == 0 || y == 0 || x == 7 || y == 7;
            EXPECT_EQ(frame[y * 8 + x], edge ? 1 : -1) << x << "," << y;
        }
    std::vector<int> one = drawn(35, 4, 5);
    std::set<int> onecolours(one.begin(), one.end());
    EXPECT_EQ(onecolours, (std::set<int>{-1, 1}));
    std::vector<int> zero = drawn(36, 4, 5);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 4; x++) {
            bool corner = (x == 0 || x == 3) && (y == 0 || y == 4);
            int v = zero[y * 4 + x];
            if (corner) {
                EXPECT_EQ(v, 15) << x << "," << y;
            } else {
                EXPECT_TRUE(v == 1 || v == -1) << x << "," << y;
            }
        }
    EXPECT_NE(one, zero);
}

//-----------------------------------------------------------------------------
// Font (slot 1)
//-----------------------------------------------------------------------------

const unsigned FONT = 1u << 16;

TEST_F(EditorData, FontHas59GlyphsOf8x9FromSpaceToZ)
{
    for (unsigned k = 1; k <= 60; k++) {
        SCOPED_TRACE(k);
        gfx_getspriteinfo(FONT + k);
        EXPECT_EQ(spr_xsize, k <= 59 ? 8 : 0);
        EXPECT_EQ(spr_ysize, k <= 59 ? 9 : 0);
        EXPECT_EQ(spr_xhotspot, 0);
        EXPECT_EQ(spr_yhotspot, 0);
    }
    drawn(FONT + 1, 8, 9);
    EXPECT_EQ(countdrawn(), 0) << "the space draws nothing";
    // Number 0 and one past the last glyph name no sprite.
    for (unsigned id : {FONT, FONT + 60}) {
        spr_xsize = spr_ysize = spr_xhotspot = spr_yhotspot = 99;
        gfx_drawsprite(20, 20, id);
        EXPECT_EQ(spr_xsize | spr_ysize | spr_xhotspot | spr_yhotspot, 0);
    }
    EXPECT_EQ(countdrawn(), 0);
}

TEST_F(EditorData, EveryGlyphIsLetterPixelsWithTheirShadowBelowLeft)
{
    std::set<std::vector<int>> seen;
    for (unsigned k = 2; k <= 59; k++) {
        SCOPED_TRACE(std::string("character ") + (char)(k + 31));
        std::vector<int> px = drawn(FONT + k, 9, 10);
        ASSERT_EQ(countdrawn(), std::count_if(px.begin(), px.end(), [](int v) { return v >= 0; }))
            << "drawn outside its 8x9 box";
        auto at = [&](int x, int y) { return x < 0 || y < 0 ? -1 : px[y * 9 + x]; };
        int letters = 0;
        for (int y = 0; y < 9; y++)
            for (int x = 0; x < 8; x++) {
                int v = at(x, y);
                ASSERT_TRUE(v == -1 || v == 0 || v == 16) << x << "," << y << " is " << v;
                if (v == 16) {
                    letters++;
                    int below = at(x - 1, y + 1);
                    EXPECT_TRUE(below == 0 || below == 16) << "no shadow below left of " << x << "," << y;
                }
                if (v == 0) {
                    EXPECT_EQ(at(x + 1, y - 1), 16) << "shadow at " << x << "," << y << " cast by nothing";
                }
            }
        EXPECT_GT(letters, 0);
        EXPECT_TRUE(seen.insert(px).second) << "same drawing as another glyph";
    }
}

TEST_F(EditorData, LetterAThroughTheTextTableIsYellowWithBlackShadow)
{
    unsigned char table[17] = {};
    table[16] = 7;
    drawn(FONT + 34, 8, 9, table);
    const char *want[9] = {
        "........",
        "...77...",
        "..70.7..",
        ".7..0.7.",
        "07...07.",
        "0777777.",
        "0700007.",
        "07...07.",
        "0....0..",
    };
    for (int y = 0; y < 9; y++) {
        std::string row;
        for (int x = 0; x < 8; x++) {
            int v = gfx_vbuffer[y * gfx_virtualxsize + x];
            row += v == BG ? '.' : (char)('0' + v);
        }
        EXPECT_EQ(row, want[y]) << "row " << y;
    }
}

}  // namespace
