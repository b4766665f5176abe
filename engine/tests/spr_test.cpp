// Sprites and tiles: loading, the size globals, drawing with clipping, and
// files that lie about their own contents.
#include "rux.h"
#include "testsdl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// 0xee lies outside the values 0-35 that region prints as digits and letters, so a drawn pixel can
// never read as background.
const int BG = 0xee;  // screen background, shown as '.'

// Writes 16 bits little-endian; negative values keep their two's complement bits, so -2 becomes
// 0xfe, 0xff.
void put16(Bytes &b, int v)
{
    b.push_back((unsigned char)(v & 255));
    b.push_back((unsigned char)((v >> 8) & 255));
}

// Writes the low 32 bits of v, least significant byte first.
void put32(Bytes &b, unsigned v)
{
    for (int i = 0; i < 4; i++) b.push_back((unsigned char)(v >> (8 * i)));
}

// One sprite header as spritefile writes it: four 16-bit fields, then a 32-bit offset into the
// data area, 12 bytes in all.
struct Header {
    int xsize, ysize, xhot, yhot;
    unsigned offset;
};

// Lays out a sprite file as a 32-bit count, then 12 bytes per header, then the coded data, which
// the header offsets index from its start.
Bytes spritefile(const std::vector<Header> &headers, const Bytes &data)
{
    Bytes b;
    put32(b, (unsigned)headers.size());
    for (const Header &h : headers) {
        put16(b, h.xsize);
        put16(b, h.ysize);
        put16(b, h.xhot);
        put16(b, h.yhot);
        put32(b, h.offset);
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// One 8-byte tile table entry; in testtiles, kind 0 is a coded tile and the nonzero kinds 1 and 7
// are raw ones.
struct Tile {
    unsigned kind, offset;
};

// Lays out a tile file as count, width and height, each 32 bits, then one kind and offset pair per
// tile, then the data.
Bytes tilefile(unsigned xsize, unsigned ysize, const std::vector<Tile> &tiles, const Bytes &data)
{
    Bytes b;
    put32(b, (unsigned)tiles.size());
    put32(b, xsize);
    put32(b, ysize);
    for (const Tile &t : tiles) {
        put32(b, t.kind);
        put32(b, t.offset);
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A linked data file holding the given named files; it stays alive until
// the next call replaces it (and reopens the data file).
Bytes image;

void uselinked(const std::vector<std::pair<std::string, Bytes>> &files)
{
    image = {'D', 'A', 'T', '!'};
    put32(image, (unsigned)files.size());
    // Directory offsets count from the start of the image: with two files of 10 and 20 bytes, the
    // first starts at 8 + 42 = 50 and the second at 60.
    unsigned offset = 8 + 21 * (unsigned)files.size();
    for (const auto &[name, bytes] : files) {
        put32(image, offset);
        put32(image, (unsigned)bytes.size());
        char field[13] = {};
        // At most 12 characters are copied, so the 13th byte always stays zero.
        memcpy(field, name.c_str(), std::min<size_t>(12, name.size()));
        image.insert(image.end(), field, field + 13);
        offset += (unsigned)bytes.size();
    }
    for (const auto &f : files) image.insert(image.end(), f.second.begin(), f.second.end());
    // A failed assertion here ends only this helper, so the calling test goes on and its own
    // checks fail.
    ASSERT_EQ(io_openlinkeddatafile(image.data(), image.size()), 1);
}

// The screen region as text: '.' background, 0-9 a-z for values 0-35,
// '?' for anything else.
std::vector<std::string> region(int x, int y, int w, int h)
{
    std::vector<std::string> rows;
    for (int j = 0; j < h; j++) {
        std::string row;
        for (int i = 0; i < w; i++) {
            // The virtual buffer is row-major, with gfx_virtualxsize bytes per row.
            int v = gfx_vbuffer[(y + j) * gfx_virtualxsize + x + i];
            const char *digits = "0123456789abcdefghijklmnopqrstuvwxyz";
            row += v == BG ? '.' : v < 36 ? digits[v] : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// Counts the non-background pixels over the whole screen; compared with the marks in an expected
// region, this shows pixels drawn outside that region.
int countdrawn()
{
    int n = 0;
    for (int i = 0; i < gfx_virtualxsize * gfx_virtualysize; i++) n += gfx_vbuffer[i] != BG;
    return n;
}

// Presetting the four globals to a marker shows whether a later call wrote them.
void setsizeglobals(int v)
{
    spr_xsize = spr_ysize = spr_xhotspot = spr_yhotspot = v;
}

//-----------------------------------------------------------------------------
// Test sprites (slot 0 of every drawing test)
//-----------------------------------------------------------------------------

// Sprite 1, 4x3, codes at 0:      1234
//                                 5.67     (transparent run inside a row)
//                                 0..8     (literal 0 is drawn)
const Bytes plaincodes = {4, 1, 2, 3, 4, 255, 1, 5, 129, 2, 6, 7, 255, 1, 0, 130, 1, 8, 255, 0};
// Sprite 4, 12x2: a 10-pixel literal run, a gap, one pixel; then "cd".
const Bytes widecodes = {10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 129, 1, 11, 255, 2, 12, 13, 255, 0};
// Sprite 3, 2x9 but only 5 rows coded.
const Bytes shortcodes = {2, 9, 9, 255, 2, 9, 9, 255, 2, 9, 9, 255, 2, 9, 9, 255, 2, 9, 9, 255, 0};

// Sprite numbers within test.spr, counted from 1.
const unsigned WIDE = 4, SHORT = 3;

// Sprites 1 and 2 share the codes at offset 0 and differ only in their hot spot. The short codes
// start at 20, the length of plaincodes, and the wide ones start at 41, after the 21 short bytes;
// sprite 5 only tests how header fields are read.
Bytes testsprites()
{
    Bytes data = plaincodes;
    unsigned shortat = (unsigned)data.size();
    data.insert(data.end(), shortcodes.begin(), shortcodes.end());
    unsigned wideat = (unsigned)data.size();
    data.insert(data.end(), widecodes.begin(), widecodes.end());
    return spritefile({{4, 3, 0, 0, 0},             // 1
                       {4, 3, 5, 3, 0},             // 2: hot spot (5, 3)
                       {2, 9, 0, 0, shortat},       // 3
                       {12, 2, 0, 0, wideat},       // 4
                       {-2, 0x7fff, -32768, -1, 0}}, // 5: sign extension
                      data);
}

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a 320x200 screen filled with background and test.spr in slot 0, so a bare
        // number such as 2 names a sprite in slot 0; other slots go in the high 16 bits of the id.
        testsdl_start();
        ASSERT_EQ(gfx_init(320, 200, 70, GFX_SCALE1), 1);
        gfx_fillscreen(BG);
        uselinked({{"TEST.SPR", testsprites()}});
        ASSERT_EQ(gfx_loadsprites(0, "test.spr"), 1);
    }
};

//-----------------------------------------------------------------------------
// Size globals
//-----------------------------------------------------------------------------

TEST_F(SpriteTest, InfoIsSignExtendedFromTheHeader)
{
    gfx_getspriteinfo(2);
    EXPECT_EQ(spr_xsize, 4);
    EXPECT_EQ(spr_ysize, 3);
    EXPECT_EQ(spr_xhotspot, 5);
    EXPECT_EQ(spr_yhotspot, 3);
    // Sprite 5's fields were written as 0xfffe, 0x7fff, 0x8000 and 0xffff; read as signed 16 bits,
    // they give -2, 32767, -32768 and -1.
    gfx_getspriteinfo(5);
    EXPECT_EQ(spr_xsize, -2);
    EXPECT_EQ(spr_ysize, 32767);
    EXPECT_EQ(spr_xhotspot, -32768);
    EXPECT_EQ(spr_yhotspot, -1);
}

TEST_F(SpriteTest, BadIdsZeroTheGlobalsAndDrawNothing)
{
    const unsigned ids[] = {
        0,              // number 0 names no sprite
        6,              // one past the file's count
        (5u << 16) | 1, // empty slot
        (256u << 16) | 1, // beyond the slot table
        0xffffffffu,
    };
    // An all-zero table is enough, since nothing may be drawn.
    unsigned char table[256] = {};
    for (unsigned id : ids) {
        SCOPED_TRACE(id);
        // Reset to 99 before every call, so each of the four calls must clear the globals on its
        // own.
        setsizeglobals(99);
        gfx_getspriteinfo(id);
        EXPECT_EQ(spr_xsize | spr_ysize | spr_xhotspot | spr_yhotspot, 0);
        setsizeglobals(99);
        gfx_drawsprite(10, 10, id);
        EXPECT_EQ(spr_xsize | spr_ysize | spr_xhotspot | spr_yhotspot, 0);
        setsizeglobals(99);
        gfx_drawspritex(10, 10, id, table);
        EXPECT_EQ(spr_xsize | spr_ysize | spr_xhotspot | spr_yhotspot, 0);
        setsizeglobals(99);
        gfx_drawspritesolid(10, 10, id, 3);
        EXPECT_EQ(spr_xsize | spr_ysize | spr_xhotspot | spr_yhotspot, 0);
    }
    // None of the bad ids drew a single pixel.
    EXPECT_EQ(countdrawn(), 0);
}

TEST_F(SpriteTest, DrawingSetsTheGlobalsEvenWhenClippedAway)
{
    setsizeglobals(0);
    // Drawn far off the top-left, so nothing reaches the screen, yet the header values are still
    // reported.
    gfx_drawsprite(-100, -100, 2);
    EXPECT_EQ(spr_xsize, 4);
    EXPECT_EQ(spr_ysize, 3);
    EXPECT_EQ(spr_xhotspot, 5);
    EXPECT_EQ(spr_yhotspot, 3);
    EXPECT_EQ(countdrawn(), 0);
}

//-----------------------------------------------------------------------------
// Drawing and clipping
//-----------------------------------------------------------------------------

struct DrawCase {
    const char *what;
    unsigned clip[4];  // left, top, right, bottom; right 0 = whole screen
    int x, y;
    unsigned id;
    int rx, ry;        // region to compare
    std::vector<std::string> expect;
};

TEST_F(SpriteTest, DrawsAndClipsOnAllFourSides)
{
    // The clip right and bottom edges are exclusive: sprite 1 at x = 100 under a right edge of 100
    // draws nothing, and the rectangle 22, 31, 23, 32 lets only pixel (22, 31) through, which is
    // sprite 1's column 2 of row 1, value 6. A hot spot moves the sprite up and left by its
    // amount.
    const DrawCase cases[] = {
        {"plain, literal 0 drawn, transparent runs untouched", {}, 20, 30, 1, 19, 29,
         {"......", ".1234.", ".5.67.", ".0..8.", "......"}},
        {"hot spot (5, 3) drawn at (5, 3) starts at (0, 0)", {}, 5, 3, 2, 0, 0,
         {"1234.", "5.67.", "0..8.", "....."}},
        {"left edge: x = -3 shows columns 3 on", {}, -3, 0, WIDE, 0, 0,
         {"456789a.b.", ".........."}},
        {"x0 + width = clip left draws nothing", {}, -12, 0, WIDE, 0, 0, {".........."}},
        {"x0 + width = clip left of a clip rectangle", {10, 10, 50, 50}, 6, 20, 1, 0, 20,
         {"..........", ".........."}},
        {"right edge", {}, 315, 5, WIDE, 312, 5, {"...12345", "...cd..."}},
        {"x0 = clip right draws nothing", {0, 0, 100, 200}, 100, 5, 1, 96, 5, {"........"}},
        {"top edge: rows above are stepped over", {}, 7, -1, 1, 6, 0, {".5.67.", ".0..8.", "......"}},
        {"top edge of a clip rectangle", {0, 50, 320, 200}, 7, 48, 1, 6, 48,
         {"......", "......", ".0..8.", "......"}},
        {"bottom edge", {}, 7, 198, 1, 6, 197, {"......", ".1234.", ".5.67."}},
        {"bottom edge of a clip rectangle", {0, 0, 320, 60}, 7, 58, 1, 6, 57,
         {"......", ".1234.", ".5.67.", "......"}},
        {"y0 = clip bottom draws nothing", {0, 0, 320, 60}, 7, 60, 1, 6, 59, {"......", "......"}},
        {"literal run cut on both sides, row goes on after it", {12, 0, 22, 200}, 10, 40, WIDE, 10, 40,
         {"..3456789a.b", "............"}},
        {"literal run wider than the clip rectangle", {12, 0, 15, 200}, 10, 40, WIDE, 10, 40,
         {"..345...", "........"}},
        {"rows after a cut run start again at x0", {11, 0, 300, 200}, 10, 40, WIDE, 10, 40,
         {".23456789a.b", ".d.........."}},
        {"height 9 with 5 coded rows draws 5 rows", {}, 50, 50, SHORT, 50, 49,
         {"..", "99", "99", "99", "99", "99", "..", "..", "..", ".."}},
        {"sprite ends before clip top: nothing", {0, 60, 320, 200}, 50, 54, SHORT, 50, 54,
         {"..", "..", "..", "..", "..", "..", ".."}},
        {"clip rectangle one pixel", {22, 31, 23, 32}, 20, 30, 1, 20, 30, {"....", "..6.", "...."}},
    };
    for (const DrawCase &c : cases) {
        SCOPED_TRACE(c.what);
        gfx_fillscreen(BG);
        // The clip region is set for every case, because it stays in force between draws.
        if (c.clip[2])
            gfx_setclipregion(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        else
            gfx_setclipregion(0, 0, 320, 200);
        gfx_drawsprite(c.x, c.y, c.id);
        // The compared region is as wide and as high as the expected rows.
        EXPECT_EQ(region(c.rx, c.ry, (int)c.expect[0].size(), (int)c.expect.size()), c.expect);
        // Counts the drawn marks in the expected picture for the stray-pixel check below.
        int inexpect = 0;
        for (const std::string &row : c.expect)
            for (char ch : row) inexpect += ch != '.';
        EXPECT_EQ(countdrawn(), inexpect) << "pixels drawn outside the compared region";
    }
}

TEST_F(SpriteTest, TableAndSolidVariantsShareTheTransparentRuns)
{
    unsigned char table[256];
    // Maps every value i to i + 10, so 1 shows as 'b', 0 as 'a' and 8 as 'i'.
    for (int i = 0; i < 256; i++) table[i] = (unsigned char)(i + 10);
    gfx_drawspritex(1, 1, 1, table);
    // Every opaque pixel is drawn in the single colour 35, 'z', while transparent runs stay
    // background, just as with the table.
    gfx_drawspritesolid(11, 1, 1, 0x100 + 35);  // only the low 8 bits count
    // Set only for the third draw: at x = 21, the clip left of 23 cuts the first two columns,
    // leaving "de", "gh" and ".i".
    gfx_setclipregion(23, 0, 320, 200);
    gfx_drawspritex(21, 1, 1, table);
    EXPECT_EQ(region(0, 0, 26, 5), (std::vector<std::string>{
                                       "..........................",
                                       ".bcde......zzzz........de.",
                                       ".f.gh......z.zz........gh.",
                                       ".a..i......z..z.........i.",
                                       "..........................",
                                   }));
}

TEST_F(SpriteTest, FontTableDrawsColouredTextWithBlackShadow)
{
    // A letter pixel 16 with its shadow 0 below left, through the editor's
    // table that maps 16 to yellow (7) and 0 to black.
    uselinked({{"FONT.SPR", spritefile({{2, 2, 0, 0, 0}}, {129, 1, 16, 255, 1, 0, 255, 0})}});
    // Loaded into slot 1, so slot 0 keeps the test sprites.
    ASSERT_EQ(gfx_loadsprites(1, "font.spr"), 1);
    // Only entry 16 is set, so value 0 maps to 0, shown as '0'.
    unsigned char table[17] = {};
    table[16] = 7;
    gfx_drawspritex(0, 0, (1u << 16) | 1, table);
    EXPECT_EQ(region(0, 0, 3, 3), (std::vector<std::string>{".7.", "0..", "..."}));
}

TEST_F(SpriteTest, NothingIsDrawnWhileGraphicsAreNotInitialised)
{
    uselinked({{"T.TIL", tilefile(2, 2, {{1, 0}}, {1, 2, 3, 4})}});
    ASSERT_EQ(gfx_loadtiles("t.til"), 1);
    // After gfx_uninit, the draws must return without drawing, and the sprite draw still sets the
    // globals.
    gfx_uninit();
    gfx_drawsprite(10, 10, 1);
    gfx_drawtile(10, 10, 1);
    EXPECT_EQ(spr_xsize, 4);  // the globals still report the sprite
}

//-----------------------------------------------------------------------------
// Slots and loading
//-----------------------------------------------------------------------------

TEST_F(SpriteTest, SlotsHoldTheirOwnFilesUntilReloadedOrUnloaded)
{
    uselinked({{"A.SPR", spritefile({{1, 1, 0, 0, 0}}, {1, 1, 255, 0})},
               {"B.SPR", spritefile({{1, 1, 0, 0, 0}, {1, 1, 0, 0, 4}}, {1, 2, 255, 0, 1, 3, 255, 0})}});
    // Slot 7 holds a one-sprite file, and slot 255, the last of the 256 slots, holds a two-sprite
    // file.
    ASSERT_EQ(gfx_loadsprites(7, "a.spr"), 1);
    ASSERT_EQ(gfx_loadsprites(255, "b.spr"), 1);
    // A successful load leaves rux_error at 1.
    EXPECT_EQ(rux_error, 1);
    gfx_drawsprite(0, 0, (7u << 16) | 1);
    gfx_drawsprite(1, 0, (255u << 16) | 1);
    gfx_drawsprite(2, 0, (255u << 16) | 2);
    gfx_drawsprite(3, 0, (7u << 16) | 2);  // a.spr has one sprite only
    EXPECT_EQ(region(0, 0, 4, 1)[0], "123.");
    // Reloading slot 7 replaces its file, so its sprite 2 now exists and draws value 3.
    ASSERT_EQ(gfx_loadsprites(7, "b.spr"), 1);
    gfx_drawsprite(3, 0, (7u << 16) | 2);
    EXPECT_EQ(region(0, 0, 4, 1)[0], "1233");
    // Unloading empties slot 7 only; slot 255 still reports its sprite.
    gfx_unloadsprites(7);
    gfx_unloadsprites(-1);   // out of range: ignored
    gfx_unloadsprites(999);
    gfx_getspriteinfo((7u << 16) | 1);
    EXPECT_EQ(spr_xsize, 0);
    gfx_getspriteinfo((255u << 16) | 2);
    EXPECT_EQ(spr_xsize, 1);
}

TEST_F(SpriteTest, SlotCountIsFixedOnceSpritesAreLoaded)
{
    // SetUp already loaded slot 0, so the table exists with 256 slots and this call has no effect:
    // slot 200 loads, and 256 is beyond the table.
    gfx_setspriteslots(8);
    uselinked({{"A.SPR", spritefile({{1, 1, 0, 0, 0}}, {1, 1, 255, 0})}});
    EXPECT_EQ(gfx_loadsprites(200, "a.spr"), 1);
    EXPECT_EQ(gfx_loadsprites(256, "a.spr"), 0);
    EXPECT_EQ(rux_error, -1);
}

struct LoadCase {
    const char *what;
    int slot;
    Bytes file;   // stored as BAD.SPR
    const char *name;
    int error;
};

TEST_F(SpriteTest, FailedLoadsLeaveTheSlotEmpty)
{
    Bytes good = spritefile({{1, 1, 0, 0, 0}}, {1, 1, 255, 0});
    // The same file with its count raised from 1 to 2, so the second header is missing.
    Bytes twoclaimed = good;
    twoclaimed[0] = 2;
    // Builds a file holding only the count n, padded with zeros to total bytes.
    auto count = [](unsigned n, size_t total) {
        Bytes b;
        put32(b, n);
        b.resize(total, 0);
        return b;
    };
    // Bad slots and missing files give -1, and files too short for what they claim give -2.
    // 0x15555556 sprites need 0x15555556 * 12 = 2^32 + 8 header bytes, which is 8 in 32 bits and
    // would fit the 64-byte file, so the size must be checked without that wrap.
    const LoadCase cases[] = {
        {"slot below the table", -1, good, "bad.spr", -1},
        {"slot beyond the table", 256, good, "bad.spr", -1},
        {"missing file", 3, good, "none.spr", -1},
        {"empty file", 3, {}, "bad.spr", -2},
        {"shorter than its count", 3, {1, 0, 0}, "bad.spr", -2},
        {"two headers claimed, one present", 3, twoclaimed, "bad.spr", -2},
        {"headers cut short", 3, Bytes(good.begin(), good.begin() + 10), "bad.spr", -2},
        {"negative count", 3, count(0x80000000u, 64), "bad.spr", -2},
        {"count of all ones", 3, count(0xffffffffu, 64), "bad.spr", -2},
        {"count whose header bytes wrap 32 bits", 3, count(0x15555556u, 64), "bad.spr", -2},
    };
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.what);
        // good.spr is reloaded into slot 3 for each case, so the check below sees what the failed
        // load did to that slot.
        uselinked({{"GOOD.SPR", good}, {"BAD.SPR", c.file}});
        ASSERT_EQ(gfx_loadsprites(3, "good.spr"), 1);
        EXPECT_EQ(gfx_loadsprites(c.slot, c.name), 0);
        EXPECT_EQ(rux_error, c.error);
        gfx_getspriteinfo((3u << 16) | 1);
        // Any failed load aimed at slot 3, even for a missing file, leaves it empty instead of
        // keeping good.spr; a failure aimed at another slot leaves slot 3 alone.
        EXPECT_EQ(spr_xsize, c.slot == 3 ? 0 : 1);
    }
}

TEST_F(SpriteTest, ShortPlainFileIsRefused)
{
    // Three sprites claimed, half a header.
    std::string path = writetempfile("short.spr", {3, 0, 0, 0, 4, 0, 3, 0});
    // Data file lookup is switched off so the loader opens the path directly; it is switched back
    // on at the end for the tests that follow.
    io_usedatafile(0);
    EXPECT_EQ(gfx_loadsprites(4, path.c_str()), 0);
    EXPECT_EQ(rux_error, -2);
    gfx_getspriteinfo((4u << 16) | 1);
    EXPECT_EQ(spr_xsize, 0);
    // Every handle was given back: 16 more files still open.
    std::vector<int> handles;
    for (int i = 0; i < 16; i++) handles.push_back(io_open(path.c_str()));
    for (int h : handles) EXPECT_GE(h, 0);
    for (int h : handles) io_close(h);
    io_usedatafile(1);
}

// Every loader at the edge of its own tables: one byte short of header plus
// table is a short file (rux_error -2, nothing loaded), exactly header plus
// table loads with an empty data area.
TEST_F(SpriteTest, FilesEndingAtOrBeforeTheirTablesAreSizedExactly)
{
    enum Kind { SPRITES, TILES, DATAFILE };
    // Returns the first n bytes of b.
    auto cut = [](Bytes b, size_t n) {
        b.resize(n);
        return b;
    };
    const Bytes onesprite = spritefile({{1, 1, 0, 0, 0}}, {});           // 4 + 12 bytes
    // 28 bytes; cut to 24, the second header lacks its last 4 bytes.
    const Bytes twosprites = spritefile({{1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}}, {});
    const Bytes onetile = tilefile(1, 1, {{1, 0}}, {});                  // 12 + 8 bytes
    Bytes onedatafile = {'D', 'A', 'T', '!'};                            // 8 + 21 bytes
    put32(onedatafile, 1);
    onedatafile.resize(8 + 21, 0);
    struct Case {
        const char *what;
        Kind kind;
        Bytes file;
        int result, error;
    } cases[] = {
        {"sprite header one byte short", SPRITES, cut(onesprite, 15), 0, -2},
        {"sprite file of count and 8 header bytes", SPRITES, cut(onesprite, 12), 0, -2},
        {"sprite file of just its count", SPRITES, cut(onesprite, 4), 0, -2},
        {"second sprite header 4 bytes short", SPRITES, cut(twosprites, 24), 0, -2},
        {"sprite headers and no data", SPRITES, onesprite, 1, 1},
        {"tile table one byte short", TILES, cut(onetile, 19), 0, -2},
        {"tile table 4 bytes short", TILES, cut(onetile, 16), 0, -2},
        {"tile table and no data", TILES, onetile, 1, 1},
        {"directory one byte short", DATAFILE, cut(onedatafile, 28), 0, -2},
        {"directory 8 bytes short", DATAFILE, cut(onedatafile, 21), 0, -2},
        {"directory and no data", DATAFILE, onedatafile, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Preset to 7, so the call must itself write both the success value 1 and the failure
        // value -2.
        rux_error = 7;
        int result = 0;
        if (c.kind == DATAFILE) {
            // The image itself, at its exact size: the address sanitizer
            // sees any read past it. It lives in the shared image.
            image = c.file;
            result = io_openlinkeddatafile(image.data(), image.size());
        } else {
            uselinked({{"F", c.file}});
            // Sprite files go to slot 6, while tile files replace the single tile set.
            result = c.kind == SPRITES ? gfx_loadsprites(6, "f") : gfx_loadtiles("f");
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(rux_error, c.error);
        if (c.kind == SPRITES) {
            gfx_getspriteinfo((6u << 16) | 1);
            // A loaded 1x1 sprite reports width 1 and an empty slot reports 0, which match the
            // expected results exactly.
            EXPECT_EQ(spr_xsize, c.result);
        }
    }
}

//-----------------------------------------------------------------------------
// Coded data that runs past its end
//-----------------------------------------------------------------------------

struct HostileCase {
    const char *what;
    unsigned offset;
    Bytes codes;
    std::vector<std::string> expect;  // at (0, 0), drawn at (1, 1)
};

TEST_F(SpriteTest, CodesRunningPastTheDataStopTheSprite)
{
    // The 4x4 sprite draws at most one row from these codes. Data running out anywhere stops the
    // sprite and keeps what was drawn, and an offset at or past the data's 5 bytes draws nothing.
    const HostileCase cases[] = {
        {"offset beyond the data area", 1000, {2, 1, 1, 255, 0}, {"....", "....", "...."}},
        {"offset at the data's end", 5, {2, 1, 1, 255, 0}, {"....", "....", "...."}},
        {"literal run longer than the data", 0, {2, 1, 1, 255, 5, 2, 2}, {"....", ".11.", "...."}},
        {"no byte after the last end of row", 0, {2, 1, 1, 255}, {"....", ".11.", "...."}},
        {"no end of row", 0, {2, 1, 1, 130}, {"....", ".11.", "...."}},
        {"transparent runs only", 0, {254, 254, 254}, {"....", "....", "...."}},
        {"empty data area", 0, {}, {"....", "....", "...."}},
    };
    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.what);
        gfx_fillscreen(BG);
        uselinked({{"H.SPR", spritefile({{4, 4, 0, 0, c.offset}}, c.codes)}});
        ASSERT_EQ(gfx_loadsprites(2, "h.spr"), 1);
        gfx_drawsprite(1, 1, (2u << 16) | 1);
        EXPECT_EQ(region(0, 0, 4, 3), c.expect);
        // The size globals come from the header, whatever the codes hold.
        EXPECT_EQ(spr_xsize, 4);
        // Starting above the screen, the rows are only scanned.
        gfx_drawsprite(1, -3, (2u << 16) | 1);
        EXPECT_EQ(region(0, 0, 4, 3), c.expect);
    }
}

//-----------------------------------------------------------------------------
// Tiles
//-----------------------------------------------------------------------------

// 4x3 tiles: 1 raw (values 1..12), 2 coded, 3 raw with its bytes past the
// end of the data, 4 raw at an offset beyond the data.
Bytes testtiles()
{
    // Raw tile 1 is the 12 bytes at 0, and coded tile 2 starts at 12; the data is 21 bytes, so
    // tile 3's 12 raw bytes from 15 would run to 27.
    Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Bytes coded = {1, 20, 255, 130, 2, 21, 22, 255, 0};
    data.insert(data.end(), coded.begin(), coded.end());
    return tilefile(4, 3, {{1, 0}, {0, 12}, {7, 15}, {1, 5000}}, data);
}

TEST_F(SpriteTest, TilesAreCopiedAndClippedOnAllFourSides)
{
    uselinked({{"T.TIL", testtiles()}});
    ASSERT_EQ(gfx_loadtiles("t.til"), 1);
    // A successful tile load leaves rux_error at 1.
    EXPECT_EQ(rux_error, 1);
    // Tiles have no hot spot, so (x, y) is the top-left corner: a raw tile at (-1, -2) shows only
    // the last three values of its last row, "abc".
    const DrawCase cases[] = {
        {"raw", {}, 1, 1, 1, 0, 0, {"......", ".1234.", ".5678.", ".9abc.", "......"}},
        {"raw cut on the left and top", {}, -1, -2, 1, 0, 0, {"abc.", "...."}},
        {"raw cut on the right and bottom", {}, 318, 198, 1, 316, 197, {"....", "..12", "..56"}},
        {"raw cut on all four sides", {11, 21, 13, 22}, 10, 20, 1, 10, 20,
         {"....", ".67.", "....", "...."}},
        {"raw wholly left of the clip", {10, 0, 320, 200}, 6, 0, 1, 4, 0, {"........"}},
        {"coded, (x, y) is its top-left corner", {}, 1, 1, 2, 0, 0,
         {".....", ".k...", "...lm", "....."}},
        {"coded, cut at clip left", {3, 0, 320, 200}, 1, 1, 2, 0, 0, {".....", ".....", "...lm"}},
        {"number 0", {}, 1, 1, 0, 0, 0, {"....", "....", "...."}},
        {"number above the count", {}, 1, 1, 5, 0, 0, {"....", "....", "...."}},
        {"raw bytes past the data's end", {}, 1, 1, 3, 0, 0, {"....", "....", "...."}},
        {"raw offset beyond the data", {}, 1, 1, 4, 0, 0, {"....", "....", "...."}},
    };
    for (const DrawCase &c : cases) {
        SCOPED_TRACE(c.what);
        gfx_fillscreen(BG);
        if (c.clip[2])
            gfx_setclipregion(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        else
            gfx_setclipregion(0, 0, 320, 200);
        setsizeglobals(42);
        gfx_drawtile(c.x, c.y, c.id);
        EXPECT_EQ(spr_xsize, 42) << "tiles leave the size globals alone";
        EXPECT_EQ(region(c.rx, c.ry, (int)c.expect[0].size(), (int)c.expect.size()), c.expect);
        int inexpect = 0;
        for (const std::string &row : c.expect)
            for (char ch : row) inexpect += ch != '.';
        EXPECT_EQ(countdrawn(), inexpect);
    }
}

TEST_F(SpriteTest, TileLoadFailures)
{
    // SHORT.TIL claims two tiles but holds only 4 of their 16 table bytes, and HUGE.TIL's count of
    // 0xffffffff would need about 32 GiB of table.
    uselinked({{"T.TIL", testtiles()},
               // two tiles claimed, half of one table entry present
               {"SHORT.TIL", {2, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0}},
               // not even the three numbers of the header
               {"TINY.TIL", {1, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0}},
               // a count whose table would not fit in any file
               {"HUGE.TIL", {0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0, 1, 0, 0, 0}}});
    ASSERT_EQ(gfx_loadtiles("t.til"), 1);

    // A missing file keeps the tiles loaded earlier.
    EXPECT_EQ(gfx_loadtiles("none.til"), 0);
    EXPECT_EQ(rux_error, -1);
    gfx_drawtile(0, 0, 1);
    EXPECT_EQ(region(0, 0, 1, 1)[0], "1");

    // A file shorter than its own tables leaves no tiles at all.
    const char *shortfiles[] = {"short.til", "tiny.til", "huge.til"};
    for (const char *name : shortfiles) {
        SCOPED_TRACE(name);
        // t.til is reloaded first, so each failure is seen to discard a working tile set.
        ASSERT_EQ(gfx_loadtiles("t.til"), 1);
        EXPECT_EQ(gfx_loadtiles(name), 0);
        EXPECT_EQ(rux_error, -2);
        gfx_fillscreen(BG);
        gfx_drawtile(0, 0, 1);
        // Tile 1 draws nothing, so the failed load left no tiles at all.
        EXPECT_EQ(countdrawn(), 0);
    }
}

}  // namespace
